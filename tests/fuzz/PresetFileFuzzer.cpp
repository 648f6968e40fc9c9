// libFuzzer target: any file in the presets folder, loaded as a preset. Loading writes nothing,
// anywhere: every file under the scratch folders is the same before and after.

#include "fuzz/FuzzRig.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>

namespace
{
/** Every file and folder under a root, with its size and modification time. */
std::map<juce::String, std::pair<juce::int64, juce::int64>> snapshot (const juce::File& root)
{
    std::map<juce::String, std::pair<juce::int64, juce::int64>> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
        files[entry.getFile().getFullPathName()] = { entry.getFileSize(),
                                                     entry.getModificationTime().toMilliseconds() };
    return files;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = FuzzRig::get();
    const auto file = rig.presets.getChildFile ("Fuzz.pst");

    {
        // Written in place: quicker than through a temporary file, and nothing reads it meanwhile.
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (data), (std::streamsize) size);
        if (! out)
            FuzzRig::fail ("the scratch preset could not be written");
    }

    const auto before = snapshot (rig.folders.root);
    rig.processor->loadPresetFile (file);

    if (snapshot (rig.folders.root) != before)
        FuzzRig::fail ("loading a preset changed the files");

    const auto current = rig.processor->getCurrentPresetPath();
    if (current.isNotEmpty() && current != file.getFullPathName())
        FuzzRig::fail ("loading a preset made another file the current preset");

    rig.check();
    return 0;
}

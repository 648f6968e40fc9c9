// libFuzzer target: any XML text, wrapped as JUCE wraps a state, so that every input that parses
// reaches the reading of the setting itself.

#include "fuzz/FuzzRig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = FuzzRig::get();
    const auto* text = reinterpret_cast<const char*> (data);

    // JUCE's own parser takes text only as valid UTF-8; what is not never becomes an element.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    // The outer element only, as the plug-in reads a setting: JUCE's full parse never returns from
    // some malformed content within an element.
    if (const auto xml = juce::XmlDocument (juce::String::fromUTF8 (text, (int) size)).getDocumentElement (true))
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    rig.check();
    return 0;
}

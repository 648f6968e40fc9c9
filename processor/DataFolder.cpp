/*
 * Finds the plug-in's data folders under one of two bases, either the user's application-data
 * folder or the folder holding the plug-in, and builds the preset menu from the presets folder.
 * Tests can replace either base through a shared static pair, where an empty file means the real
 * location is used. Each folder getter builds on getBaseFolder, and getDataFolder can fall back to
 * the other base. fillPresetMenu fills ids and paths in parallel, in menu order.
 */
#include "processor/DataFolder.h"

namespace
{
// Menu id scheme: a root preset j gets 1000 + j, and preset j of sub-folder i gets 2000 + 1000 i +
// j, so i = 2, j = 5 gives 4005. Capping j below 1000 keeps the two ranges apart.
constexpr int defaultPresetId = 1;
constexpr int rootPresetIdBase = 1000;
constexpr int subFolderIdBase = 2000;
constexpr int maxSubFolders = 100;
constexpr int maxPresetsPerFolder = 1000;

struct BaseFolderOverrides
{
    juce::File appData, plugin;
};

BaseFolderOverrides& overrides()
{
    // Created on first use; both members start empty, meaning no override.
    static BaseFolderOverrides folders;
    return folders;
}

juce::File pluginBaseFolder()
{
    // A plug-in's own file is the library inside its bundle; the data folder lies beside the bundle.
    const auto self = juce::File::getSpecialLocation (juce::File::currentApplicationFile);

    // Walks upwards until the root, where a folder is its own parent. For
    // ".../X.vst3/Contents/x86_64-linux/X.so" this returns the folder that holds X.vst3.
    for (auto folder = self.getParentDirectory(); folder != folder.getParentDirectory();
         folder = folder.getParentDirectory())
        if (folder.hasFileExtension (".vst3;.lv2"))
            return folder.getParentDirectory();

    // No bundle was found, as with the Standalone, so the executable's own folder is used.
    return self.getParentDirectory();
}

// Listings come in no particular order on Linux; show them sorted by name as users expect.
juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind)
{
    // Hidden files are no presets: an interrupted save leaves its temporary file hidden.
    auto children = folder.findChildFiles (whatToFind | juce::File::ignoreHiddenFiles, false, "*");

    // Only file listings are filtered by extension; directory listings keep every name.
    if (whatToFind == juce::File::findFiles)
        children.removeIf ([] (const juce::File& f) { return ! f.hasFileExtension (getPresetExtension()); });

    std::sort (children.begin(), children.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });
    return children;
}

bool isCurrent (const juce::File& f, const juce::File& current)
{
    return f.getFullPathName().equalsIgnoreCase (current.getFullPathName());
}
} // namespace

juce::File getBaseFolder (bool useAppData)
{
    const auto& o = overrides();

    if (useAppData)
        return o.appData != juce::File()
            ? o.appData
            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("./");

    return o.plugin != juce::File() ? o.plugin : pluginBaseFolder();
}

juce::File getDataFolder (bool useAppData, bool fallback)
{
    const auto folder = getBaseFolder (useAppData).getChildFile ("./Orlesk/Quorvane/");

    // The other base is returned without checking that it exists either.
    if (fallback && ! folder.isDirectory())
        return getBaseFolder (! useAppData).getChildFile ("./Orlesk/Quorvane/");

    return folder;
}

juce::File getPresetsFolder (bool useAppData, bool fallback)
{
    return getDataFolder (useAppData, fallback).getChildFile ("./Presets/");
}

juce::File getTutorialFolder (bool useAppData, bool fallback)
{
    return getDataFolder (useAppData, fallback).getChildFile ("./Tutorial/");
}

juce::File getTutorialIndexFile()
{
    return getTutorialFolder (true, true).getChildFile ("./Tutorial.txt");
}

juce::String getPresetExtension()
{
    return ".pst";
}

bool checkDataFolders()
{
    // Both folders must exist under the same base; a presets folder under one base and a tutorial
    // folder under the other does not count.
    const bool underAppData =
        getPresetsFolder (true, false).isDirectory() && getTutorialFolder (true, false).isDirectory();
    const bool besidePlugin =
        getPresetsFolder (false, false).isDirectory() && getTutorialFolder (false, false).isDirectory();

    // The index file is looked up with fallback, under either base.
    return (underAppData || besidePlugin) && getTutorialIndexFile().existsAsFile();
}

void fillPresetMenu (juce::PopupMenu& menu, juce::Array<int>& ids, juce::StringArray& paths, juce::File current)
{
    menu.clear();
    ids.clear();
    paths.clear();

    // "default preset" is ticked when current names no existing file.
    menu.addItem (defaultPresetId, "default preset", true, ! current.existsAsFile());

    const auto presetsFolder = getPresetsFolder (true, true);
    const auto subFolders = sortedChildren (presetsFolder, juce::File::findDirectories);
    bool separatorAdded = false;

    // At most 100 sub-folders are listed. An empty one is skipped but still uses up its index i,
    // so ids follow the sorted position of each folder.
    for (int i = 0; i < juce::jmin (subFolders.size(), maxSubFolders); ++i)
    {
        const auto presets = sortedChildren (subFolders[i], juce::File::findFiles);

        if (presets.isEmpty())
            continue;

        // The separator goes only before the first non-empty sub-folder.
        if (! separatorAdded)
        {
            menu.addSeparator();
            separatorAdded = true;
        }

        juce::PopupMenu subMenu;

        for (int j = 0; j < juce::jmin (presets.size(), maxPresetsPerFolder); ++j)
        {
            const int id = subFolderIdBase + rootPresetIdBase * i + j;
            paths.add (presets[j].getFullPathName());
            ids.add (id);
            subMenu.addItem (id, presets[j].getFileNameWithoutExtension(), true, isCurrent (presets[j], current));
        }

        // A folder's name has no extension: "Vol. 1" is shown whole, not as "Vol".
        menu.addSubMenu (subFolders[i].getFileName(), subMenu);
    }

    const auto rootPresets = sortedChildren (presetsFolder, juce::File::findFiles);

    // Without root presets no trailing separator is added.
    if (rootPresets.isEmpty())
        return;

    menu.addSeparator();

    for (int j = 0; j < juce::jmin (rootPresets.size(), maxPresetsPerFolder); ++j)
    {
        const int id = rootPresetIdBase + j;
        paths.add (rootPresets[j].getFullPathName());
        ids.add (id);
        menu.addItem (id, rootPresets[j].getFileNameWithoutExtension(), true, isCurrent (rootPresets[j], current));
    }
}

void setBaseFoldersForTesting (const juce::File& appDataBase, const juce::File& pluginBase)
{
    overrides() = { appDataBase, pluginBase };
}

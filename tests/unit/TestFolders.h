#pragma once

#include "processor/DataFolder.h"

#include <juce_core/juce_core.h>

/** Two scratch base folders (application data and plug-in folder) that the data-folder functions
    use while this object lives. */
struct ScratchBaseFolders
{
    ScratchBaseFolders()
    {
        root.createDirectory();
        appData.createDirectory();
        plugin.createDirectory();
        setBaseFoldersForTesting (appData, plugin);
    }

    ~ScratchBaseFolders()
    {
        setBaseFoldersForTesting ({}, {});
        root.deleteRecursively();
    }

    /** Creates the data folder under a base: its presets folder, and optionally the tutorial folder
        with its index file. */
    static juce::File makeDataFolder (const juce::File& base, bool withTutorial = true, bool withIndex = true)
    {
        const auto data = base.getChildFile ("Orlesk/Quorvane");
        data.getChildFile ("Presets").createDirectory();

        if (withTutorial)
            data.getChildFile ("Tutorial").createDirectory();

        if (withTutorial && withIndex)
            data.getChildFile ("Tutorial/Tutorial.txt").replaceWithText ("");

        return data;
    }

    const juce::File root = juce::File::createTempFile ("quorvane-test");
    const juce::File appData = root.getChildFile ("appdata");
    const juce::File plugin = root.getChildFile ("plugin");
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the presets and tutorial pages live: "Orlesk/Quorvane" under the user's application-data
    folder, or under the folder that holds the plug-in. */

/** The application-data base folder when useAppData is true, otherwise the folder holding the plug-in's
    bundle (the executable's folder for the Standalone). */
juce::File getBaseFolder (bool useAppData);

/** The data folder under the chosen base; with fallback, the other base's data folder when the chosen
    one is not an existing folder. */
juce::File getDataFolder (bool useAppData, bool fallback);
juce::File getPresetsFolder (bool useAppData, bool fallback);
juce::File getTutorialFolder (bool useAppData, bool fallback);
juce::File getTutorialIndexFile();
juce::String getPresetExtension();

/** True when the presets and tutorial folders lie together under one base and the tutorial index
    exists. */
bool checkDataFolders();

/** Rebuilds the preset menu: "default preset" (id 1), then the presets of each sub-folder
    (2000 + 1000 i + j), then those of the presets folder itself (1000 + j). ids and paths list the
    preset items in menu order. */
void fillPresetMenu (juce::PopupMenu& menu, juce::Array<int>& ids, juce::StringArray& paths, juce::File current);

/** Lets tests put the two base folders anywhere; empty files restore the real locations. */
void setBaseFoldersForTesting (const juce::File& appDataBase, const juce::File& pluginBase);

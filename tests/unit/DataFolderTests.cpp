/*
 * Tests the data-folder check, the folder and file getters and the preset menu builder against
 * scratch base folders. Each test first makes a ScratchBaseFolders, after which the getters are
 * expected to resolve under its appData and plugin folders. makeDataFolder lays out a data folder
 * under one of those bases, optionally without its tutorial. The menu tests turn the built
 * PopupMenu into flat rows tagged with their depth, so a whole menu can be compared with one
 * table, and also check the ids and paths arrays that fillPresetMenu fills alongside it.
 */
#include "fixtures/TestFolders.h"

#include <gtest/gtest.h>

using juce::File;

TEST (DataFolder, IsPresentOnlyWhenPresetsTutorialAndIndexLieTogether)
{
    struct Case
    {
        const char* situation;
        bool appDataFolder, appDataTutorial, pluginFolder;
        bool present;
        bool presetsBesidePlugin;
    };

    // The presets folder follows application data whenever a data folder was made there, even one
    // lacking its tutorial; otherwise it lies beside the plug-in, even when no data folder exists
    // anywhere.
    for (const auto& c : { Case { "complete under application data", true, true, true, true, false },
                           Case { "complete under application data only", true, true, false, true, false },
                           Case { "only beside the plug-in", false, false, true, true, true },
                           Case { "application data lacks its tutorial", true, false, true, false, false },
                           Case { "nowhere", false, false, false, false, true } })
    {
        ScratchBaseFolders folders;

        if (c.appDataFolder)
            ScratchBaseFolders::makeDataFolder (folders.appData, c.appDataTutorial);
        if (c.pluginFolder)
            ScratchBaseFolders::makeDataFolder (folders.plugin);

        // One complete folder under either base is enough, as the first three cases show.
        EXPECT_EQ (checkDataFolders(), c.present) << c.situation;
        const auto expectedBase = c.presetsBesidePlugin ? folders.plugin : folders.appData;
        EXPECT_EQ (getPresetsFolder (true, true).getFullPathName(),
                   expectedBase.getChildFile ("Orlesk/Quorvane/Presets").getFullPathName())
            << c.situation;
    }
}

TEST (DataFolder, TheIndexMustBeAFile)
{
    ScratchBaseFolders folders;
    const auto data = ScratchBaseFolders::makeDataFolder (folders.appData, true, false);
    // A folder takes the index's place, so an index path that exists only as a directory must not
    // count.
    data.getChildFile ("Tutorial/Tutorial.txt").createDirectory();

    EXPECT_FALSE (checkDataFolders());
}

TEST (DataFolder, NamesItsFoldersUnderEachBase)
{
    ScratchBaseFolders folders;

    EXPECT_EQ (getBaseFolder (true), folders.appData);
    EXPECT_EQ (getBaseFolder (false), folders.plugin);
    EXPECT_EQ (getTutorialFolder (true, false), folders.appData.getChildFile ("Orlesk/Quorvane/Tutorial"));
    EXPECT_EQ (getTutorialIndexFile(), folders.plugin.getChildFile ("Orlesk/Quorvane/Tutorial/Tutorial.txt"));
    EXPECT_EQ (getPresetExtension(), ".pst");

    // Empty bases give back the platform locations: application data resolves to the user
    // application data directory.
    setBaseFoldersForTesting ({}, {});
    EXPECT_EQ (getBaseFolder (true), File::getSpecialLocation (File::userApplicationDataDirectory));
}

namespace
{
// One row of a flattened menu: separators get id 0 and text "---", submenu headers get id 0 and
// their own text, and depth counts the submenu nesting.
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
    int depth;
};

// Depth first, so each submenu's items follow its header at depth + 1 and the vector keeps the
// order in which the menu shows its items.
void flatten (const juce::PopupMenu& menu, std::vector<MenuItem>& items, int depth = 0)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            items.push_back ({ 0, "---", false, depth });
        else if (item.subMenu != nullptr)
        {
            items.push_back ({ 0, item.text, false, depth });
            flatten (*item.subMenu, items, depth + 1);
        }
        else
            items.push_back ({ item.itemID, item.text, item.isTicked, depth });
    }
}

// A fresh PopupMenu on each call; ids and paths go straight to fillPresetMenu, so any entries they
// held beforehand remain the caller's to check.
std::vector<MenuItem> buildMenu (juce::Array<int>& ids, juce::StringArray& paths, const File& current)
{
    juce::PopupMenu menu;
    fillPresetMenu (menu, ids, paths, current);
    std::vector<MenuItem> items;
    flatten (menu, items);
    return items;
}
} // namespace

TEST (PresetMenu, ListsSubFoldersThenRootPresetsSortedWithTheirIds)
{
    ScratchBaseFolders folders;
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    presets.getChildFile ("a/readme.txt").create(); // a folder without presets keeps its number
    presets.getChildFile ("B/second.pst").create();
    presets.getChildFile ("B/First.PST").create(); // extension matched ignoring case
    presets.getChildFile ("B/notes.txt").create();
    presets.getChildFile ("c/Only.pst").create();
    // A folder's name has no extension, even with a dot in it; a preset's name loses only ".pst".
    presets.getChildFile ("Vol. 1/Wide.pst").create();
    presets.getChildFile ("Vol. 2/Echo 1.5.pst").create();
    presets.getChildFile ("Root.pst").create();
    // Hidden files are no presets: what an interrupted save leaves behind, a hidden folder.
    presets.getChildFile ("B/.second_temp4f1a2b.pst").create();
    presets.getChildFile (".Root_temp9c3d.pst").create();
    presets.getChildFile (".hidden/Secret.pst").create();

    juce::Array<int> ids;
    juce::StringArray paths;
    const auto items = buildMenu (ids, paths, presets.getChildFile ("b/FIRST.pst"));

    // Sub-folders sort ignoring case (a, B, c, Vol. 1, Vol. 2) and are numbered by position from
    // 2000 in steps of 1000, so "a", which holds no preset, still takes 2000 and leaves no row.
    // Root presets start at 1000, and presets within a folder count up by one.
    const std::vector<std::tuple<int, juce::String, bool, int>> expected {
        { 1, "default preset", true, 0 }, // the current path does not exist as written on a case-sensitive disk
        { 0, "---", false, 0 },           { 0, "B", false, 0 },       { 3000, "First", true, 1 },
        { 3001, "second", false, 1 },     { 0, "c", false, 0 },       { 4000, "Only", false, 1 },
        { 0, "Vol. 1", false, 0 },        { 5000, "Wide", false, 1 }, { 0, "Vol. 2", false, 0 },
        { 6000, "Echo 1.5", false, 1 },   { 0, "---", false, 0 },     { 1000, "Root", false, 0 },
    };

    ASSERT_EQ (items.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ (items[k].id, std::get<0> (expected[k])) << k;
        EXPECT_EQ (items[k].text, std::get<1> (expected[k])) << k;
        EXPECT_EQ (items[k].ticked, std::get<2> (expected[k])) << k;
        EXPECT_EQ (items[k].depth, std::get<3> (expected[k])) << k;
    }

    // ids and paths run in parallel, in menu order; paths keep the on-disk spelling "First.PST",
    // not the letter case of the current file.
    EXPECT_EQ (ids, juce::Array<int> ({ 3000, 3001, 4000, 5000, 6000, 1000 }));
    EXPECT_EQ (paths[0], presets.getChildFile ("B/First.PST").getFullPathName());
    EXPECT_EQ (paths[5], presets.getChildFile ("Root.pst").getFullPathName());
}

TEST (PresetMenu, TicksTheCurrentPresetIgnoringLetterCase)
{
    ScratchBaseFolders folders;
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    presets.getChildFile ("Sub/Warm.pst").create();
    presets.getChildFile ("Root.pst").create();

    struct Case
    {
        File current;
        std::vector<int> tickedIds;
    };

    // "default preset" is ticked whenever the current path names no existing file.
    for (const auto& c : { Case { presets.getChildFile ("Sub/Warm.pst"), { 2000 } },
                           Case { presets.getChildFile ("Root.pst"), { 1000 } },
                           Case { presets.getChildFile ("SUB/warm.PST"), { 1, 2000 } },
                           Case { presets.getChildFile ("Gone.pst"), { 1 } }, Case { File(), { 1 } } })
    {
        juce::Array<int> ids;
        juce::StringArray paths;
        std::vector<int> ticked;

        // The ticked ids are collected in menu order, so a case may expect two: "SUB/warm.PST"
        // matches Warm ignoring case while naming no existing file on a case-sensitive disk.
        for (const auto& item : buildMenu (ids, paths, c.current))
            if (item.ticked)
                ticked.push_back (item.id);

        EXPECT_EQ (ticked, c.tickedIds) << c.current.getFullPathName();
    }
}

TEST (PresetMenu, HoldsOnlyTheDefaultPresetWithoutAPresetsFolder)
{
    ScratchBaseFolders folders;
    // These stale entries show that fillPresetMenu empties ids and paths rather than appending to
    // them.
    juce::Array<int> ids { 5 };
    juce::StringArray paths { "stale" };

    const auto items = buildMenu (ids, paths, {});

    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_TRUE (items[0].ticked);
    EXPECT_TRUE (ids.isEmpty());
    EXPECT_TRUE (paths.isEmpty());
}

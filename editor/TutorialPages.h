#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** One page of the tutorial: a title, the number of the panel it is about (0 General, 1 Delay,
    2 Filters, 3 Modeling, 4 Modulation, 5 Effects; -1 for none) and its body text. */
struct TutorialPage
{
    juce::String title;
    int panel = -1;
    juce::String body;

    bool operator== (const TutorialPage& other) const
    {
        return title == other.title && panel == other.panel && body == other.body;
    }
};

/** Index and page files larger than this are not read: they are no tutorial text. */
inline constexpr juce::int64 maxTutorialFileBytes = 1 << 20;

/** A page file's lines as a page: the first line starts with "#Title" (this letter case), an optional
    second line with "#Panel" gives the panel, and the remaining lines, without the empty ones
    leading, are the body. No page when the first line is not a title. */
std::optional<TutorialPage> parseTutorialPage (const juce::StringArray& lines);

/** The page file an index line names inside the tutorial folder, or an empty File for a line that
    would leave the folder (an absolute path, a home-relative path, a ".." component) or that names
    nothing there. */
juce::File tutorialPageFile (const juce::File& folder, const juce::String& indexLine);

/** The pages of the tutorial, in the order of the index file's lines; lines that name no readable
    page file are skipped. */
std::vector<TutorialPage> readTutorialPages (const juce::File& folder, const juce::File& indexFile);

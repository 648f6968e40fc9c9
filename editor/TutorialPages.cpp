/*
 * Reads the tutorial from an index file whose lines name page files inside a folder.
 * readTutorialPages passes each index line through tutorialPageFile, which refuses paths that
 * could leave the folder, and then through readLines and parseTutorialPage. An index line that
 * fails any of these steps is skipped without an error.
 */
#include "editor/TutorialPages.h"

#include "processor/BoundedFileRead.h"

namespace
{
const char* const titleTag = "#Title";
const char* const panelTag = "#Panel";

/** The lines of a text file, or none when it is missing, not a regular file (a device or a FIFO
    would never end or never open) or too large to be tutorial text. */
juce::StringArray readLines (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! readRegularFile (file, maxTutorialFileBytes, bytes))
        return {};

    return juce::StringArray::fromLines (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}
} // namespace

std::optional<TutorialPage> parseTutorialPage (const juce::StringArray& lines)
{
    if (lines.isEmpty() || ! lines[0].startsWith (titleTag))
        return std::nullopt;

    TutorialPage page;
    // replace with true ignores letter case and removes every occurrence of the tag, not only the
    // leading one. For example, "#Title  Delay " gives "Delay".
    page.title = lines[0].replace (titleTag, {}, true).trim();

    int bodyStart = 1;

    if (lines.size() > 1 && lines[1].startsWith (panelTag))
    {
        // getIntValue gives 0 when no number follows, so "#Panel" alone means panel 0, not -1.
        page.panel = lines[1].replace (panelTag, {}, true).trim().getIntValue();
        bodyStart = 2;
    }

    // Only truly empty lines are skipped. A line of spaces counts as body text.
    while (bodyStart < lines.size() && lines[bodyStart].isEmpty())
        ++bodyStart;

    page.body = lines.joinIntoString ("\n", bodyStart);
    return page;
}

juce::File tutorialPageFile (const juce::File& folder, const juce::String& indexLine)
{
    // These lines are refused before the file system is touched.
    if (indexLine.isEmpty() || juce::File::isAbsolutePath (indexLine) || indexLine.startsWithChar ('~'))
        return {};

    juce::StringArray parts;
    // Splitting on both separators catches a ".." component whichever separator the line uses.
    parts.addTokens (indexLine, "/\\", {});

    if (parts.contains (".."))
        return {};

    // isAChildOf is a second check on the resolved file, and an empty File marks a refusal.
    const auto file = folder.getChildFile ("./" + indexLine);
    return file.isAChildOf (folder) ? file : juce::File();
}

std::vector<TutorialPage> readTutorialPages (const juce::File& folder, const juce::File& indexFile)
{
    std::vector<TutorialPage> pages;

    for (const auto& line : readLines (indexFile))
    {
        const auto file = tutorialPageFile (folder, line);

        // Besides refused lines, this also skips missing files and directories.
        if (file == juce::File() || ! file.existsAsFile())
            continue;

        if (auto page = parseTutorialPage (readLines (file)))
            pages.push_back (std::move (*page));
    }

    return pages;
}

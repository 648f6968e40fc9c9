// The tutorial: the page format, the index and what it may name, the overlay's pages, buttons,
// layout and panel copies, and the pages shipped in data/Tutorial.

#include "editor/PanelTutorial.h"
#include "editor/TextBlock.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"

#include <optional>
#include <set>
#include <sys/stat.h>

namespace P = ParameterIndex;

namespace
{
using Rect = juce::Rectangle<int>;

constexpr int overlayWidth = 766; // as the window gives the overlay
constexpr int overlayHeight = 416;
constexpr int maxPageLines = 15; // the body ends above the lower rule
/** The pages' body font; made when used, as a font kept beyond the test would hold on to its
    typeface past the framework's shutdown. */
juce::Font bodyFont()
{
    return juce::Font (17.0f);
}

/** A tutorial folder under a scratch data folder: pages written by name, the index listing them. */
struct TutorialFolder
{
    TutorialFolder() { ScratchBaseFolders::makeDataFolder (folders.appData); }

    juce::File folder() const { return getTutorialFolder (true, true); }

    void page (const juce::String& name, const juce::String& text) const
    {
        folder().getChildFile (name).getParentDirectory().createDirectory();
        folder().getChildFile (name).replaceWithText (text);
    }

    void index (const juce::StringArray& lines) const
    {
        getTutorialIndexFile().replaceWithText (lines.joinIntoString ("\n"));
    }

    ScratchBaseFolders folders;
};

std::unique_ptr<PanelTutorial> openTutorial (BrevantAudioProcessor& processor)
{
    auto tutorial = std::make_unique<PanelTutorial> (processor);
    tutorial->setBounds (0, 0, overlayWidth, overlayHeight);
    tutorial->setVisible (true);
    return tutorial;
}

int shownCopy (const PanelTutorial& tutorial)
{
    for (int k = 0; k < PanelTutorial::numPanels; ++k)
        if (tutorial.getPanelCopy (k).isVisible())
            return k;
    return -1;
}
} // namespace

TEST (TutorialPageFormat, TitlePanelAndBodyFromAPageFilesLines)
{
    struct Case
    {
        juce::StringArray lines;
        std::optional<TutorialPage> page;
    };
    const Case cases[] = {
        { {}, std::nullopt },                         // an empty file
        { { "#title Intro", "text" }, std::nullopt }, // the tag in another letter case
        { { " #Title Intro" }, std::nullopt },        // not at the start
        { { "#TitleIntro" }, TutorialPage { "Intro", -1, "" } },
        { { "#Title  Intro #TITLE " }, TutorialPage { "Intro", -1, "" } },
        { { "#Title A", "#Panel 1", "body" }, TutorialPage { "A", 1, "body" } },
        { { "#Title A", "#Panel", "body" }, TutorialPage { "A", 0, "body" } },
        { { "#Title A", "#Panel word", "body" }, TutorialPage { "A", 0, "body" } },
        { { "#Title A", "#Panel 7", "body" }, TutorialPage { "A", 7, "body" } },
        { { "#Title A", "#PANEL 7 #panel", "body" }, TutorialPage { "A", -1, "#PANEL 7 #panel\nbody" } },
        { { "#Title A", "", "", "first", "", "second", "" }, TutorialPage { "A", -1, "first\n\nsecond\n" } },
        { { "#Title A", "#Panel 3", "", "  ", "x" }, TutorialPage { "A", 3, "  \nx" } }, // spaces are no empty line
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseTutorialPage (c.lines), c.page) << c.lines.joinIntoString ("|");
}

TEST (TutorialIndex, LinesNameFilesInsideTheTutorialFolderOnly)
{
    const auto folder = juce::File ("/data/Tutorial");
    struct Case
    {
        const char* line;
        const char* file; // empty: refused
    };
    const Case cases[] = {
        { "Page.txt", "/data/Tutorial/Page.txt" },
        { "Sub/Page.txt", "/data/Tutorial/Sub/Page.txt" },
        { "./Page.txt", "/data/Tutorial/Page.txt" },
        { "", "" },
        { "../Outside.txt", "" },
        { "Sub/../../Outside.txt", "" },
        { "Sub/../Page.txt", "" },
        { "..\\Outside.txt", "" },
        { "/etc/passwd", "" },
        { "~/notes.txt", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tutorialPageFile (folder, c.line).getFullPathName(), juce::String (c.file)) << c.line;
}

TEST (TutorialIndex, ReadsTheListedPagesInOrderAndSkipsWhatIsNoPage)
{
    TutorialFolder t;
    t.page ("One.txt", "#Title One\nfirst");
    t.page ("Sub/Two.txt", "#Title Two\r\n#Panel 2\r\nsecond");
    t.page ("NoTitle.txt", "One\nno title line");
    t.page ("Huge.txt", "#Title Huge\n" + juce::String::repeatedString ("x", (int) maxTutorialFileBytes));
    t.folder().getChildFile ("Folder.txt").createDirectory();
    t.folder().getParentDirectory().getChildFile ("Outside.txt").replaceWithText ("#Title Outside\nsecret");
    // A device's size reads 0 but it never ends; a FIFO's opening waits for a writer.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (t.folder().getChildFile ("Zero.txt"), true));
    ASSERT_EQ (mkfifo (t.folder().getChildFile ("Fifo.txt").getFullPathName().toRawUTF8(), 0644), 0);

    t.index ({ "Sub/Two.txt", "Missing.txt", "Folder.txt", "", "NoTitle.txt", "../Outside.txt",
               t.folder().getSiblingFile ("Outside.txt").getFullPathName(), "Huge.txt", "Zero.txt", "Fifo.txt",
               "One.txt", "Sub/Two.txt" });

    const auto pages = readTutorialPages (t.folder(), getTutorialIndexFile());
    const std::vector<TutorialPage> expected = { { "Two", 2, "second" },
                                                 { "One", -1, "first" },
                                                 { "Two", 2, "second" } };
    EXPECT_EQ (pages, expected);

    // An index too large to be one is not read at all.
    getTutorialIndexFile().replaceWithText ("One.txt\n"
                                            + juce::String::repeatedString ("\n", (int) maxTutorialFileBytes));
    EXPECT_TRUE (readTutorialPages (t.folder(), getTutorialIndexFile()).empty());
}

TEST (TutorialPanel, ButtonsMoveBetweenPagesAndStayInside)
{
    TutorialFolder t;
    t.page ("A.txt", "#Title A\nalpha");
    t.page ("B.txt", "#Title B\n#Panel 1\nbeta");
    t.page ("C.txt", "#Title C\n#Panel 7\ngamma");
    t.index ({ "A.txt", "B.txt", "C.txt" });
    auto processor = makeProcessor();
    auto tutorial = openTutorial (*processor);

    struct Step
    {
        const char* button;
        const char* counter;
        // Greyed out where they have nowhere to go: "Previous" on the first page, "Next" on the last.
        bool previousEnabled, nextEnabled;
    };
    const Step steps[] = {
        { "Previous", "1 / 3", false, true }, // already on the first page
        { "Next", "2 / 3", true, true },      { "Next", "3 / 3", true, false },
        { "Next", "3 / 3", true, false }, // and on the last
        { "Previous", "2 / 3", true, true },  { "Home", "1 / 3", false, true },
    };

    auto* previous = buttonWithText (*tutorial, "Previous");
    auto* next = buttonWithText (*tutorial, "Next");
    EXPECT_EQ (tutorial->getCounter().getText(), "1 / 3");
    for (const auto& s : steps)
    {
        click (*buttonWithText (*tutorial, s.button));
        EXPECT_EQ (tutorial->getCounter().getText(), s.counter) << s.button;
        EXPECT_EQ (previous->isEnabled(), s.previousEnabled) << s.button << " to " << s.counter;
        EXPECT_EQ (next->isEnabled(), s.nextEnabled) << s.button << " to " << s.counter;
    }

    // "Reload" keeps the page while it exists, else goes to the last one; with no page left the
    // counter reads 0 / 0 and the copy shown stays.
    click (*buttonWithText (*tutorial, "Next"));
    click (*buttonWithText (*tutorial, "Reload"));
    EXPECT_EQ (tutorial->getCounter().getText(), "2 / 3");
    t.index ({ "A.txt" });
    click (*buttonWithText (*tutorial, "Reload"));
    EXPECT_EQ (tutorial->getCounter().getText(), "1 / 1");
    EXPECT_FALSE (previous->isEnabled());
    EXPECT_FALSE (next->isEnabled());

    t.index ({ "B.txt" });
    click (*buttonWithText (*tutorial, "Reload"));
    ASSERT_EQ (shownCopy (*tutorial), 1);
    t.index ({});
    click (*buttonWithText (*tutorial, "Reload"));
    EXPECT_EQ (tutorial->getCounter().getText(), "0 / 0");
    EXPECT_EQ (shownCopy (*tutorial), 1);

    click (*buttonWithText (*tutorial, "Back"));
    EXPECT_FALSE (tutorial->isVisible());
}

TEST (TutorialPanel, WithoutPagesTheCounterShowsNothingToRead)
{
    TutorialFolder t;
    auto processor = makeProcessor();
    auto tutorial = openTutorial (*processor);

    EXPECT_EQ (tutorial->getCounter().getText(), "1 / 0");
    EXPECT_EQ (shownCopy (*tutorial), -1);
    EXPECT_FALSE (buttonWithText (*tutorial, "Next")->isEnabled());     // no page to go on to
    EXPECT_FALSE (buttonWithText (*tutorial, "Previous")->isEnabled()); // nor back to
    click (*buttonWithText (*tutorial, "Previous"));
    EXPECT_EQ (tutorial->getCounter().getText(), "1 / 0");
}

TEST (TutorialPanel, ThePagesPanelCopyStandsAtTheRightAndTheButtonsMakeRoom)
{
    TutorialFolder t;
    juce::StringArray index;
    for (int panel : { -1, 0, 1, 2, 3, 4, 5, 7 })
    {
        const auto name = "P" + juce::String (panel) + ".txt";
        t.page (name, "#Title Page\n#Panel " + juce::String (panel) + "\ntext");
        index.add (name);
    }
    t.page ("P-1.txt", "#Title Page\ntext"); // no panel line at all
    t.index (index);

    auto processor = makeProcessor();
    auto tutorial = openTutorial (*processor);

    struct Case
    {
        int copy;     // shown, -1 for none
        Rect bounds;  // of the copy
        int reserved; // width kept for it
        int backX;
    };
    const Case cases[] = {
        { -1, {}, 0, 666 },
        { 0, { 666, 0, 100, 416 }, 102, 564 },
        { 1, { 566, 0, 200, 416 }, 202, 464 },
        { 2, { 646, 0, 120, 416 }, 122, 544 },
        { 3, { 646, 0, 120, 416 }, 122, 544 },
        { 4, { 646, 0, 120, 416 }, 122, 544 },
        { 5, { 650, 0, 116, 416 }, 118, 548 },
        { -1, {}, 0, 666 }, // "#Panel 7"
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (shownCopy (*tutorial), c.copy) << tutorial->getCounter().getText();
        if (c.copy >= 0)
        {
            EXPECT_EQ (tutorial->getPanelCopy (c.copy).getBounds(), c.bounds);
        }
        EXPECT_EQ (tutorial->reservedWidth(), c.reserved);
        EXPECT_EQ (buttonWithText (*tutorial, "Back")->getBounds(), Rect (c.backX, 366, 70, 24));
        click (*buttonWithText (*tutorial, "Next"));
    }

    EXPECT_EQ (tutorial->getCounter().getBounds(), Rect (23, 366, 200, 24));
    EXPECT_EQ (buttonWithText (*tutorial, "Previous")->getBounds(), Rect (126, 366, 70, 24));
    EXPECT_EQ (buttonWithText (*tutorial, "Home")->getBounds(), Rect (196, 366, 70, 24));
    EXPECT_EQ (buttonWithText (*tutorial, "Next")->getBounds(), Rect (266, 366, 70, 24));
}

TEST (TutorialPanel, TheCopyShowsTheParametersAndSetsThem)
{
    TutorialFolder t;
    t.page ("Intro.txt", "#Title Intro\ntext");
    t.page ("General.txt", "#Title General\n#Panel 0\ntext");
    t.index ({ "Intro.txt", "General.txt" });
    auto processor = makeProcessor();
    auto tutorial = openTutorial (*processor);
    auto& copy = tutorial->getPanelCopy (0);

    // Changed while the copy was hidden: it shows the value as it comes into view.
    processor->getParameters()[P::mix]->setValueNotifyingHost (0.9f);
    click (*buttonWithText (*tutorial, "Next"));
    EXPECT_FLOAT_EQ ((float) knobNamed (copy, "Mix")->getValue(), 0.9f);

    // And after a preset load, and when the overlay is shown again.
    processor->getParameters()[P::mix]->setValueNotifyingHost (0.2f);
    tutorial->refreshPanelCopies();
    EXPECT_FLOAT_EQ ((float) knobNamed (copy, "Mix")->getValue(), 0.2f);
    processor->getParameters()[P::mix]->setValueNotifyingHost (0.4f);
    tutorial->setVisible (false);
    tutorial->setVisible (true);
    EXPECT_FLOAT_EQ ((float) knobNamed (copy, "Mix")->getValue(), 0.4f);

    // Turning the copy's knob sets the parameter.
    dragKnob (*knobNamed (copy, "Mix"), -30.0f);
    EXPECT_GT (processor->getParameters()[P::mix]->getValue(), 0.4f);
}

TEST (TutorialShippedPages, EveryPanelHasAPageAndEveryPageFitsAboveTheLowerRule)
{
    const auto folder = juce::File (QUORVANE_SOURCE_DIR).getChildFile ("data/Tutorial");
    const auto index = folder.getChildFile ("Tutorial.txt");
    const auto pages = readTutorialPages (folder, index);

    juce::StringArray listed;
    listed.addLines (index.loadFileAsString());
    listed.removeEmptyStrings();
    EXPECT_EQ ((int) pages.size(), listed.size()); // every line names a page

    std::set<int> panels;
    for (const auto& page : pages)
    {
        panels.insert (page.panel);

        // The text column is as wide as the overlay less its margins and the copy beside it.
        const int copyWidths[] = { 102, 202, 122, 122, 122, 118 };
        const int width = overlayWidth - 60 - (page.panel >= 0 && page.panel < 6 ? copyWidths[page.panel] : 0);

        EXPECT_FALSE (page.title.isEmpty());
        EXPECT_EQ (countWrappedLines (juce::Font (22.0f, juce::Font::bold), page.title, width), 1) << page.title;
        EXPECT_LE (countWrappedLines (bodyFont(), page.body, width), maxPageLines) << page.title;
    }

    EXPECT_EQ (panels, (std::set<int> { -1, 0, 1, 2, 3, 4, 5 }));
}

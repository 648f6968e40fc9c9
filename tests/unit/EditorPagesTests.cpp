// The text pages of the window: the wrapped-text block they draw with, the error page shown without
// a data folder, and the About page.

#include "editor/PanelAbout.h"
#include "editor/PanelError.h"
#include "editor/TextBlock.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/TestFolders.h"

#include <functional>
#include <set>

namespace
{
using Rect = juce::Rectangle<int>;
using J = juce::Justification;

/** The pages' body font; made when used, as a font kept beyond the test would hold on to its
    typeface past the framework's shutdown. */
juce::Font bodyFont()
{
    return juce::Font (17.0f);
}
constexpr int pageWidth = 766; // as the window gives the pages
constexpr int pageHeight = 416;
constexpr int maxPageLines = 15; // the body ends above the lower rule

std::vector<float> baselines (juce::GlyphArrangement glyphs)
{
    std::set<float> found;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        found.insert (glyphs.getGlyph (i).getBaselineY());
    return { found.begin(), found.end() };
}

juce::String lastCharacter (juce::GlyphArrangement glyphs)
{
    for (int i = glyphs.getNumGlyphs(); --i >= 0;)
        if (! glyphs.getGlyph (i).isWhitespace())
            return juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return {};
}

/** Pixels that are not white in an area of a picture. */
int inkIn (const juce::Image& image, Rect area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != 0xffffffff)
                ++n;
    return n;
}

juce::Image drawn (const juce::String& text, Rect area, J justification, Rect canvas = { 0, 0, 300, 200 })
{
    juce::Image image (juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.setFont (bodyFont());
    drawTextBlock (g, text, area, justification);
    return image;
}

juce::Image snapshot (juce::Component& page)
{
    return page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (TextBlock, KeepsOnlyTheWholeLinesThatEndInsideTheArea)
{
    const juce::String fiveLines ("one\ntwo\nthree\nfour\nfive");

    struct Case
    {
        int height;
        int lines;
        const char* lastKept;
    };
    // A line ends one font height (17 px) below the top of the one before.
    const Case cases[] = { { 16, 0, "" },  { 18, 1, "e" }, { 33, 1, "e" }, { 35, 2, "o" },
                           { 84, 4, "r" }, { 86, 5, "e" }, { 200, 5, "e" } };

    for (const auto& c : cases)
    {
        auto glyphs = layoutTextBlock (bodyFont(), fiveLines, { 10, 20, 200, c.height }, J::topLeft);
        EXPECT_EQ ((int) baselines (glyphs).size(), c.lines) << c.height;
        EXPECT_EQ (lastCharacter (glyphs), c.lastKept) << c.height;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            ASSERT_LE (glyphs.getGlyph (i).getBottom(), 20.0f + (float) c.height + 1e-3f) << c.height;
    }
}

TEST (TextBlock, WrapsAtTheAreasWidthAndPlacesTheBlockByItsVerticalJustification)
{
    const juce::String text ("a line long enough to wrap twice inside a narrow area of text");
    const Rect area (10, 20, 150, 100);

    // Wrapped into several lines, none reaching past the right edge.
    auto top = layoutTextBlock (bodyFont(), text, area, J::topLeft);
    const auto lines = baselines (top);
    ASSERT_GE (lines.size(), 3u);
    for (int i = 0; i < top.getNumGlyphs(); ++i)
    {
        if (! top.getGlyph (i).isWhitespace())
        {
            ASSERT_LE (top.getGlyph (i).getRight(), 160.0f + 1e-3f);
        }
    }

    const float firstBaseline = 20.0f + bodyFont().getAscent();
    const float lastBottom = lines.back() + bodyFont().getDescent();
    const float space = 120.0f - lastBottom;
    EXPECT_NEAR (lines.front(), firstBaseline, 1e-3f);

    struct Case
    {
        int flags;
        float shift; // of the whole block, downwards
    };
    const Case cases[] = {
        { J::top | J::left, 0.0f },          { J::bottom | J::left, space }, { J::top | J::bottom, space },
        { J::verticallyCentred, space / 2 }, { J::left, space / 2 }, // no vertical flag: centred
    };

    for (const auto& c : cases)
    {
        auto glyphs = layoutTextBlock (bodyFont(), text, area, J (c.flags));
        EXPECT_NEAR (baselines (glyphs).front(), firstBaseline + c.shift, 1e-3f) << c.flags;
    }

    // The horizontal part places each line: right-justified lines end at the right edge.
    auto right = layoutTextBlock (bodyFont(), "short", area, J::topRight);
    EXPECT_NEAR (right.getGlyph (right.getNumGlyphs() - 1).getRight(), 160.0f, 0.5f);
}

TEST (TextBlock, DrawsNothingWhereNothingFits)
{
    const Rect canvas (0, 0, 300, 200);
    EXPECT_GT (inkIn (drawn ("visible", { 10, 10, 200, 50 }, J::topLeft), canvas), 0);

    const std::pair<const char*, Rect> empty[] = {
        { "first line reaches below", { 10, 10, 200, 16 } },
        { "zero width", { 10, 10, 0, 50 } },
        { "negative height", { 10, 10, 200, -5 } },
        { "outside the clip region", { 400, 10, 200, 50 } },
    };
    for (auto& [what, area] : empty)
        EXPECT_EQ (inkIn (drawn (what, area, J::topLeft), canvas), 0) << what;

    EXPECT_EQ (inkIn (drawn ("", { 10, 10, 200, 50 }, J::topLeft), canvas), 0);
}

TEST (ErrorPage, NamesTheFoldersOfThisUserAndOpensTheOneItNames)
{
    ScratchBaseFolders folders;
    const auto presets = getPresetsFolder (true, false);
    const auto tutorial = getTutorialFolder (true, false);

    const auto text = PanelError::bodyText();
    EXPECT_TRUE (text.startsWith ("Welcome in Quorvane !\n\n"));
    EXPECT_TRUE (text.contains (presets.getFullPathName() + ".\n\n"));
    EXPECT_TRUE (text.contains (tutorial.getFullPathName() + ".\n\n"));
    EXPECT_TRUE (text.contains ("Orlesk folder"));
    EXPECT_LE (countWrappedLines (bodyFont(), text, pageWidth - 60), maxPageLines);

    // The button shows the presets folder, or the nearest folder above it that exists.
    const auto data = presets.getParentDirectory();
    struct Case
    {
        std::function<void()> prepare;
        juce::File opened;
    };
    const Case cases[] = {
        { [] {}, folders.appData },
        { [&] { data.getParentDirectory().createDirectory(); }, data.getParentDirectory() },
        { [&] { data.createDirectory(); }, data },
        { [&] { presets.createDirectory(); }, presets },
    };

    PanelError page;
    page.setBounds (0, 0, pageWidth, pageHeight);
    juce::Array<juce::File> revealed;
    page.revealFolder = [&] (const juce::File& f) { revealed.add (f); };

    for (const auto& c : cases)
    {
        c.prepare();
        revealed.clear();
        click (page.getFolderButton());
        ASSERT_EQ (revealed.size(), 1);
        EXPECT_EQ (revealed[0], c.opened);
    }

    EXPECT_EQ (page.getFolderButton().getBounds(), Rect (536, 376, 200, 24));
    // Named for what it does here: this platform has neither Finder nor Explorer.
    EXPECT_EQ (page.getFolderButton().getButtonText(), "Open the folder in the file manager");
}

TEST (AboutPage, ButtonsCreditsAndTheTutorialMessage)
{
    PanelAbout page;
    page.setBounds (0, 0, pageWidth, pageHeight);
    page.setVisible (true);

    auto* back = buttonWithText (page, "Back");
    auto* tutorial = buttonWithText (page, "Tutorial");
    EXPECT_EQ (back->getBounds(), Rect (596, 366, 70, 24));
    EXPECT_EQ (tutorial->getBounds(), Rect (666, 366, 70, 24));

    EXPECT_EQ (textPageTitle(), "Quorvane 1.0.6\n\n");
    const auto credits = PanelAbout::bodyText();
    for (auto* needed : { "Orlesk", "JUCE", "GNU General Public License" })
        EXPECT_TRUE (credits.contains (needed)) << needed;
    EXPECT_LE (countWrappedLines (bodyFont(), credits, pageWidth - 60), maxPageLines);

    struct Messages : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } messages;
    page.addChangeListener (&messages);

    click (*tutorial);
    page.dispatchPendingMessages();
    EXPECT_EQ (messages.count, 1);
    EXPECT_TRUE (page.isVisible()); // the window hides it when the message arrives

    click (*back);
    page.dispatchPendingMessages();
    EXPECT_EQ (messages.count, 1);
    EXPECT_FALSE (page.isVisible());
    page.removeChangeListener (&messages);
}

TEST (TextPages, TitleRulesAndBodyWhereThePageDesignPutsThem)
{
    ScratchBaseFolders folders;
    PanelError error;
    PanelAbout about;

    for (juce::Component* page : { (juce::Component*) &error, (juce::Component*) &about })
    {
        page->setBounds (0, 0, pageWidth, pageHeight);
        const auto picture = snapshot (*page);

        // Rules from x 30, 706 px wide, at y 60 and y 346.
        for (int y : { 60, 346 })
        {
            EXPECT_EQ (picture.getPixelAt (30, y).getARGB(), 0xff000000) << y;
            EXPECT_EQ (picture.getPixelAt (735, y).getARGB(), 0xff000000) << y;
            EXPECT_EQ (picture.getPixelAt (29, y).getARGB(), 0xffffffff) << y;
            EXPECT_EQ (picture.getPixelAt (736, y).getARGB(), 0xffffffff) << y;
        }

        EXPECT_GT (inkIn (picture, { 30, 20, 300, 38 }), 0);  // the title
        EXPECT_GT (inkIn (picture, { 30, 80, 706, 100 }), 0); // the body
        EXPECT_EQ (inkIn (picture, { 0, 0, 29, 340 }), 0);    // the left margin

        // Too narrow for rules: none are drawn.
        page->setBounds (0, 0, 60, pageHeight);
        EXPECT_EQ (inkIn (snapshot (*page), { 0, 55, 60, 10 }), 0);
    }
}

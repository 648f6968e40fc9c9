/*
 * Lays out, draws and measures wrapped text with JUCE glyph arrangements, and paints a page with a
 * title and a body. layoutTextBlock wraps the text, keeps only whole lines that fit and then
 * shifts them vertically. drawTextBlock runs that layout with the context's current font, so the
 * caller must set the font first, as paintTextPage does before each of its two blocks.
 * countWrappedLines wraps the same way at the origin and counts the distinct baselines.
 */
#include "editor/TextBlock.h"

#include <set>

juce::GlyphArrangement layoutTextBlock (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                        juce::Justification justification)
{
    juce::GlyphArrangement glyphs;

    if (text.isEmpty() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return glyphs;

    // addJustifiedText takes a baseline, so the top edge is pushed down by one ascent. Vertical
    // placement is done by hand below.
    glyphs.addJustifiedText (font, text, (float) area.getX(), (float) area.getY() + font.getAscent(),
                             (float) area.getWidth(), justification);

    const float bottom = (float) area.getBottom();
    int kept = glyphs.getNumGlyphs();

    // Glyphs come in reading order, so trimming from the end drops whole trailing lines whose
    // bottom passes the area's bottom.
    while (kept > 0 && glyphs.getGlyph (kept - 1).getBottom() > bottom)
        --kept;

    // A count of -1 removes every glyph from kept to the end.
    glyphs.removeRangeOfGlyphs (kept, -1);

    if (kept == 0)
        return glyphs;

    // The gap under the last kept line: with the area's bottom at 200 and the last line ending at
    // 170, it is 30. Bottom justification then moves every glyph down 30, and a centred block
    // moves down 15.
    const float space = bottom - glyphs.getGlyph (kept - 1).getBottom();

    // The centred shift covers verticallyCentred and also no vertical flag at all. A top flag
    // leaves the glyphs where they are.
    if (justification.testFlags (juce::Justification::bottom))
        glyphs.moveRangeOfGlyphs (0, -1, 0.0f, space);
    else if (! justification.testFlags (juce::Justification::top))
        glyphs.moveRangeOfGlyphs (0, -1, 0.0f, space / 2.0f);

    return glyphs;
}

void drawTextBlock (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& area,
                    juce::Justification justification)
{
    // The layout is skipped when no part of the area is visible.
    if (! g.clipRegionIntersects (area))
        return;

    layoutTextBlock (g.getCurrentFont(), text, area, justification).draw (g);
}

int countWrappedLines (const juce::Font& font, const juce::String& text, int width)
{
    // Empty text or a width of zero or less counts as no lines.
    if (text.isEmpty() || width <= 0)
        return 0;

    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, font.getAscent(), (float) width, juce::Justification::topLeft);

    // Glyphs on one line share one baseline, so the number of distinct baselines gives the line
    // count.
    std::set<float> baselines;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        baselines.insert (glyphs.getGlyph (i).getBaselineY());

    return (int) baselines.size();
}

namespace
{
// Page geometry in pixels. Text starts 30 from the left and is 60 narrower than the page, and the
// two rules sit at y 60 and 70 above the bottom.
constexpr int pageTextX = 30;
constexpr int pageTitleY = 20;
constexpr int pageBodyY = 80;
constexpr int pageTopRuleY = 60;
constexpr int pageBottomRuleFromBottom = 70;
constexpr int pageMarginsX = 60;
constexpr int pageTextHeightReduction = 100;
constexpr float pageTitleFontHeight = 22.0f;
constexpr float pageBodyFontHeight = 17.0f;
} // namespace

juce::String textPageTitle()
{
    return juce::String (JucePlugin_Name) + " " + JucePlugin_VersionString + "\n\n";
}

void paintTextPage (juce::Graphics& g, int width, int height, const juce::String& body)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);

    g.setFont (juce::Font (pageTitleFontHeight, juce::Font::bold));
    // The title and body areas both have the page height minus 100, but the title starts at y 20
    // and the body at y 80.
    drawTextBlock (g, textPageTitle(),
                   { pageTextX, pageTitleY, width - pageMarginsX, height - pageTextHeightReduction },
                   juce::Justification::topLeft);

    // With no positive width the rules are not drawn. The text blocks lay out nothing in that case
    // on their own.
    if (width - pageMarginsX > 0)
    {
        g.fillRect (pageTextX, pageTopRuleY, width - pageMarginsX, 1);
        g.fillRect (pageTextX, height - pageBottomRuleFromBottom, width - pageMarginsX, 1);
    }

    g.setFont (juce::Font (pageBodyFontHeight));
    drawTextBlock (g, body, { pageTextX, pageBodyY, width - pageMarginsX, height - pageTextHeightReduction },
                   juce::Justification::topLeft);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The glyphs of a block of text as drawTextBlock places them: wrapped at the area's width, first
    baseline one ascent below its top, each line one font height below the last. Whole lines whose
    bottom would lie below the area are dropped (never a part of a line, never an ellipsis), and what
    remains is moved down by the vertical justification: to the bottom, to the middle (also with no
    vertical flag), or not at all for the top. */
juce::GlyphArrangement layoutTextBlock (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                        juce::Justification justification);

/** Draws a block of text with the context's font and colour, laid out as layoutTextBlock does;
    nothing for an empty text or area, or an area outside the clip region. */
void drawTextBlock (juce::Graphics& g, const juce::String& text, const juce::Rectangle<int>& area,
                    juce::Justification justification);

/** The number of lines a text takes when wrapped at this width (empty lines included). */
int countWrappedLines (const juce::Font& font, const juce::String& text, int width);

/** The page design of the error and About pages on a page of this size: white, the product's name
    and version as a bold title, two rules, and the body text below the upper rule. */
void paintTextPage (juce::Graphics& g, int width, int height, const juce::String& body);

/** The title of those pages: the product's name and version. */
juce::String textPageTitle();

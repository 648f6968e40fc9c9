/*
 * Sets the window's blue knob fill and orange on-button text, and chooses label fonts: a label
 * inside a combo box starts from the combo box's font and steps down until its text fits.
 */
#include "editor/CustomLookAndFeel.h"

namespace
{
constexpr float fontStep = 0.5f;
}

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (knobFill));
    setColour (juce::TextButton::textColourOnId, juce::Colour (buttonOnText));
}

juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label)
{
    auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());

    if (box == nullptr)
        return LookAndFeel_V3::getLabelFont (label);

    auto font = getComboBoxFont (*box);
    // When the border leaves no room, the loop is skipped and the full-size font is returned.
    const auto room = (float) getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).getWidth();
    const auto text = label.getText();

    // Smaller in steps until the text fits whole, neither squeezed nor cut short.
    while (room > 0.0f && font.getStringWidthFloat (text) > room && font.getHeight() - fontStep >= smallestFontHeight)
        font.setHeight (font.getHeight() - fontStep);

    return font;
}

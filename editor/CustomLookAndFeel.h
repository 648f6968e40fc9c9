#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in window's look: the framework's V3 look with blue knobs and orange text on buttons
    that are on. Knobs keep the framework's own rotary drawing, which V3 takes from V2. A combo box
    text that would be cut at the usual size is written a little smaller, so that it shows whole. */
class CustomLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static constexpr juce::uint32 knobFill = 0xff0071e7;
    static constexpr juce::uint32 buttonOnText = 0xffffa500;
    static constexpr float smallestFontHeight = 8.0f;

    CustomLookAndFeel();
    ~CustomLookAndFeel() override = default;

    /** A combo box's text is drawn by its label: with the combo box's font, made smaller where the
        text would not fit whole, worked out at each drawing as the text changes. */
    juce::Font getLabelFont (juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in window's look: the framework's V3 look with blue knobs and orange text on buttons
    that are on. Knobs keep the framework's own rotary drawing, which V3 takes from V2. */
class CustomLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static constexpr juce::uint32 knobFill = 0xff0071e7;
    static constexpr juce::uint32 buttonOnText = 0xffffa500;

    CustomLookAndFeel();
    ~CustomLookAndFeel() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};

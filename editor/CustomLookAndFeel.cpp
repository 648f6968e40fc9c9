#include "editor/CustomLookAndFeel.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (knobFill));
    setColour (juce::TextButton::textColourOnId, juce::Colour (buttonOnText));
}

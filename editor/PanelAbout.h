#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The About overlay: the product's name and version, the credits, "Back", which hides it, and
    "Tutorial", whose change message asks the window to show the tutorial instead. */
class PanelAbout : public juce::Component, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    PanelAbout();
    ~PanelAbout() override;

    static juce::String bodyText();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::TextButton backButton { "Back" };
    juce::TextButton tutorialButton { "Tutorial" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelAbout)
};

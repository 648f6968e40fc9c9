/*
 * Draws the About page's text and places two joined buttons in a bar near its bottom right corner.
 * The back button hides the page itself. The other sends a change message, which the window turns
 * into hiding this page and showing the tutorial. Listeners are added in the constructor and
 * removed in the destructor.
 */
#include "editor/PanelAbout.h"

#include "editor/TextBlock.h"

namespace
{
constexpr int backFromRight = 170;
constexpr int tutorialFromRight = 100;
constexpr int barFromBottom = 50;
constexpr int buttonWidth = 70;
constexpr int buttonHeight = 24;
} // namespace

PanelAbout::PanelAbout()
{
    backButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    tutorialButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    for (auto* button : { &backButton, &tutorialButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
}

PanelAbout::~PanelAbout()
{
    for (auto* button : { &backButton, &tutorialButton })
        button->removeListener (this);
}

juce::String PanelAbout::bodyText()
{
    return juce::String ("A stereo delay with three delay-line models, filters, saturation, insert effects and a "
                         "spring reverb, made by Orlesk in 2026.\n\n")
        + "Concept and design: the Orlesk team\n"
        + "User interface and signal-processing development: the Orlesk team\n"
        + "Sound design and presets: the Orlesk team\n\n"
        + "Thanks to everyone who tried the early versions and told us what to make better.\n\n"
        + "Made with JUCE (juce.com), copyright Raw Material Software Limited, used under the terms of the GNU "
          "General Public License, version 3.\n\n"
        + "Copyright 2026 Orlesk.";
}

void PanelAbout::paint (juce::Graphics& g)
{
    paintTextPage (g, getWidth(), getHeight(), bodyText());
}

void PanelAbout::resized()
{
    // Both buttons share one row, 50 px above the bottom. At 170 and 100 px from the right, a 70
    // px button closes the gap exactly, as 170 − 70 = 100.
    const int y = getHeight() - barFromBottom;
    backButton.setBounds (getWidth() - backFromRight, y, buttonWidth, buttonHeight);
    tutorialButton.setBounds (getWidth() - tutorialFromRight, y, buttonWidth, buttonHeight);
}

// Any button other than the back button is taken as the tutorial button.
void PanelAbout::buttonClicked (juce::Button* button)
{
    if (button == &backButton)
        setVisible (false);
    else
        sendChangeMessage();
}

/*
 * Shows the data-folder setup page. paint draws the instructions from bodyText, and resized places
 * the one button. A click hands folderToOpen to the replaceable revealFolder callback. The
 * constructor adds the button's listener and the destructor removes it.
 */
#include "editor/PanelError.h"

#include "editor/TextBlock.h"
#include "processor/DataFolder.h"

namespace
{
// These are offsets from the bottom-right corner. A 600 x 400 panel puts the button at x 370, y
// 360.
constexpr int buttonFromRight = 230;
constexpr int buttonFromBottom = 40;
constexpr int buttonWidth = 200;
constexpr int buttonHeight = 24;
} // namespace

PanelError::PanelError()
{
    addAndMakeVisible (folderButton);
    folderButton.addListener (this);
}

PanelError::~PanelError()
{
    folderButton.removeListener (this);
}

juce::String PanelError::bodyText()
{
    return juce::String ("Welcome in Quorvane !\n\n")
        + "To install the data of Quorvane, copy and paste the folder you got with the plug-in archive so that "
          "the presets are in that specific folder : "
        + getPresetsFolder (true, false).getFullPathName() + ".\n\n"
        + "Then, the tutorial folder should be here : " + getTutorialFolder (true, false).getFullPathName() + ".\n\n"
        + "You can also put the Orlesk folder in the same place than the plug-in itself.\n\n"
        + "Finally, reload the software and enjoy !\n\n"
        + "PS. Don't forget to check out the tutorial available from the About tab when you're set.";
}

juce::File PanelError::folderToOpen()
{
    auto folder = getPresetsFolder (true, false);

    // Climbs one parent at a time until a folder exists. The second test stops at the root, whose
    // parent is itself, so the loop cannot run forever.
    while (! folder.isDirectory() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();

    return folder;
}

void PanelError::paint (juce::Graphics& g)
{
    paintTextPage (g, getWidth(), getHeight(), bodyText());
}

void PanelError::resized()
{
    folderButton.setBounds (getWidth() - buttonFromRight, getHeight() - buttonFromBottom, buttonWidth, buttonHeight);
}

void PanelError::buttonClicked (juce::Button* button)
{
    // A revealFolder set to an empty function makes the click do nothing.
    if (button == &folderButton && revealFolder)
        revealFolder (folderToOpen());
}

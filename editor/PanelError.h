#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The page the window shows instead of its controls when the data folder was not found: where the
    presets and the tutorial must go, and a button that opens that place in the file browser. */
class PanelError : public juce::Component, public juce::Button::Listener
{
public:
    /** What the button does, in the words of this platform. */
#if JUCE_MAC
    static constexpr const char* folderButtonText = "Open the folder in Finder";
#elif JUCE_WINDOWS
    static constexpr const char* folderButtonText = "Open the folder in Explorer";
#else
    static constexpr const char* folderButtonText = "Open the folder in the file manager";
#endif

    PanelError();
    ~PanelError() override;

    /** The page's text, with the folders of the current user. */
    static juce::String bodyText();
    /** The folder the button opens: the presets folder the text names, or, while it does not exist
        yet, the nearest folder above it that does. */
    static juce::File folderToOpen();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Shows a folder in the system's file browser; replaceable where no file browser may start. */
    std::function<void (const juce::File&)> revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };

    juce::TextButton& getFolderButton() noexcept
    {
        return folderButton;
    }

private:
    juce::TextButton folderButton { folderButtonText };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelError)
};

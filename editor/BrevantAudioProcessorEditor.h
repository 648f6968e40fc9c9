#pragma once

#include "editor/CustomLookAndFeel.h"
#include "editor/PanelAbout.h"
#include "editor/PanelDelay.h"
#include "editor/PanelEffects.h"
#include "editor/PanelError.h"
#include "editor/PanelFilters.h"
#include "editor/PanelGeneral.h"
#include "editor/PanelModeling.h"
#include "editor/PanelModulation.h"
#include "editor/PanelTutorial.h"
#include "processor/BrevantAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The plug-in's window, 770 × 470: a banner with the preset selector and the save buttons, the six
    parameter panels side by side, and the About and tutorial overlays, which a click on the banner's
    lettering opens and closes. A 50 ms tick lets every panel repair its controls, and a change
    message from the processor (a preset load, a host restoring a state) sets everything anew.
    Without a data folder the window shows only the banner and the error page, and does nothing. */
class BrevantAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::ComboBox::Listener,
                                    public juce::Timer,
                                    public juce::ChangeListener,
                                    public juce::Button::Listener
{
public:
    static constexpr int windowWidth = 770;
    static constexpr int windowHeight = 470;
    static constexpr int bannerHeight = 50;
    static constexpr int bannerClickLeft = 11; // the lettering: a click there opens or closes the About page
    static constexpr int bannerClickRight = 484;
    static constexpr int tickMs = 50;
    static constexpr int defaultPresetId = 1;

    explicit BrevantAudioProcessorEditor (BrevantAudioProcessor& processor);
    ~BrevantAudioProcessorEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    /** Rebuilds the preset menu and selects the processor's current preset in it. */
    void refreshPresetCombo();

    /** What the "Save as..." dialog returned (an empty File when it was cancelled): a name without
        the preset extension gets it, and the preset is saved there. */
    void saveAsChosen (const juce::File& chosen);

    // The dialogs the window opens. Each starts asynchronously and never blocks the message
    // thread; tests replace them, as no dialog can be answered there.
    /** Opens the "Save as..." dialog on a proposed file; its answer goes to saveAsChosen. */
    std::function<void (const juce::File& proposed)> openSaveAsDialog;
    /** Tells the user that something they asked for did not happen. */
    std::function<void (const juce::String& message)> showProblem;
    /** Asks whether an existing file may be replaced; calls replace when the answer is yes. */
    std::function<void (const juce::File& existing, std::function<void()> replace)> confirmReplace;

    const juce::Image& getBannerImage() const noexcept { return bannerImage; }

private:
    void launchSaveAsChooser (const juce::File& proposed);
    void showProblemBox (const juce::String& message);
    void askToReplace (const juce::File& existing, std::function<void()> replace);
    void saveAs();
    /** Saves the setting as a preset file; tells the user when it could not be written. */
    bool save (const juce::File& file);
    /** The preset file of an item of the preset menu; an empty File for "default preset" and any
        item not in the menu. */
    juce::File presetFileOf (int itemId) const;
    /** Loads the preset of a menu item: its file, or the default preset. */
    void loadPresetItem (int itemId);
    void refreshFromProcessor();

    // First, so that it outlives every child that draws with it.
    CustomLookAndFeel lookAndFeel;

    std::unique_ptr<juce::ComboBox> presetCombo;
    std::unique_ptr<PanelGeneral> panelGeneral;
    std::unique_ptr<PanelDelay> panelDelay;
    std::unique_ptr<PanelFilters> panelFilters;
    std::unique_ptr<PanelModeling> panelModeling;
    std::unique_ptr<PanelModulation> panelModulation;
    std::unique_ptr<PanelEffects> panelEffects;
    std::unique_ptr<PanelAbout> panelAbout;
    std::unique_ptr<PanelError> panelError;
    std::unique_ptr<PanelTutorial> panelTutorial;
    std::unique_ptr<juce::TextButton> saveButton;
    std::unique_ptr<juce::TextButton> saveAsButton;
    std::unique_ptr<juce::FileChooser> saveAsChooser;
    juce::Image bannerImage;
    juce::CriticalSection editorLock;
    juce::StringArray presetPaths;
    juce::Array<int> presetIds;
    BrevantAudioProcessor& processor;
    // Decided once: a window opened without a data folder stays the error page.
    const bool normalForm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessorEditor)
};

#include "editor/BrevantAudioProcessorEditor.h"

#include "BinaryData.h"
#include "editor/PanelRefresh.h"
#include "processor/DataFolder.h"

namespace
{
constexpr int comboWidth = 150;
constexpr int comboShift = 200;
constexpr int bannerControlHeight = 20;
constexpr int saveButtonWidth = 40;
constexpr int saveShift = 305;
constexpr int saveAsShift = 345;
constexpr int panelMargin = 2;
constexpr int generalWidth = 100;
constexpr int delayWidth = 200;
constexpr int columnWidth = 120;
constexpr int effectsPanelWidth = 116;
constexpr int dialogMargin = 10;
const juce::Colour panelAreaColour (0xffd3d3d3);
const char* const saveText = "Save";
const char* const saveModifiedText = "Save*";
const char* const saveAsText = "Save as";
const char* const saveAsTitle = "Save as...";

/** Lets a preset item act when it is chosen while already selected, which the combo box, seeing
    no change, would ignore: choosing a preset again loads it again, to start over from it. */
class ChosenAgain : public juce::PopupMenu::CustomCallback
{
public:
    ChosenAgain (juce::ComboBox& comboToWatch, int id, std::function<void (int)> loadAgain)
        : combo (&comboToWatch),
          itemId (id),
          load (std::move (loadAgain))
    {
    }

    /** False when the choice was handled here: the combo box then leaves its selection alone. */
    bool menuItemTriggered() override
    {
        if (combo == nullptr || combo->getSelectedId() != itemId)
            return true; // a new choice: the combo box selects it and tells its listener

        load (itemId);
        return false;
    }

private:
    juce::Component::SafePointer<juce::ComboBox> combo;
    const int itemId;
    const std::function<void (int)> load;
};

/** A rectangle of this size centred in r, moved right by dx. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> r, int width, int height, int dx)
{
    return r.withSizeKeepingCentre (width, height).translated (dx, 0);
}
} // namespace

BrevantAudioProcessorEditor::BrevantAudioProcessorEditor (BrevantAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      normalForm (p.dataFolderFound)
{
    // On the window only, never desktop-wide: every child inherits it, and another window of the
    // plug-in keeps its own look whenever this one closes.
    setLookAndFeel (&lookAndFeel);

    openSaveAsDialog = [this] (const juce::File& proposed) { launchSaveAsChooser (proposed); };
    showProblem = [this] (const juce::String& message) { showProblemBox (message); };
    confirmReplace = [this] (const juce::File& existing, std::function<void()> replace)
    { askToReplace (existing, std::move (replace)); };

    processor.addChangeListener (this);

    bannerImage = juce::ImageCache::getFromMemory (BinaryData::TitleBar_png, BinaryData::TitleBar_pngSize);

    panelError = std::make_unique<PanelError>();
    addChildComponent (panelError.get());

    if (! normalForm)
    {
        panelError->setVisible (true);
        setSize (windowWidth, windowHeight);
        return;
    }

    presetCombo = std::make_unique<juce::ComboBox>();
    addAndMakeVisible (presetCombo.get());
    refreshPresetCombo();
    presetCombo->addListener (this); // after the first fill, which must not load anything

    panelGeneral = std::make_unique<PanelGeneral> (processor);
    panelDelay = std::make_unique<PanelDelay> (processor);
    panelFilters = std::make_unique<PanelFilters> (processor);
    panelModeling = std::make_unique<PanelModeling> (processor);
    panelModulation = std::make_unique<PanelModulation> (processor);
    panelEffects = std::make_unique<PanelEffects> (processor);

    for (juce::Component* panel : { (juce::Component*) panelGeneral.get(), (juce::Component*) panelDelay.get(),
                                    (juce::Component*) panelFilters.get(), (juce::Component*) panelModeling.get(),
                                    (juce::Component*) panelModulation.get(), (juce::Component*) panelEffects.get() })
        addAndMakeVisible (panel);

    panelAbout = std::make_unique<PanelAbout>();
    addChildComponent (panelAbout.get());
    panelTutorial = std::make_unique<PanelTutorial> (processor);
    addChildComponent (panelTutorial.get());
    panelAbout->addChangeListener (this);

    saveButton = std::make_unique<juce::TextButton> (saveText);
    saveAsButton = std::make_unique<juce::TextButton> (saveAsText);

    for (auto* button : { saveButton.get(), saveAsButton.get() })
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        addAndMakeVisible (button);
        button->addListener (this);
    }

    startTimer (tickMs);
    setSize (windowWidth, windowHeight);
}

BrevantAudioProcessorEditor::~BrevantAudioProcessorEditor()
{
    stopTimer();
    processor.removeChangeListener (this);

    if (normalForm)
    {
        panelAbout->removeChangeListener (this);
        presetCombo->removeListener (this);
        saveButton->removeListener (this);
        saveAsButton->removeListener (this);
    }

    // A dialog still open answers no one: its callback checks that the window still exists.
    saveAsChooser.reset();
    setLookAndFeel (nullptr);
}

void BrevantAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    if (bannerImage.isValid())
        g.drawImageAt (bannerImage, 0, 0);

    if (normalForm)
    {
        g.setColour (panelAreaColour);
        g.fillRect (0, bannerHeight, getWidth(), getHeight() - bannerHeight);
    }
}

void BrevantAudioProcessorEditor::resized()
{
    auto r = getBounds().withZeroOrigin();
    const auto banner = r.removeFromTop (bannerHeight);

    if (! normalForm)
    {
        panelError->setBounds (r.reduced (panelMargin));
        return;
    }

    presetCombo->setBounds (centredIn (banner, comboWidth, bannerControlHeight, comboShift));
    saveButton->setBounds (centredIn (banner, saveButtonWidth, bannerControlHeight, saveShift));
    saveAsButton->setBounds (centredIn (banner, saveButtonWidth, bannerControlHeight, saveAsShift));
    panelAbout->setBounds (r.reduced (panelMargin));
    panelTutorial->setBounds (r.reduced (panelMargin));

    // Side by side with 2-px gaps: each column loses its margins, then moves left to close up.
    panelGeneral->setBounds (r.removeFromLeft (generalWidth).reduced (panelMargin));
    panelDelay->setBounds (r.removeFromLeft (delayWidth).reduced (panelMargin).translated (-panelMargin, 0));
    panelFilters->setBounds (r.removeFromLeft (columnWidth).reduced (panelMargin).translated (-2 * panelMargin, 0));
    panelModeling->setBounds (r.removeFromLeft (columnWidth).reduced (panelMargin).translated (-3 * panelMargin, 0));
    panelModulation->setBounds (r.removeFromLeft (columnWidth).reduced (panelMargin).translated (-4 * panelMargin, 0));
    panelEffects->setBounds (r.reduced (panelMargin).translated (-5 * panelMargin, 0).withWidth (effectsPanelWidth));
}

void BrevantAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (! normalForm)
        return;

    const auto at = event.getPosition();

    if (at.y >= bannerHeight || at.x < bannerClickLeft || at.x > bannerClickRight)
        return;

    // Opens the About page when nothing covers the panels, and closes whatever does.
    const bool openAbout = ! panelAbout->isVisible() && ! panelTutorial->isVisible();
    panelAbout->setVisible (openAbout);
    panelTutorial->setVisible (false);
}

void BrevantAudioProcessorEditor::timerCallback()
{
    if (! normalForm)
        return;

    const juce::ScopedLock lock (editorLock);

    for (ParameterPanel* panel : { (ParameterPanel*) panelGeneral.get(), (ParameterPanel*) panelDelay.get(),
                                   (ParameterPanel*) panelFilters.get(), (ParameterPanel*) panelModeling.get(),
                                   (ParameterPanel*) panelModulation.get(), (ParameterPanel*) panelEffects.get() })
        panel->timerCallback();

    if (panelTutorial->isVisible())
        panelTutorial->reconcileShownCopy();

    const bool modified = processor.presetModified && presetCombo->getSelectedId() != defaultPresetId;
    saveButton->setButtonText (modified ? saveModifiedText : saveText);
}

void BrevantAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! normalForm)
        return;

    if (source == &processor)
        refreshFromProcessor();
    else if (source == panelAbout.get())
    {
        panelAbout->setVisible (false);
        panelTutorial->setVisible (true);
    }
}

void BrevantAudioProcessorEditor::refreshFromProcessor()
{
    const juce::ScopedLock lock (editorLock);
    stopTimer();

    for (ParameterPanel* panel : { (ParameterPanel*) panelGeneral.get(), (ParameterPanel*) panelDelay.get(),
                                   (ParameterPanel*) panelFilters.get(), (ParameterPanel*) panelModeling.get(),
                                   (ParameterPanel*) panelModulation.get(), (ParameterPanel*) panelEffects.get() })
        refreshPanelFromParameters (*panel);

    panelTutorial->refreshPanelCopies();
    refreshPresetCombo();
    // A tick between the load and this message may have taken the new values for edits.
    processor.presetModified = false;
    startTimer (tickMs);
    repaint();
}

void BrevantAudioProcessorEditor::refreshPresetCombo()
{
    const auto current = processor.getCurrentPresetPath();
    juce::PopupMenu menu;
    fillPresetMenu (menu, presetIds, presetPaths, juce::File (current));

    juce::Component::SafePointer<BrevantAudioProcessorEditor> safe (this);
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (auto& item = it.getItem(); item.itemID != 0)
            item.customCallback = new ChosenAgain (*presetCombo, item.itemID,
                                                   [safe] (int id)
                                                   {
                                                       if (safe != nullptr)
                                                           safe->loadPresetItem (id);
                                                   });

    presetCombo->clear (juce::dontSendNotification);
    *presetCombo->getRootMenu() = menu;

    const int k = presetPaths.indexOf (current);
    presetCombo->setSelectedId (k < 0 ? defaultPresetId : presetIds[k], juce::dontSendNotification);
}

juce::File BrevantAudioProcessorEditor::presetFileOf (int itemId) const
{
    const int k = itemId == defaultPresetId ? -1 : presetIds.indexOf (itemId);
    return k < 0 ? juce::File() : juce::File (presetPaths[k]);
}

void BrevantAudioProcessorEditor::comboBoxChanged (juce::ComboBox* combo)
{
    if (! normalForm || combo != presetCombo.get())
        return;

    loadPresetItem (presetCombo->getSelectedId());
}

void BrevantAudioProcessorEditor::loadPresetItem (int itemId)
{
    const auto file = presetFileOf (itemId);

    if (file == juce::File())
    {
        processor.loadDefaultPreset();
        return;
    }

    processor.loadPresetFile (file);

    // A file that could not be read loads nothing and sends no change message: the menu goes back
    // to the preset that is really loaded (and forgets a file that has gone).
    if (processor.getCurrentPresetPath() != file.getFullPathName())
    {
        refreshPresetCombo();
        showProblem ("The preset \"" + file.getFileNameWithoutExtension() + "\" could not be read from "
                     + file.getFullPathName() + ".");
    }
}

void BrevantAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (! normalForm)
        return;

    if (button == saveAsButton.get())
    {
        saveAs();
    }
    else if (button == saveButton.get())
    {
        // The preset the menu shows, which a host restoring a state may have replaced in the
        // processor just before its change message arrives here.
        const auto file = presetFileOf (presetCombo->getSelectedId());

        if (file == juce::File())
            saveAs();
        else
            save (file);
    }
}

void BrevantAudioProcessorEditor::saveAs()
{
    // The shown preset's own file, in whichever folder it lies, so that accepting the proposal
    // replaces it rather than adding a second entry of the same name elsewhere.
    const auto shown = presetFileOf (presetCombo->getSelectedId());
    openSaveAsDialog (shown == juce::File() ? getPresetsFolder (true, true) : shown);
}

void BrevantAudioProcessorEditor::saveAsChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The platform's dialogs do not add the extension to a typed name.
    const auto file = chosen.hasFileExtension (getPresetExtension())
        ? chosen
        : juce::File (chosen.getFullPathName() + getPresetExtension());

    juce::Component::SafePointer<BrevantAudioProcessorEditor> safe (this);
    auto saveThere = [safe, file]
    {
        if (safe != nullptr && safe->save (file))
            safe->refreshPresetCombo();
    };

    // The dialog asked about replacing the name it was given, not the one with the extension added.
    if (file != chosen && file.exists())
        confirmReplace (file, saveThere);
    else
        saveThere();
}

bool BrevantAudioProcessorEditor::save (const juce::File& file)
{
    if (processor.savePresetFile (file))
        return true;

    showProblem ("The preset could not be saved as " + file.getFullPathName() + ".");
    return false;
}

void BrevantAudioProcessorEditor::launchSaveAsChooser (const juce::File& proposed)
{
    // Where the platform has no dialog of its own, the framework's opens inside this window, so that
    // it takes the window's look rather than the framework's dark default.
    saveAsChooser =
        std::make_unique<juce::FileChooser> (saveAsTitle, proposed, "*" + getPresetExtension(), true, false, this);

    juce::Component::SafePointer<BrevantAudioProcessorEditor> safe (this);
    saveAsChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting,
                                [safe] (const juce::FileChooser& chooser)
                                {
                                    if (safe != nullptr)
                                        safe->saveAsChosen (chooser.getResult());
                                });

    // Its parts took their colours before it was ours, and its usual size is taller than the window.
    for (auto* child : getChildren())
    {
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (child))
        {
            box->setBackgroundColour (findColour (juce::AlertWindow::backgroundColourId));
            box->sendLookAndFeelChange();
            box->setBounds (getLocalBounds().reduced (dialogMargin));
        }
    }
}

void BrevantAudioProcessorEditor::showProblemBox (const juce::String& message)
{
    // Not tied to the window: the box may outlive it.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, JucePlugin_Name, message);
}

void BrevantAudioProcessorEditor::askToReplace (const juce::File& existing, std::function<void()> replace)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, saveAsTitle,
                                        existing.getFileName() + " already exists. Do you want to replace it?",
                                        "Replace", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create (
                                            [replace = std::move (replace)] (int result)
                                            {
                                                if (result == 1)
                                                    replace();
                                            }));
}

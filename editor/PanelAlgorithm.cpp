/*
 * Shows the controls for one algorithm slot. A fixed pool of row widgets is created once, one row
 * per generic parameter. Each row is then set up for the shown algorithm's own parameter at that
 * position, with its control picked by kindOf. setUpSlotControls fills in names, choices and knob
 * defaults, refreshRow copies values into the widgets, updateVisibility shows only the widget that
 * matches each row's kind, and resized stacks the rows by their kinds' heights. shownIndex records
 * which algorithm the rows reflect, and the timer rebuilds everything once the slot's index moves
 * away from it. Edits made by the user go through setRow, which writes both the generic parameter
 * and the own parameter.
 */
#include "editor/PanelAlgorithm.h"

namespace
{
// Maximum length passed to getName for a row's label.
constexpr int nameLength = 15; // longest row title
} // namespace

// The bool test comes first, and a null pointer fails every dynamic_cast, so a row past the
// algorithm's parameter count gets RowKind::none.
PanelAlgorithm::RowKind PanelAlgorithm::kindOf (const juce::AudioProcessorParameter* ownParameter)
{
    if (dynamic_cast<const juce::CustomAudioParameterBool*> (ownParameter) != nullptr)
        return RowKind::toggle;

    if (auto* choice = dynamic_cast<const juce::CustomAudioParameterChoice*> (ownParameter))
    {
        const int n = choice->choices.size();
        // For example, three choices give three buttons, four give a combo box, and an empty
        // choice list gives no row. Below minChoicesForCombo the count never exceeds
        // maxChoiceButtons, so it fits the row's button array.
        return n >= minChoicesForCombo ? RowKind::combo : (n > 0 ? RowKind::choiceButtons : RowKind::none);
    }

    if (dynamic_cast<const juce::CustomAudioParameterFloat*> (ownParameter) != nullptr
        || dynamic_cast<const juce::CustomAudioParameterDoubleLog*> (ownParameter) != nullptr)
        return RowKind::knob;

    return RowKind::none;
}

// A none row has zero height, so resized closes the gap it would leave.
int PanelAlgorithm::rowHeight (RowKind kind)
{
    switch (kind)
    {
        case RowKind::knob: return knobRowHeight;
        case RowKind::toggle:
        case RowKind::combo:
        case RowKind::choiceButtons: return controlRowHeight;
        case RowKind::none: break;
    }
    return 0;
}

// Every widget is created up front for all rows. Later changes of algorithm only relabel, refill
// and show or hide them, and never create or delete components.
PanelAlgorithm::PanelAlgorithm (BrevantAudioProcessor& p, Settings panelSettings)
    : ParameterPanel (p, panelSettings.title, panelSettings.greyBackground),
      settings (std::move (panelSettings)),
      numRows (settings.generics.size()),
      rows ((size_t) numRows)
{
    // Both are required, because ownParameter and the algorithm combo dereference them
    // unconditionally.
    jassert (settings.slot != nullptr && settings.algorithm != nullptr);

    if (settings.delayLineRows)
    {
        slewLabel = makeLabel ("Slew");
        delayTypeLabel = makeLabel ("Delay Type");
    }

    typeLabel = makeLabel (settings.typeLabelText);
    for (auto& row : rows)
        row.label = makeLabel ({});

    if (settings.location != nullptr)
        locationLabel = makeLabel ("Location");

    if (settings.delayLineRows)
        delayTypeCombo = makeCombo (p.paramDlyType->choices);

    algorithmCombo = makeCombo (settings.algorithm->choices);

    if (settings.location != nullptr)
    {
        for (const auto& choice : settings.location->choices)
            locationButtons.add (makeButton (choice));
        connectButtons (locationButtons.getRawDataPointer(), locationButtons.size());
    }

    if (settings.delayLineRows)
        slewKnob = makeKnob ("Slew", p.paramDelaySlew);

    for (auto& row : rows)
    {
        // The combo needs this panel as its listener so that comboBoxChanged can match it against
        // the row's combo.
        row.combo = own (std::make_unique<juce::ComboBox>(), false);
        row.combo->addListener (this);
        // Its double-click value comes with the algorithm.
        row.knob = makeKnob ({}, nullptr, false);
        row.toggle = makeButton ({}, false);
        for (auto& button : row.choiceButtons)
            button = makeButton ({}, false);
    }

    // This must run first, since it sets shownIndex, which every later ownParameter call reads.
    setUpSlotControls();
    updateFromParameter ({});
    updateVisibility();
}

// Reads through shownIndex rather than the slot's live index, so widgets and parameters stay
// paired with the rows on screen even when the slot has already switched.
juce::AudioProcessorParameter* PanelAlgorithm::ownParameter (int row) const
{
    return settings.slot->getAlgorithm (shownIndex)->getParameters()[row];
}

int PanelAlgorithm::numShownParameters() const
{
    // For example, eight rows and an algorithm with five parameters give 5. Parameters beyond
    // numRows get no row.
    return juce::jmin (numRows, settings.slot->getAlgorithm (shownIndex)->getParameters().size());
}

void PanelAlgorithm::setUpSlotControls()
{
    shownIndex = settings.slot->getIndex();

    // Rows at or past numShownParameters keep their old text and items; they are hidden because
    // their kind is none.
    for (int i = 0; i < numShownParameters(); ++i)
    {
        auto* parameter = ownParameter (i);
        auto& row = rows[(size_t) i];
        row.label->setText (parameter->getName (nameLength), juce::dontSendNotification);

        switch (kindOf (parameter))
        {
            case RowKind::combo:
                // Clearing first stops the previous algorithm's items from piling up. Items are
                // numbered from 1, so item ID = choice index + 1, which refreshRow relies on.
                row.combo->clear (juce::dontSendNotification);
                row.combo->addItemList (static_cast<juce::CustomAudioParameterChoice*> (parameter)->choices, 1);
                break;
            case RowKind::choiceButtons:
            {
                const auto& choices = static_cast<juce::CustomAudioParameterChoice*> (parameter)->choices;
                for (int j = 0; j < choices.size(); ++j)
                    row.choiceButtons[(size_t) j]->setButtonText (choices[j]);
                // Only the buttons in use are passed, so the edge of the last visible button is
                // treated as the end of the group.
                connectButtons (row.choiceButtons.data(), choices.size());
                break;
            }
            case RowKind::knob:
                setDoubleClickValue (
                    *row.knob, static_cast<juce::CustomAudioParameterGeneral*> (parameter)->getHostDefaultValue());
                break;
            // A toggle's text depends on its value, so refreshRow sets it rather than setup.
            case RowKind::toggle:
            case RowKind::none: break;
        }
    }
}

void PanelAlgorithm::updateFromParameter (const juce::String& paramID)
{
    auto& p = processor;

    if (settings.delayLineRows)
    {
        if (matches (paramID, *p.paramDlyType))
            selectChoice (*delayTypeCombo, *p.paramDlyType);
        refreshKnobs (paramID);
    }

    if (matches (paramID, *settings.algorithm))
        selectChoice (*algorithmCombo, *settings.algorithm);

    // Runs over all numRows. A row with no own parameter resolves to none in refreshRow and is
    // left unchanged.
    for (int i = 0; i < numRows; ++i)
        if (matches (paramID, *settings.generics[i]))
            refreshRow (i);

    if (settings.location != nullptr && matches (paramID, *settings.location))
        for (int j = 0; j < locationButtons.size(); ++j)
            locationButtons[j]->setToggleState (j == settings.location->index.load(), juce::dontSendNotification);
}

// The value shown comes from the own parameter, not the generic one, though the row is matched by
// the generic parameter's ID.
void PanelAlgorithm::refreshRow (int i)
{
    auto* parameter = ownParameter (i);
    auto& row = rows[(size_t) i];

    switch (kindOf (parameter))
    {
        case RowKind::toggle:
        {
            auto* flag = static_cast<juce::CustomAudioParameterBool*> (parameter);
            row.toggle->setToggleState (flag->value.load(), juce::dontSendNotification);
            row.toggle->setButtonText (flag->getText (flag->getValue(), textLength));
            break;
        }
        case RowKind::combo:
            // Adds 1 to the index to match the ID offset used by addItemList in setUpSlotControls.
            row.combo->setSelectedId (static_cast<juce::CustomAudioParameterChoice*> (parameter)->index.load() + 1,
                                      juce::dontSendNotification);
            break;
        case RowKind::choiceButtons:
        {
            auto* choice = static_cast<juce::CustomAudioParameterChoice*> (parameter);
            for (int j = 0; j < choice->choices.size(); ++j)
                row.choiceButtons[(size_t) j]->setToggleState (j == choice->index.load(), juce::dontSendNotification);
            break;
        }
        case RowKind::knob: row.knob->setValue ((double) parameter->getValue(), juce::dontSendNotification); break;
        case RowKind::none: break;
    }
}

void PanelAlgorithm::updateVisibility()
{
    if (settings.location != nullptr)
    {
        // The first algorithm of a slot does nothing, so it has no location.
        const bool located = shownIndex != 0;
        locationLabel->setVisible (located);
        for (auto* button : locationButtons)
            button->setVisible (located);
    }

    if (settings.delayLineRows)
    {
        const bool tape = processor.paramDlyType->index.load() == DelayModel::tape;
        slewLabel->setVisible (tape);
        slewKnob->setVisible (tape);
    }

    // Runs over every row, so rows past the shown algorithm's count lose all their controls.
    for (int i = 0; i < numRows; ++i)
    {
        auto* parameter = ownParameter (i);
        const auto kind = kindOf (parameter);
        auto& row = rows[(size_t) i];
        // For example, a two-choice parameter shows buttons 0 and 1 and hides button 2. Any other
        // kind hides all three.
        const int buttons = kind == RowKind::choiceButtons
            ? static_cast<juce::CustomAudioParameterChoice*> (parameter)->choices.size()
            : 0;

        row.label->setVisible (kind != RowKind::none);
        row.knob->setVisible (kind == RowKind::knob);
        row.combo->setVisible (kind == RowKind::combo);
        row.toggle->setVisible (kind == RowKind::toggle);
        for (int j = 0; j < maxChoiceButtons; ++j)
            row.choiceButtons[(size_t) j]->setVisible (j < buttons);
    }
}

void PanelAlgorithm::resized()
{
    const int w = getWidth();
    // Rows start below the panel title, and each one begins where the one above ends.
    int y = titleHeight;

    layoutComboRow (*typeLabel, *algorithmCombo, y, w);
    y += controlRowHeight;

    for (int i = 0; i < numShownParameters(); ++i)
    {
        auto* parameter = ownParameter (i);
        const auto kind = kindOf (parameter);
        auto& row = rows[(size_t) i];

        switch (kind)
        {
            case RowKind::toggle: layoutToggleRow (*row.label, *row.toggle, y, w); break;
            case RowKind::combo: layoutComboRow (*row.label, *row.combo, y, w); break;
            case RowKind::choiceButtons:
                layoutChoiceRow (*row.label, row.choiceButtons.data(),
                                 static_cast<juce::CustomAudioParameterChoice*> (parameter)->choices.size(), y, w);
                break;
            case RowKind::knob: layoutKnobRow (*row.label, *row.knob, y, w); break;
            case RowKind::none: break;
        }

        // For example, a knob row followed by a toggle row moves y by knobRowHeight and then by
        // controlRowHeight, while a none row moves it by 0.
        y += rowHeight (kind);
    }

    // Laid out also while hidden.
    if (settings.location != nullptr)
    {
        layoutChoiceRow (*locationLabel, locationButtons.getRawDataPointer(), locationButtons.size(), y, w);
        y += controlRowHeight;
    }

    if (settings.delayLineRows)
    {
        layoutComboRow (*delayTypeLabel, *delayTypeCombo, y, w);
        y += controlRowHeight;
        layoutKnobRow (*slewLabel, *slewKnob, y, w);
    }
}

// Compares each widget with the own parameter to find changes made elsewhere. A none row never
// differs.
bool PanelAlgorithm::rowDiffers (int i) const
{
    auto* parameter = ownParameter (i);
    const auto& row = rows[(size_t) i];

    switch (kindOf (parameter))
    {
        case RowKind::toggle:
            return static_cast<juce::CustomAudioParameterBool*> (parameter)->value.load()
                != row.toggle->getToggleState();
        case RowKind::combo: return differs (*row.combo, *static_cast<juce::CustomAudioParameterChoice*> (parameter));
        case RowKind::choiceButtons:
        {
            auto* choice = static_cast<juce::CustomAudioParameterChoice*> (parameter);
            for (int j = 0; j < choice->choices.size(); ++j)
                if (row.choiceButtons[(size_t) j]->getToggleState() != (j == choice->index.load()))
                    return true;
            return false;
        }
        case RowKind::knob: return differs (*row.knob, *parameter);
        case RowKind::none: break;
    }
    return false;
}

// Order matters: the rows are set up for the new algorithm before they are filled, and filled
// before layout and visibility, because both of those read each row's new kind.
void PanelAlgorithm::rebuildRows()
{
    setUpSlotControls();
    updateFromParameter (settings.algorithm->paramID);
    for (auto* generic : settings.generics)
        updateFromParameter (generic->paramID);
    resized();
    updateVisibility();
}

// Polls the parameters against the widgets and marks any paramID whose widget has fallen out of
// step.
void PanelAlgorithm::timerCallback()
{
    auto& p = processor;

    if (settings.delayLineRows)
    {
        if (differs (*delayTypeCombo, *p.paramDlyType))
        {
            mark (p.paramDlyType->paramID);
            updateVisibility();
        }
        reconcileKnobs();
    }

    // Also when the combo already agrees: the algorithm may have been switched on another thread
    // between reading the slot and reading the choice.
    if (differs (*algorithmCombo, *settings.algorithm) || settings.slot->getIndex() != shownIndex)
    {
        // An algorithm change made elsewhere also counts as a modification of the preset.
        p.presetModified = true;
        rebuildRows();
    }

    for (int i = 0; i < numRows; ++i)
        if (rowDiffers (i))
            mark (settings.generics[i]->paramID);

    if (settings.location != nullptr)
        for (int j = 0; j < locationButtons.size(); ++j)
            if (locationButtons[j]->getToggleState() != (j == settings.location->index.load()))
                mark (settings.location->paramID);
}

// The generic parameter is always written. The own parameter is written only when it still has the
// kind that produced the value, so a widget left from the previous algorithm never writes a value
// meant for a different control into the new one.
void PanelAlgorithm::setRow (int i, RowKind kind, float normalisedValue)
{
    settings.generics[i]->setValueNotifyingHost (normalisedValue);

    auto* parameter = ownParameter (i);
    if (kindOf (parameter) == kind)
        parameter->setValue (normalisedValue);
}

void PanelAlgorithm::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == algorithmCombo)
    {
        // Its callback requests the algorithm and loads its values into the generic parameters
        // before this returns.
        chooseText (*settings.algorithm, algorithmCombo->getText());
        rebuildRows();
        return;
    }

    // When there are no delay-line rows, delayTypeCombo is null. This test keeps a null combo from
    // matching it.
    if (combo != nullptr && combo == delayTypeCombo)
    {
        chooseText (*processor.paramDlyType, delayTypeCombo->getText());
        updateVisibility();
        return;
    }

    for (int i = 0; i < numRows; ++i)
    {
        if (combo != rows[(size_t) i].combo)
            continue;

        // A row the host's change of algorithm has left behind changes nothing.
        if (auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (ownParameter (i));
            choice != nullptr && kindOf (choice) == RowKind::combo)
            setRow (i, RowKind::combo, choice->getValueForText (combo->getText()));
        return;
    }
}

void PanelAlgorithm::buttonClicked (juce::Button* button)
{
    // Location buttons are exclusive: every button's state is set here, and then the parameter is
    // chosen by the clicked button's text.
    if (const int k = locationButtons.indexOf (button); k >= 0)
    {
        for (int j = 0; j < locationButtons.size(); ++j)
            locationButtons[j]->setToggleState (j == k, juce::dontSendNotification);
        chooseText (*settings.location, button->getButtonText());
        return;
    }

    for (int i = 0; i < numRows; ++i)
    {
        auto& row = rows[(size_t) i];
        auto* parameter = ownParameter (i);

        if (button == row.toggle)
        {
            if (kindOf (parameter) == RowKind::toggle)
            {
                // The new value is the inverse of the state currently shown: a toggle showing on
                // writes 0. Refreshing afterwards updates both its state and its text.
                setRow (i, RowKind::toggle, row.toggle->getToggleState() ? 0.0f : 1.0f);
                updateFromParameter (settings.generics[i]->paramID);
            }
            return;
        }

        const auto j = std::find (row.choiceButtons.begin(), row.choiceButtons.end(), button);
        if (j == row.choiceButtons.end())
            continue;

        // A hidden button past the current choice count, or a row whose kind has changed, writes
        // nothing.
        if (kindOf (parameter) == RowKind::choiceButtons
            && (int) (j - row.choiceButtons.begin())
                < static_cast<juce::CustomAudioParameterChoice*> (parameter)->choices.size())
        {
            setRow (i, RowKind::choiceButtons, parameter->getValueForText (button->getButtonText()));
            updateFromParameter (settings.generics[i]->paramID);
        }
        return;
    }
}

void PanelAlgorithm::sliderValueChanged (juce::Slider* slider)
{
    for (int i = 0; i < numRows; ++i)
    {
        if (slider != rows[(size_t) i].knob)
            continue;

        const float v = (float) slider->getValue();
        setRow (i, RowKind::knob, v);

        // The value bubble is shown only while the own parameter is still a knob, because
        // showBubble formats the value with that parameter.
        if (auto* parameter = ownParameter (i); kindOf (parameter) == RowKind::knob)
            showBubble (*slider, *parameter, v);
        return;
    }

    // Sliders that are not row knobs, such as the slew knob, are handled by the base class.
    ParameterPanel::sliderValueChanged (slider);
}

void PanelAlgorithm::sliderDragStarted (juce::Slider* slider)
{
    for (int i = 0; i < numRows; ++i)
        if (slider == rows[(size_t) i].knob)
            return beginGesture (*settings.generics[i]);

    ParameterPanel::sliderDragStarted (slider);
}

void PanelAlgorithm::sliderDragEnded (juce::Slider* slider)
{
    for (int i = 0; i < numRows; ++i)
        if (slider == rows[(size_t) i].knob)
            return endGesture (*settings.generics[i]);

    ParameterPanel::sliderDragEnded (slider);
}

/*
 * Shows the delay controls, whose visibility depends on the sync type and the delay mode. Resized
 * lays out one column, or a left and a right column in dual-stereo mode. The timer polls the
 * parameters, marks any that changed elsewhere, and redoes visibility and layout when the mode or
 * sync type moves. It also refreshes the tempo text on every tick. The step buttons, tap tempo and
 * dragging on the tempo text all go through setTempo, which converts a whole BPM into the
 * parameter's normalised value.
 */
#include "editor/PanelDelay.h"

#include "parameters/ParameterText.h"

namespace
{
constexpr int modeComboWidth = 100;
constexpr int freezeButtonWidth = 30;
constexpr int syncTypeInset = 50; // the sync-type buttons share the width less this on each side
constexpr int stepButtonWidth = 20;
// With stepButtonWidth 20, "-" spans 50 to 70 and "+" spans 70 to 90 past the centred box, so the
// two buttons touch. Their connected edges make them look like one control.
constexpr int minusOffset = 50; // the "-" and "+" buttons, right of the tempo text's centre
constexpr int plusOffset = 70;
constexpr int tapWidth = 40;
constexpr int tapOffset = 60; // the "Tap" button, left of the tempo text's centre

// Each row's y is where the one above ends. For example, the feedback row starts one knob row
// below the delay row.
constexpr int modeRowY = ParameterPanel::titleHeight;
constexpr int delayRowY = modeRowY + ParameterPanel::controlRowHeight;
constexpr int feedbackRowY = delayRowY + ParameterPanel::knobRowHeight;
constexpr int freezeRowY = feedbackRowY + ParameterPanel::knobRowHeight;
constexpr int syncTypeRowY = freezeRowY + ParameterPanel::controlRowHeight;
constexpr int tempoRowY = syncTypeRowY + ParameterPanel::controlRowHeight;
constexpr int tempoTextY = tempoRowY + ParameterPanel::controlOffset;
} // namespace

PanelDelay::PanelDelay (BrevantAudioProcessor& p)
    : ParameterPanel (p, "Delay", true),
      dragStartBpm (p.paramDelayBPM->value.load()),
      tapClock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    modeLabel = makeLabel ("Mode");
    delayLabel = makeLabel ("Delay");
    delayLeftLabel = makeLabel ("Delay Left");
    delayRightLabel = makeLabel ("Delay Right");
    feedbackLabel = makeLabel ("Feedback");
    crossFeedbackLabel = makeLabel ("Cross Feedback");
    syncTypeLabel = makeLabel ("Sync. Type");
    tempoTitleLabel = makeLabel ("Tempo");
    tempoLabel = makeLabel ("120.0 BPM");
    freezeLabel = makeLabel ("Freeze / Looper");
    // Clicks and drags on the tempo text come to this panel.
    tempoLabel->addMouseListener (this, false);

    modeCombo = makeCombo (p.paramDelayMode->choices);

    delayLeftKnob = makeKnob ("Delay L", p.paramDelayL);
    delayRightKnob = makeKnob ("Delay R", p.paramDelayR);
    // A division knob turned within the band of one division stays where it was turned to.
    syncLeftKnob = makeKnob ("Delay Sync L", p.paramDelaySyncL, true, KnobComparison::text);
    syncRightKnob = makeKnob ("Delay Sync R", p.paramDelaySyncR, true, KnobComparison::text);
    feedbackKnob = makeKnob ("Feedback", p.paramFeedback);
    crossFeedbackKnob = makeKnob ("Cross Feedback", p.paramCFeedback);

    for (const auto& choice : p.paramDelayVT->choices)
        syncTypeButtons.add (makeButton (choice));
    // The sync-type buttons are built from the parameter's choice list, so button i stands for
    // choice index i.
    connectButtons (syncTypeButtons.getRawDataPointer(), syncTypeButtons.size());

    minusButton = makeButton ("-");
    minusButton->setConnectedEdges (juce::Button::ConnectedOnRight);
    plusButton = makeButton ("+");
    plusButton->setConnectedEdges (juce::Button::ConnectedOnLeft);
    tapButton = makeButton ("Tap");
    freezeButton = makeButton ({});
    // The freeze button flips its own state on a click, so buttonClicked reads the new state.
    freezeButton->setClickingTogglesState (true);

    updateFromParameter ({});
    updateVisibility();
}

void PanelDelay::updateFromParameter (const juce::String& paramID)
{
    auto& p = processor;

    if (matches (paramID, *p.paramDelayMode))
        selectChoice (*modeCombo, *p.paramDelayMode);

    refreshKnobs (paramID);

    if (matches (paramID, *p.paramDelayVT))
        for (int i = 0; i < syncTypeButtons.size(); ++i)
            syncTypeButtons[i]->setToggleState (i == syncType(), juce::dontSendNotification);

    if (matches (paramID, *p.paramDelayBPM))
    {
        // Host mode shows the host's tempo with one decimal. BPM mode shows the parameter's whole
        // number followed by ".0". Free mode leaves the text alone, since it is hidden there.
        if (syncType() == SyncType::host)
            tempoLabel->setText (juce::formatFixedDecimals (p.hostBpm.load(), 1) + " BPM", juce::dontSendNotification);
        else if (syncType() == SyncType::bpm)
            tempoLabel->setText (juce::String (p.paramDelayBPM->value.load()) + ".0 BPM", juce::dontSendNotification);
    }

    if (matches (paramID, *p.paramFreeze))
    {
        freezeButton->setToggleState (p.paramFreeze->value.load(), juce::dontSendNotification);
        freezeButton->setButtonText (p.paramFreeze->getText (p.paramFreeze->getValue(), textLength));
    }

    // Run after every update, because a change of mode or sync type changes which controls are
    // shown.
    updateVisibility();
}

void PanelDelay::updateVisibility()
{
    const int a = syncType();
    // For example, free sync in a non-dual mode shows only delayLeftKnob under the "Delay" label.
    // Dual sync mode shows both division knobs, the left and right labels, and cross feedback.
    const bool dual = delayMode() == DelayMode::dualStereo;
    const bool free = a == SyncType::free;

    delayLabel->setVisible (! dual);
    for (auto* c : { (juce::Component*) delayLeftLabel, (juce::Component*) delayRightLabel,
                     (juce::Component*) crossFeedbackLabel, (juce::Component*) crossFeedbackKnob })
        c->setVisible (dual);

    delayLeftKnob->setVisible (free);
    delayRightKnob->setVisible (free && dual);
    syncLeftKnob->setVisible (! free);
    syncRightKnob->setVisible (! free && dual);
    tempoTitleLabel->setVisible (! free);
    tempoLabel->setVisible (! free);

    // The step and tap buttons appear only in BPM mode. Host mode shows the tempo without them.
    for (auto* c : { plusButton, minusButton, tapButton })
        c->setVisible (a == SyncType::bpm);
}

void PanelDelay::resized()
{
    const int w = getWidth();

    modeLabel->setBounds (0, modeRowY, w, labelHeight);
    modeCombo->setBounds ((w - modeComboWidth) / 2, modeRowY + controlOffset, modeComboWidth, controlHeight);

    // In dual mode the width is split. An odd width goes to the right column: w = 301 gives 150
    // and 151. The free and sync knobs share bounds because only one of each pair is visible.
    if (delayMode() == DelayMode::dualStereo)
    {
        const int h = w / 2;
        delayLeftLabel->setBounds (0, delayRowY, h, labelHeight);
        delayLeftKnob->setBounds (knobBounds (0, h, delayRowY));
        syncLeftKnob->setBounds (knobBounds (0, h, delayRowY));
        delayRightLabel->setBounds (h, delayRowY, w - h, labelHeight);
        delayRightKnob->setBounds (knobBounds (h, w - h, delayRowY));
        syncRightKnob->setBounds (knobBounds (h, w - h, delayRowY));
        feedbackLabel->setBounds (0, feedbackRowY, h, labelHeight);
        feedbackKnob->setBounds (knobBounds (0, h, feedbackRowY));
        crossFeedbackLabel->setBounds (h, feedbackRowY, w - h, labelHeight);
        crossFeedbackKnob->setBounds (knobBounds (h, w - h, feedbackRowY));
    }
    else
    {
        delayLabel->setBounds (0, delayRowY, w, labelHeight);
        delayLeftKnob->setBounds (knobBounds (0, w, delayRowY));
        syncLeftKnob->setBounds (knobBounds (0, w, delayRowY));
        feedbackLabel->setBounds (0, feedbackRowY, w, labelHeight);
        feedbackKnob->setBounds (knobBounds (0, w, feedbackRowY));
    }

    freezeLabel->setBounds (0, freezeRowY, w, labelHeight);
    freezeButton->setBounds ((w - freezeButtonWidth) / 2, freezeRowY + controlOffset, freezeButtonWidth, controlHeight);

    syncTypeLabel->setBounds (0, syncTypeRowY, w, labelHeight);
    // The row width less both insets is divided into thirds. For example, w = 250 gives m = 50,
    // with buttons at x = 50, 100 and 150.
    const int m = (w - 2 * syncTypeInset) / 3;
    for (int i = 0; i < syncTypeButtons.size(); ++i)
        syncTypeButtons[i]->setBounds (syncTypeInset + i * m, syncTypeRowY + controlOffset, m, controlHeight);

    tempoTitleLabel->setBounds (0, tempoRowY, w, labelHeight);
    tempoLabel->setBounds (0, tempoTextY, w, labelHeight);
    const int centre = (w - stepButtonWidth) / 2;
    plusButton->setBounds (centre + plusOffset, tempoTextY, stepButtonWidth, controlHeight);
    minusButton->setBounds (centre + minusOffset, tempoTextY, stepButtonWidth, controlHeight);
    tapButton->setBounds ((w - tapWidth) / 2 - tapOffset, tempoTextY, tapWidth, controlHeight);
}

void PanelDelay::timerCallback()
{
    auto& p = processor;

    // A mode change coming from the host or a preset also gets the same visibility and layout
    // updates as a choice in the combo.
    if (differs (*modeCombo, *p.paramDelayMode))
    {
        mark (p.paramDelayMode->paramID);
        updateVisibility();
        // The one- or two-column form follows at once, as after a choice in the combo.
        resized();
    }

    reconcileKnobs();

    for (int i = 0; i < syncTypeButtons.size(); ++i)
    {
        if (syncTypeButtons[i]->getToggleState() != (i == syncType()))
        {
            mark (p.paramDelayVT->paramID);
            updateVisibility();
        }
    }

    // The tempo text follows DELAYBPM and, in "Host" mode, the host's tempo; that is no change of
    // the preset.
    updateFromParameter (p.paramDelayBPM->paramID);

    // The freeze parameter counts as on above 0.5.
    if ((p.paramFreeze->getValue() > 0.5f) != freezeButton->getToggleState())
        mark (p.paramFreeze->paramID);
}

void PanelDelay::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != modeCombo)
        return;

    chooseText (*processor.paramDelayMode, modeCombo->getText());
    updateVisibility();
    // The column layout depends on the mode, so the panel is laid out again.
    resized();
}

void PanelDelay::buttonClicked (juce::Button* button)
{
    auto& p = processor;

    if (const int i = syncTypeButtons.indexOf (button); i >= 0)
    {
        chooseText (*p.paramDelayVT, p.paramDelayVT->choices[i]);
        updateFromParameter (p.paramDelayVT->paramID);
        updateVisibility();
    }
    else if (button == minusButton)
    {
        // Steps by one BPM. setTempo keeps the result within the parameter's range.
        setTempo (p.paramDelayBPM->value.load() - 1);
    }
    else if (button == plusButton)
    {
        setTempo (p.paramDelayBPM->value.load() + 1);
    }
    else if (button == tapButton)
    {
        tap();
    }
    else if (button == freezeButton)
    {
        // The button has already toggled, so its state is the value wanted.
        p.paramFreeze->setValueNotifyingHost (freezeButton->getToggleState() ? 1.0f : 0.0f);
        updateFromParameter (p.paramFreeze->paramID);
    }
}

void PanelDelay::setTempo (int bpm)
{
    auto& parameter = *processor.paramDelayBPM;
    // The text conversion keeps the tempo inside the parameter's range.
    parameter.setValueNotifyingHost (parameter.getValueForText (juce::String (bpm)));
    updateFromParameter (parameter.paramID);
}

// A first tap, or one after a pause longer than slowestTapSeconds, only records the time. For
// example, taps 500 ms apart give dt = 0.5 and 60 / 0.5 = 120 BPM, while taps under 0.2 s apart
// set the parameter's maximum.
void PanelDelay::tap()
{
    const double now = tapClock();

    if (lastTapTime.has_value())
    {
        const double dt = (now - *lastTapTime) / 1000.0;

        if (dt < fastestTapSeconds)
            setTempo (processor.paramDelayBPM->maxValue);
        else if (dt <= slowestTapSeconds)
            setTempo (juce::roundToInt (60.0 / dt));
    }

    lastTapTime = now;
}

bool PanelDelay::isTempoDrag (const juce::MouseEvent& event) const
{
    // Dragging the tempo works only in BPM mode, where the text shows the plug-in's own tempo.
    return event.eventComponent == tempoLabel && syncType() == SyncType::bpm;
}

void PanelDelay::mouseDown (const juce::MouseEvent& event)
{
    if (! isTempoDrag (event))
        return;

    // The tempo at the start is kept so that each drag event is measured from it and never adds up
    // on earlier steps.
    dragStartBpm = processor.paramDelayBPM->value.load();
    // A drag of the tempo is one gesture for the host, as a drag of a knob.
    beginGesture (*processor.paramDelayBPM);
}

void PanelDelay::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == tempoLabel)
        endGesture (*processor.paramDelayBPM);
}

void PanelDelay::mouseDrag (const juce::MouseEvent& event)
{
    if (! isTempoDrag (event))
        return;

    // Screen y grows downwards, so dragging up gives a negative dy. For example, starting at 120
    // BPM and dragging up 20 pixels gives 120 + 0.5 × 20 = 130.
    const int dy = juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    setTempo (juce::roundToInt (dragStartBpm - bpmPerPixel * dy));
}

// The Delay panel: its faces by delay mode and sync type, the tempo by "-"/"+", tap and drag, the
// host's tempo in "Host" mode, freeze, and the repairs of its tick.

#include "editor/PanelDelay.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/ProcessorSetup.h"

namespace P = ParameterIndex;
using Face = std::vector<std::pair<juce::String, juce::Rectangle<int>>>;
using R = juce::Rectangle<int>;

namespace
{
constexpr int width = 196;

// Sets the delay mode and sync type before the panel is opened, so the panel is built in that face
// from the start instead of being repaired by a later tick.
std::unique_ptr<PanelDelay> openDelay (BrevantAudioProcessor& processor, int mode, int syncType)
{
    setChoice (processor.paramDelayMode, mode);
    setChoice (processor.paramDelayVT, syncType);
    return openPanel<PanelDelay> (processor, width);
}

// Finds the tempo readout as the one label whose text ends in " BPM". With none it records a
// non-fatal failure and returns null, so the test goes on and its later checks report too.
juce::Label* tempoText (PanelDelay& panel)
{
    for (auto* label : childrenOf<juce::Label> (panel))
        if (label->getText().endsWith (" BPM"))
            return label;
    ADD_FAILURE() << "no tempo text";
    return nullptr;
}

// Reads the tempo parameter's stored value, the plain BPM number, not the normalised 0..1 value
// the host sees.
int bpm (BrevantAudioProcessor& processor)
{
    return processor.paramDelayBPM->value.load();
}

// Converts a BPM number into the normalised range and writes it on the host-notifying path, so a
// HostView made before the call counts it as a change.
void setBpm (BrevantAudioProcessor& processor, int value)
{
    processor.paramDelayBPM->setValueNotifyingHost (processor.paramDelayBPM->convertTo0to1 (value));
}
} // namespace

// Each case opens a fresh processor and panel, so one face's settings cannot leak into the next.
TEST (PanelDelay, FacesByModeAndSyncType)
{
    // Visible children in the order they were made, with their texts and bounds.
    const Face singleFree = {
        { "label Mode", R (0, 40, 196, 20) },
        { "label Delay", R (0, 90, 196, 20) },
        { "label Feedback", R (0, 155, 196, 20) },
        { "label Sync. Type", R (0, 270, 196, 20) },
        { "label Freeze / Looper", R (0, 220, 196, 20) },
        { "combo Single", R (48, 65, 100, 20) },
        { "knob Delay L", R (78, 112, 40, 40) },
        { "knob Feedback", R (78, 177, 40, 40) },
        { "button Free", R (50, 295, 32, 20) },
        { "button BPM", R (82, 295, 32, 20) },
        { "button Host", R (114, 295, 32, 20) },
        { "button OFF", R (83, 245, 30, 20) },
    };
    // Dual/Stereo splits the delay and feedback rows into two 98-px columns, and BPM adds the
    // tempo label, readout, "-", "+" and Tap. A 40-px knob is centred in each column: (98 - 40) /
    // 2 = 29 on the left and 98 + 29 = 127 on the right, against (196 - 40) / 2 = 78 in the single
    // column.
    const Face dualBpm = {
        { "label Mode", R (0, 40, 196, 20) },
        { "label Delay Left", R (0, 90, 98, 20) },
        { "label Delay Right", R (98, 90, 98, 20) },
        { "label Feedback", R (0, 155, 98, 20) },
        { "label Cross Feedback", R (98, 155, 98, 20) },
        { "label Sync. Type", R (0, 270, 196, 20) },
        { "label Tempo", R (0, 320, 196, 20) },
        { "label 120.0 BPM", R (0, 345, 196, 20) },
        { "label Freeze / Looper", R (0, 220, 196, 20) },
        { "combo Dual/Stereo", R (48, 65, 100, 20) },
        { "knob Delay Sync L", R (29, 112, 40, 40) },
        { "knob Delay Sync R", R (127, 112, 40, 40) },
        { "knob Feedback", R (29, 177, 40, 40) },
        { "knob Cross Feedback", R (127, 177, 40, 40) },
        { "button Free", R (50, 295, 32, 20) },
        { "button BPM", R (82, 295, 32, 20) },
        { "button Host", R (114, 295, 32, 20) },
        { "button -", R (138, 345, 20, 20) },
        { "button +", R (158, 345, 20, 20) },
        { "button Tap", R (18, 345, 40, 20) },
        { "button OFF", R (83, 245, 30, 20) },
    };
    // Host sync shows the tempo readout but none of "-", "+" or Tap, since the tempo comes from
    // the host. Ping Pong keeps the single column with only the left sync knob.
    const Face pingPongHost = {
        { "label Mode", R (0, 40, 196, 20) },
        { "label Delay", R (0, 90, 196, 20) },
        { "label Feedback", R (0, 155, 196, 20) },
        { "label Sync. Type", R (0, 270, 196, 20) },
        { "label Tempo", R (0, 320, 196, 20) },
        { "label 120.0 BPM", R (0, 345, 196, 20) },
        { "label Freeze / Looper", R (0, 220, 196, 20) },
        { "combo Ping Pong", R (48, 65, 100, 20) },
        { "knob Delay Sync L", R (78, 112, 40, 40) },
        { "knob Feedback", R (78, 177, 40, 40) },
        { "button Free", R (50, 295, 32, 20) },
        { "button BPM", R (82, 295, 32, 20) },
        { "button Host", R (114, 295, 32, 20) },
        { "button OFF", R (83, 245, 30, 20) },
    };

    // Each case holds the mode, the sync type, the expected face, and the text of the one sync
    // button expected on. That text also serves as the trace label.
    const std::tuple<int, int, const Face*, const char*> cases[] = {
        { DelayMode::single, SyncType::free, &singleFree, "Free" },
        { DelayMode::dualStereo, SyncType::bpm, &dualBpm, "BPM" },
        { DelayMode::pingPong, SyncType::host, &pingPongHost, "Host" },
    };
    for (auto [mode, syncType, face, activeButton] : cases)
    {
        SCOPED_TRACE (activeButton);
        auto processor = makeProcessor();
        auto panel = openDelay (*processor, mode, syncType);

        // visibleFace lists only visible children, so controls that exist but are hidden in this
        // face, such as Delay R in Single mode, must not appear.
        EXPECT_EQ (visibleFace (*panel), *face);
        // The combo's item order is fixed whatever mode the panel opened in.
        EXPECT_EQ (itemTexts (*childrenOf<juce::ComboBox> (*panel)[0]),
                   juce::StringArray ("Single", "Ping Pong", "Dual/Stereo"));
        // Exactly one of the three sync buttons is toggled on: the one named by the case.
        for (auto* text : { "Free", "BPM", "Host" })
            EXPECT_EQ (buttonWithText (*panel, text)->getToggleState(), juce::String (text) == activeButton) << text;
    }
}

TEST (PanelDelay, ChoosingDualStereoSplitsTheRowsAtOnce)
{
    auto processor = makeProcessor();
    auto panel = openDelay (*processor, DelayMode::single, SyncType::free);
    auto& combo = *childrenOf<juce::ComboBox> (*panel)[0];
    // Delay R exists even in Single mode, only hidden, so both pointers stay valid across the mode
    // changes below.
    auto* left = knobNamed (*panel, "Delay L");
    auto* right = knobNamed (*panel, "Delay R");

    // The combo writes the mode parameter and relays the panel out at once, without waiting for a
    // tick.
    choose (combo, "Dual/Stereo");
    EXPECT_EQ (processor->paramDelayMode->index.load(), DelayMode::dualStereo);
    EXPECT_TRUE (right->isVisible());
    EXPECT_EQ (left->getBounds(), R (29, 112, 40, 40));
    EXPECT_EQ (right->getBounds(), R (127, 112, 40, 40));

    // Back to Single: the right knob hides and the left one returns to the centred x of 78.
    choose (combo, "Single");
    EXPECT_FALSE (right->isVisible());
    EXPECT_EQ (left->getBounds(), R (78, 112, 40, 40));

    // The host's change comes with the next tick, in the two-column form at once.
    processor->paramDelayMode->setValue (processor->paramDelayMode->convertTo0to1 (DelayMode::dualStereo));
    // Cleared after the host's write, so the check below shows that the tick itself marks the
    // preset when it repairs the combo and layout.
    processor->presetModified = false;
    panel->timerCallback();
    EXPECT_EQ (combo.getText(), "Dual/Stereo");
    EXPECT_TRUE (right->isVisible());
    EXPECT_EQ (left->getBounds(), R (29, 112, 40, 40));
    EXPECT_TRUE (processor->presetModified.load());
}

TEST (PanelDelay, SyncTypeButtonsSetTheTypeAndTheFace)
{
    auto processor = makeProcessor();
    auto panel = openDelay (*processor, DelayMode::single, SyncType::free);
    // Made after the panel opens, so only the clicks below are counted.
    HostView host (*processor);

    click (*buttonWithText (*panel, "BPM"));
    EXPECT_EQ (processor->paramDelayVT->index.load(), SyncType::bpm);
    EXPECT_TRUE (buttonWithText (*panel, "BPM")->getToggleState());
    EXPECT_FALSE (buttonWithText (*panel, "Free")->getToggleState());
    EXPECT_TRUE (buttonWithText (*panel, "Tap")->isVisible());
    EXPECT_TRUE (knobNamed (*panel, "Delay Sync L")->isVisible());
    EXPECT_FALSE (knobNamed (*panel, "Delay L")->isVisible());

    click (*buttonWithText (*panel, "BPM")); // the active one again: the same value once more
    EXPECT_EQ (processor->paramDelayVT->index.load(), SyncType::bpm);
    // Two changes: clicking the already-active button sends its value again instead of skipping
    // it. The empty gesture list shows that these buttons send without begin/end gestures.
    EXPECT_EQ (host.changes[P::delayVT], 2);
    EXPECT_TRUE (host.gestures.empty());
}

TEST (PanelDelay, TapTempo)
{
    struct Case
    {
        std::vector<double> tapsMs;
        int expected; // DELAYBPM after the last tap, from 100
    };
    // A counted interval becomes round(60000 / ms), clamped to 20..300, and only intervals up to
    // 3000 ms count. In the last case the final interval is 12250 - 11500 = 750 ms, and 60 / 0.75
    // = 80.
    const Case cases[] = {
        { { 10000 }, 100 },                     // the first tap only starts the timing
        { { 10000, 10500 }, 120 },              // 60 / 0.5
        { { 10000, 10201 }, 299 },              // 60 / 0.201 = 298.51
        { { 10000, 10200 }, 300 },              // the fastest tap that counts
        { { 10000, 10150 }, 300 },              // quicker still: the top of the range
        { { 10000, 13000 }, 20 },               // 60 / 3, the slowest tap that counts
        { { 10000, 13001 }, 100 },              // too slow: ignored
        { { 10000, 13001, 13501 }, 120 },       // ... but it starts the timing again
        { { 10000, 10500, 11500, 12250 }, 80 }, // each tap from the one interval before it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tapsMs.back());
        auto processor = makeProcessor();
        // Starting at 100 sets an ignored or lone tap apart from the default 120 used elsewhere.
        setBpm (*processor, 100);
        auto panel = openDelay (*processor, DelayMode::single, SyncType::bpm);
        double now = 0.0;
        // The panel reads tap times from this clock. Because now is captured by reference, setting
        // it before each click places every tap at an exact millisecond value.
        panel->setTapClock ([&now] { return now; });

        for (double t : c.tapsMs)
        {
            now = t;
            click (*buttonWithText (*panel, "Tap"));
        }
        EXPECT_EQ (bpm (*processor), c.expected);
        // The readout always shows the whole-number tempo with one decimal.
        EXPECT_EQ (tempoText (*panel)->getText(), juce::String (c.expected) + ".0 BPM");
    }
}

TEST (PanelDelay, StepButtonsStayInsideTheRange)
{
    // Each step moves the tempo by 1 BPM, and steps past 300 or below 20 stay at the limit.
    const std::tuple<int, const char*, int> cases[] = {
        { 120, "+", 121 },
        { 120, "-", 119 },
        { 300, "+", 300 },
        { 20, "-", 20 },
    };
    for (auto [from, text, expected] : cases)
    {
        auto processor = makeProcessor();
        // Set before opening, so the panel starts from this tempo.
        setBpm (*processor, from);
        auto panel = openDelay (*processor, DelayMode::single, SyncType::bpm);
        click (*buttonWithText (*panel, text));
        EXPECT_EQ (bpm (*processor), expected) << from << text;
    }
}

TEST (PanelDelay, DraggingTheTempoText)
{
    // dy in pixels, down positive; 1 BPM per 2 px, halves to the even neighbour.
    const std::pair<float, int> cases[] = {
        { -10.0f, 125 }, { 1.0f, 120 }, { 3.0f, 118 }, { -3.0f, 122 }, { -1000.0f, 300 }, { 1000.0f, 20 },
    };
    for (auto [dy, expected] : cases)
    {
        SCOPED_TRACE (dy);
        auto processor = makeProcessor();
        auto panel = openDelay (*processor, DelayMode::single, SyncType::bpm);
        HostView host (*processor);
        auto& text = *tempoText (*panel);
        // The press point in the tempo text's own coordinates. Every event below carries it as the
        // mouse-down position.
        const juce::Point<float> down (50.0f, 10.0f);

        // Events go to the panel with the text as their component, so the panel's own mouse
        // handlers turn the drag into a tempo.
        panel->mouseDown (mouseAt (text, down, down));
        // A halfway drag comes first. The expectation depends only on the final dy, so the
        // intermediate step must not add to the result. For example, -10 px is +5 BPM, giving 125,
        // and 3 px is 1.5 BPM rounded to the even 2, giving 118.
        panel->mouseDrag (mouseAt (text, down.translated (0.0f, dy * 0.5f), down));
        panel->mouseDrag (mouseAt (text, down.translated (0.0f, dy), down));
        panel->mouseUp (mouseAt (text, down.translated (0.0f, dy), down, {}));

        EXPECT_EQ (bpm (*processor), expected);
        EXPECT_EQ (text.getText(), juce::String (expected) + ".0 BPM");
        // The whole drag is one gesture: a begin for DELAYBPM and an end, which HostView records
        // as -1 minus the index.
        EXPECT_EQ (host.gestures, (std::vector<int> { P::delayBPM, -1 - P::delayBPM }));
    }
}

TEST (PanelDelay, TheTempoTextIsNoHandleOutsideBpmMode)
{
    for (int syncType : { SyncType::free, SyncType::host })
    {
        auto processor = makeProcessor();
        auto panel = openDelay (*processor, DelayMode::single, syncType);
        HostView host (*processor);
        auto& text = *tempoText (*panel);
        const juce::Point<float> down (50.0f, 10.0f);

        panel->mouseDown (mouseAt (text, down, down));
        panel->mouseDrag (mouseAt (text, down.translated (0.0f, -40.0f), down));
        panel->mouseUp (mouseAt (text, down.translated (0.0f, -40.0f), down, {}));

        // The tempo stays at its default of 120, and the host hears neither a change nor a
        // gesture.
        EXPECT_EQ (bpm (*processor), 120);
        EXPECT_EQ (host.totalChanges(), 0);
        EXPECT_TRUE (host.gestures.empty());
    }
}

TEST (PanelDelay, TempoTextByMode)
{
    auto processor = makeProcessor();
    auto panel = openDelay (*processor, DelayMode::single, SyncType::host);
    auto& text = *tempoText (*panel);
    HostView host (*processor);

    // The host tempo is rounded to one decimal for display, so 99.96 shows as 100.0.
    const std::pair<double, const char*> hostTempi[] = { { 128.5, "128.5 BPM" },
                                                         { 120.0, "120.0 BPM" },
                                                         { 99.96, "100.0 BPM" } };
    for (auto [tempo, shown] : hostTempi)
    {
        // Written straight into the processor, with nothing sent. The panel picks it up only on
        // its tick.
        processor->hostBpm = tempo;
        panel->timerCallback();
        EXPECT_EQ (text.getText(), shown);
    }

    // BPM mode shows DELAYBPM; Free mode leaves the text as it was.
    setBpm (*processor, 87);
    setChoice (processor->paramDelayVT, SyncType::bpm);
    panel->timerCallback();
    EXPECT_EQ (text.getText(), "87.0 BPM");
    // In Free mode the tempo text is hidden and the tick stops rewriting it, so it keeps the
    // BPM-mode value.
    setChoice (processor->paramDelayVT, SyncType::free);
    setBpm (*processor, 140);
    panel->timerCallback();
    EXPECT_EQ (text.getText(), "87.0 BPM");
    EXPECT_FALSE (text.isVisible());

    EXPECT_EQ (host.changes[P::delayBPM], 2); // the test's own two, none from the panel
}

TEST (PanelDelay, FreezeFollowsTheHostAndTheButton)
{
    auto processor = makeProcessor();
    auto panel = openDelay (*processor, DelayMode::single, SyncType::free);
    auto* button = buttonWithText (*panel, "OFF");
    ASSERT_NE (button, nullptr);
    EXPECT_FALSE (button->getToggleState());

    // Written without notification, as host automation arrives. Clearing the flag next lets the
    // check below show that the tick marks the preset when it syncs the button.
    processor->paramFreeze->setValue (1.0f);
    processor->presetModified = false;
    panel->timerCallback();
    EXPECT_TRUE (button->getToggleState());
    // The button's text follows its state as well as its toggle.
    EXPECT_EQ (button->getButtonText(), "ON");
    EXPECT_TRUE (processor->presetModified.load());

    // Made after the tick, so only the click is counted below.
    HostView host (*processor);
    click (*button);
    EXPECT_FALSE (processor->paramFreeze->value.load());
    EXPECT_EQ (button->getButtonText(), "OFF");
    EXPECT_EQ (host.changes[P::freeze], 1);
}

TEST (PanelDelay, DivisionKnobIsRepairedOnlyWhenItShowsAnotherDivision)
{
    auto processor = makeProcessor();
    auto panel = openDelay (*processor, DelayMode::single, SyncType::bpm);
    auto* knob = knobNamed (*panel, "Delay Sync L");
    auto& division = *processor->paramDelaySyncL;
    // The knob's value as the panel set it from the parameter, which the test treats as the middle
    // of the current choice's band. A band is 1 / number of choices wide.
    const double centre = division.getValue();
    const double band = 1.0 / division.choices.size();

    // Moved without notification, so only the knob changes. An offset of 0.3 band stays inside the
    // current choice, so the tick leaves it alone and marks nothing.
    knob->setValue (centre + 0.3 * band, juce::dontSendNotification);
    processor->presetModified = false;
    panel->timerCallback();
    EXPECT_EQ (knob->getValue(), centre + 0.3 * band);
    EXPECT_FALSE (processor->presetModified.load());

    // At 0.7 band the knob reads as the next choice, so the tick snaps it back to the centre and
    // marks the preset.
    knob->setValue (centre + 0.7 * band, juce::dontSendNotification);
    panel->timerCallback();
    EXPECT_EQ (knob->getValue(), centre);
    EXPECT_TRUE (processor->presetModified.load());
}

TEST (PanelDelay, KnobsSetTheirParameters)
{
    auto processor = makeProcessor();
    // Dual/Stereo with BPM, so all four knobs in the list are visible.
    auto panel = openDelay (*processor, DelayMode::dualStereo, SyncType::bpm);
    HostView host (*processor);

    const std::pair<const char*, int> knobs[] = { { "Delay Sync L", P::delaySyncL },
                                                  { "Delay Sync R", P::delaySyncR },
                                                  { "Feedback", P::feedback },
                                                  { "Cross Feedback", P::cFeedback } };
    for (auto [name, index] : knobs)
    {
        SCOPED_TRACE (name);
        auto* knob = knobNamed (*panel, name);
        dragKnob (*knob, -25.0f);
        auto& parameter = *processor->getParameters()[index];
        EXPECT_EQ (host.begins[index], 1);
        EXPECT_EQ (host.ends[index], 1);
        // After each drag, the bubble shows the parameter's own text for the knob's current value.
        EXPECT_EQ (panel->getValueBubble().getText(), ParameterPanel::bubbleText (parameter, (float) knob->getValue()));
    }
    // -25 px is a tenth of the drag travel, so an exact 0.1 here means Feedback opened at 0.
    EXPECT_EQ (processor->paramFeedback->getValue(), 0.1f);
}

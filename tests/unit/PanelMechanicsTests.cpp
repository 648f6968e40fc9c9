// What every parameter panel does: knobs turned, double-clicked and wheeled as the host hears it,
// the value bubble, the tick that repairs controls, painting, and closing cleanly. The General and
// Modulation panels, which are nothing but these mechanics over five knobs each, are tested here.

#include "editor/CustomLookAndFeel.h"
#include "editor/PanelAlgorithm.h"
#include "editor/PanelDelay.h"
#include "editor/PanelEffects.h"
#include "editor/PanelFilters.h"
#include "editor/PanelGeneral.h"
#include "editor/PanelModeling.h"
#include "editor/PanelModulation.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/ProcessorSetup.h"

#include <functional>
#include <limits>

namespace P = ParameterIndex;

namespace
{
// Panel widths the layouts are built for. The expected knob x values and painted rule ends are
// derived from them.
constexpr int generalWidth = 96;
constexpr int columnWidth = 116;
constexpr int delayWidth = 196;

// One labelled knob row of a five-row column panel, used to check layout and double-click values.
struct KnobRow
{
    const char* label;
    const char* knob;
    int parameterIndex;
    // Top of the row's label. The knob's top is 22 px lower.
    int y;
    float hostDefault; // normalised; NaN: as the parameter says (the table and the text disagree)
};

// Rows top to bottom; the knob sits 22 px below its row's top, centred.
const KnobRow generalRows[] = {
    { "Input", "Input", P::input, 40, std::numeric_limits<float>::quiet_NaN() },
    { "Output", "Output", P::output, 105, std::numeric_limits<float>::quiet_NaN() },
    { "Mix", "Mix", P::mix, 170, 0.5f }, // 50 %
    { "Attack", "Attack", P::attack, 235, 0.0f },
    { "Spring", "Reverb", P::reverb, 300, 0.0f },
};

// In the filter rows the knob names differ from the label texts, so labels and knobs are looked up
// separately.
const KnobRow modulationRows[] = {
    { "Amount", "Amount", P::modAmount, 40, 0.0f },
    { "Rate", "Rate", P::modRate, 105, 0.5f }, // 1 Hz of 0.05..20 Hz, logarithmic
    { "Filter Amount", "FAmount", P::modFiltAmount, 170, 0.0f },
    { "Filter Rate", "FRate", P::modFiltRate, 235, 0.5f },
    { "Filter EF", "FEF", P::modEnvAmount, 300, 0.5f }, // 0 % of -100..100
};

// Indexes the processor's parameter list with ParameterIndex values, so that list's order must
// match those constants.
juce::AudioProcessorParameter& parameterAt (BrevantAudioProcessor& processor, int index)
{
    return *processor.getParameters()[index];
}

using PanelMaker = std::function<std::unique_ptr<ParameterPanel> (BrevantAudioProcessor&)>;

// Opens each panel at the width its layout expects. Tests that loop over all panels use this
// table.
const std::pair<const char*, PanelMaker> allPanels[] = {
    { "General", [] (auto& p) { return openPanel<PanelGeneral> (p, generalWidth); } },
    { "Delay", [] (auto& p) { return openPanel<PanelDelay> (p, delayWidth); } },
    { "Filters", [] (auto& p) { return openPanel<PanelFilters> (p, columnWidth); } },
    { "Modeling", [] (auto& p) { return openPanel<PanelModeling> (p, columnWidth); } },
    { "Modulation", [] (auto& p) { return openPanel<PanelModulation> (p, columnWidth); } },
    { "Effects", [] (auto& p) { return openPanel<PanelEffects> (p, columnWidth); } },
};
} // namespace

TEST (PanelKnobColumns, RowsKnobsAndDoubleClickValues)
{
    auto processor = makeProcessor();
    auto general = openPanel<PanelGeneral> (*processor, generalWidth);
    auto modulation = openPanel<PanelModulation> (*processor, columnWidth);

    // The knob's x centres a 40-px knob: (96 - 40) / 2 = 28 in General and (116 - 40) / 2 = 38 in
    // Modulation.
    for (auto [panel, rows, knobX] : { std::tuple { (juce::Component*) general.get(), generalRows, 28 },
                                       std::tuple { (juce::Component*) modulation.get(), modulationRows, 38 } })
    {
        // Exactly five labels and five sliders, so no stray control is counted.
        EXPECT_EQ (childrenOf<juce::Label> (*panel).size(), 5u);
        EXPECT_EQ (childrenOf<juce::Slider> (*panel).size(), 5u);

        for (int r = 0; r < 5; ++r)
        {
            const auto& row = rows[r];
            SCOPED_TRACE (row.label);
            auto* label = labelWithText (*panel, row.label);
            auto* knob = knobNamed (*panel, row.knob);
            ASSERT_TRUE (label != nullptr && knob != nullptr);

            // Each label spans the panel's full width, 20 px tall, at its row's y.
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (0, row.y, panel->getWidth(), 20));
            EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
            EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (knobX, row.y + 22, 40, 40));
            EXPECT_TRUE (label->isVisible() && knob->isVisible());

            // Knobs work on the normalised 0..1 value with no step, which is what is passed to and
            // from the parameter.
            EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
            EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
            EXPECT_EQ (knob->getMinimum(), 0.0);
            EXPECT_EQ (knob->getMaximum(), 1.0);
            EXPECT_EQ (knob->getInterval(), 0.0);
            EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
            auto& parameter =
                dynamic_cast<juce::CustomAudioParameterGeneral&> (parameterAt (*processor, row.parameterIndex));
            // Double-click returns the parameter's host default. Rows with NaN skip the extra
            // check against a fixed number.
            EXPECT_EQ (knob->getDoubleClickReturnValue(), (double) parameter.getHostDefaultValue());
            if (! std::isnan (row.hostDefault))
            {
                EXPECT_NEAR (knob->getDoubleClickReturnValue(), row.hostDefault, 1e-6);
            }
            // Each knob opens at its parameter's current normalised value.
            EXPECT_EQ (knob->getValue(), (double) parameterAt (*processor, row.parameterIndex).getValue());
        }
    }
}

TEST (PanelMechanics, DragIsOneGestureWithEveryChangeSentAndShownInTheBubble)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    HostView host (*processor);
    auto* knob = knobNamed (*panel, "Input");

    dragKnob (*knob, -25.0f); // a tenth of the framework's 250-px travel, upwards

    // A drag is exactly one begin/end pair with one change in between, and no other parameter is
    // touched.
    EXPECT_EQ (host.gestures, (std::vector<int> { P::input, -1 - P::input }));
    EXPECT_EQ (host.changes[P::input], 1);
    EXPECT_EQ (host.totalChanges(), 1);
    EXPECT_NEAR (knob->getValue(), 0.1, 1e-9);
    EXPECT_EQ (processor->paramInput->getValue(), (float) knob->getValue());
    // The bubble shows the parameter's text for the new value, here at 0.1.
    EXPECT_EQ (panel->getValueBubble().getText(), "4.00 dB");
    EXPECT_EQ (panel->getValueBubble().isVisible(), panel->getValueBubble().isOnDesktop()); // not without a display
}

TEST (PanelMechanics, BubbleTextIsTheParametersTextAndUnit)
{
    auto processor = makeProcessor();
    // dB and % values show two decimals, Hz values three, each followed by the unit.
    const std::tuple<int, float, const char*> cases[] = {
        { P::input, 0.5f, "20.00 dB" },
        { P::mix, 0.5f, "50.00 %" },
        { P::modRate, 0.5f, "1.000 Hz" },
    };
    for (auto [index, v, text] : cases)
        EXPECT_EQ (ParameterPanel::bubbleText (parameterAt (*processor, index), v), text);
}

TEST (PanelMechanics, DoubleClickGoesToTheHostDefaultInOneGesture)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    HostView host (*processor);
    // Mix is moved to 0.9, then a tick brings the knob there, so the double-click has a value to
    // return from.
    processor->paramMix->setValue (0.9f);
    panel->timerCallback();
    auto* knob = knobNamed (*panel, "Mix");
    const juce::Point<float> at (20.0f, 20.0f);

    knob->mouseDoubleClick (mouseAt (*knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));

    EXPECT_EQ (host.gestures, (std::vector<int> { P::mix, -1 - P::mix }));
    EXPECT_EQ (host.changes[P::mix], 1);
    // Back to 0.5, the host default the Mix row lists.
    EXPECT_EQ (processor->paramMix->getValue(), 0.5f);
    EXPECT_EQ (panel->getValueBubble().getText(), "50.00 %");

    // The clicks around it are gestures of their own, never nested.
    host.gestures.clear();
    // A press and release with one click, then with two, then the double-click itself. These give
    // three begin/end pairs, six entries alternating begin and end.
    for (int clicks : { 1, 2 })
    {
        knob->mouseDown (mouseAt (*knob, at, at, juce::ModifierKeys::leftButtonModifier, clicks));
        knob->mouseUp (mouseAt (*knob, at, at, {}, clicks));
    }
    knob->mouseDoubleClick (mouseAt (*knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (host.gestures.size(), 6u);
    for (size_t i = 0; i < host.gestures.size(); ++i)
        EXPECT_EQ (host.gestures[i], i % 2 == 0 ? P::mix : -1 - P::mix) << i;
}

TEST (PanelMechanics, AltClickDoesNotReset)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    processor->paramMix->setValue (0.9f);
    panel->timerCallback();
    auto* knob = knobNamed (*panel, "Mix");
    const juce::Point<float> at (20.0f, 20.0f);

    // Alt held with the left button. The value staying at 0.9 below shows no Alt-click reset is in
    // effect on the knob.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    knob->mouseDown (mouseAt (*knob, at, at, alt));
    knob->mouseUp (mouseAt (*knob, at, at, juce::ModifierKeys::altModifier));

    EXPECT_NEAR (knob->getValue(), 0.9, 1e-6);
    EXPECT_NEAR (processor->paramMix->getValue(), 0.9f, 1e-6f);
}

TEST (PanelMechanics, EachWheelStepIsOneGesture)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelModulation> (*processor, columnWidth);
    HostView host (*processor);
    auto* knob = knobNamed (*panel, "Amount");
    const juce::Point<float> at (20.0f, 20.0f);
    // One wheel notch of 0.25 upward, with no reversal, inertia or smoothing.
    juce::MouseWheelDetails wheel { 0.0f, 0.25f, false, false, false };

    for (int step = 0; step < 3; ++step)
        knob->mouseWheelMove (mouseAt (*knob, at, at, {}, 1, juce::Time (1000 + step)), wheel);

    // Each wheel step is a separate gesture with exactly one change.
    EXPECT_EQ (host.begins[P::modAmount], 3);
    EXPECT_EQ (host.ends[P::modAmount], 3);
    EXPECT_EQ (host.changes[P::modAmount], 3);
    EXPECT_GT (processor->paramModAmount->getValue(), 0.0f);
    EXPECT_EQ (processor->paramModAmount->getValue(), (float) knob->getValue());
}

TEST (PanelMechanics, HostAutomationReachesTheKnobAtTheNextTickAndMarksThePreset)
{
    auto processor = makeProcessor();
    auto general = openPanel<PanelGeneral> (*processor, generalWidth);
    auto modulation = openPanel<PanelModulation> (*processor, columnWidth);

    const std::tuple<ParameterPanel*, const char*, int> cases[] = {
        { general.get(), "Output", P::output },
        { modulation.get(), "FRate", P::modFiltRate },
        { modulation.get(), "FEF", P::modEnvAmount },
    };
    for (auto [panel, knobName, index] : cases)
    {
        SCOPED_TRACE (knobName);
        auto* knob = knobNamed (*panel, knobName);
        auto& parameter = parameterAt (*processor, index);
        parameter.setValue (0.3f); // as a host's automation arrives, without notification back
        processor->presetModified = false;
        // Made after the write, so any change the tick sent back would be counted.
        HostView host (*processor);

        // Guards the test: the knob must differ before the tick, or the repair check would prove
        // nothing.
        EXPECT_NE (knob->getValue(), (double) parameter.getValue());
        panel->timerCallback();

        EXPECT_EQ (knob->getValue(), (double) parameter.getValue());
        EXPECT_TRUE (processor->presetModified.load());
        // The repair only moves the knob. It sends nothing to the host and does not show the
        // bubble.
        EXPECT_EQ (host.totalChanges(), 0);
        EXPECT_TRUE (panel->getValueBubble().getText().isEmpty());

        processor->presetModified = false;
        panel->timerCallback();
        EXPECT_FALSE (processor->presetModified.load()) << "a repaired knob agrees at the next tick";
    }
}

TEST (PanelMechanics, RefreshByIdentifier)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    HostView host (*processor);
    auto* input = knobNamed (*panel, "Input");
    auto* mix = knobNamed (*panel, "Mix");
    processor->paramInput->setValue (0.25f);
    processor->paramMix->setValue (0.75f);

    // An identifier of another panel's parameter refreshes none of this panel's knobs, so Input
    // stays at 0.
    panel->updateFromParameter ("MODRATE"); // another panel's parameter
    EXPECT_EQ (input->getValue(), 0.0);
    // Only Input is refreshed, and Mix keeps its start of 0.5 despite its newer parameter value.
    panel->updateFromParameter ("INPUT");
    EXPECT_EQ (input->getValue(), 0.25);
    EXPECT_EQ (mix->getValue(), 0.5);
    // An empty identifier refreshes every knob.
    panel->updateFromParameter ({});
    EXPECT_EQ (mix->getValue(), 0.75);

    EXPECT_EQ (host.totalChanges(), 0);
    EXPECT_TRUE (panel->getValueBubble().getText().isEmpty());
}

TEST (PanelMechanics, OpeningAndTickingWritesNothingAndMarksNothing)
{
    for (const auto& [name, make] : allPanels)
    {
        SCOPED_TRACE (name);
        auto processor = makeProcessor();
        // Cleared before the panel opens, so any mark made while opening is caught too.
        processor->presetModified = false;
        HostView host (*processor);

        auto panel = make (*processor);
        // Three ticks, so a repair that would keep recurring shows up.
        for (int tick = 0; tick < 3; ++tick)
            panel->timerCallback();

        EXPECT_FALSE (processor->presetModified.load());
        EXPECT_EQ (host.totalChanges(), 0);
        EXPECT_TRUE (host.gestures.empty());
    }
}

TEST (PanelMechanics, AStateLoadIsShownAfterOneTick)
{
    // A state with every parameter away from its start, algorithms included.
    auto source = makeProcessor();
    // A fixed seed gives the same state on every run.
    juce::Random random (11);
    for (auto* p : source->getParameters())
        p->setValueNotifyingHost (random.nextFloat());
    // The algorithm choices are set explicitly after the random values, so panels whose face
    // depends on them open in a known form.
    setChoice (source->paramFxAlgo, 3);
    setChoice (source->paramNlAlgo, 3);
    setChoice (source->paramFiltAlgo, 2);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    for (const auto& [name, make] : allPanels)
    {
        SCOPED_TRACE (name);
        auto processor = makeProcessor();
        auto panel = make (*processor);
        // The state is loaded into a processor whose panel is already open. The panel learns of it
        // only on the next tick.
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->presetModified = false;
        HostView host (*processor);

        panel->timerCallback();
        EXPECT_TRUE (processor->presetModified.load()) << "the tick found the load";

        processor->presetModified = false;
        panel->timerCallback();
        EXPECT_FALSE (processor->presetModified.load()) << "and left nothing different";
        EXPECT_EQ (host.totalChanges(), 0);
    }
}

TEST (PanelMechanics, ClosingEndsAnOpenGestureAndTakesTheBubbleAlong)
{
    auto processor = makeProcessor();
    // Counted first, so the checks below measure only the bubble's window.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    HostView host (*processor);
    auto* knob = knobNamed (*panel, "Mix");
    const juce::Point<float> at (20.0f, 20.0f);

    // The press and drag begin a gesture that is never ended before the panel goes.
    knob->mouseDown (mouseAt (*knob, at, at));
    knob->mouseDrag (mouseAt (*knob, at.translated (0.0f, -10.0f), at));
    ASSERT_FALSE (panel->getValueBubble().getText().isEmpty());
    // The bubble adds a desktop window only when it is on the desktop, which is not the case
    // without a display.
    const int bubbleWindows = panel->getValueBubble().isOnDesktop() ? 1 : 0;
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + bubbleWindows);

    panel.reset(); // the window closes in the middle of the drag

    // Destruction closes the open gesture with exactly one end and removes the bubble's window.
    EXPECT_EQ (host.gestures, (std::vector<int> { P::mix, -1 - P::mix }));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST (PanelMechanics, TheBubbleIsATemporaryWindowInThePanelsLook)
{
    // Without a display the bubble never becomes a window, so none of its window checks apply.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display: the bubble is no window";

    auto processor = makeProcessor();
    auto panel = openPanel<PanelGeneral> (*processor, generalWidth);
    const auto& bubble = panel->getValueBubble();
    EXPECT_FALSE (bubble.isOnDesktop()); // until a knob shows it
    EXPECT_FALSE (bubble.isVisible());

    {
        // The look lives only in this block. The panel must drop it before the block ends and the
        // look is destroyed.
        CustomLookAndFeel look;
        panel->setLookAndFeel (&look);
        dragKnob (*knobNamed (*panel, "Mix"), -10.0f);
        EXPECT_EQ (&bubble.getLookAndFeel(), &look);

        ASSERT_TRUE (bubble.isOnDesktop());
        // Style flags of the bubble's window: it is temporary and ignores key presses, so it
        // neither takes focus nor is listed as an ordinary window.
        const int flags = bubble.getPeer()->getStyleFlags();
        EXPECT_NE (flags & juce::ComponentPeer::windowIsTemporary, 0);
        EXPECT_NE (flags & juce::ComponentPeer::windowIgnoresKeyPresses, 0);
        EXPECT_FALSE (bubble.getWantsKeyboardFocus());
        EXPECT_TRUE (bubble.isAlwaysOnTop());
        EXPECT_TRUE (bubble.isVisible());

        // The look goes away while the bubble shows: the bubble lets go of it first (a look still
        // in use when deleted trips the framework's assertion).
        panel->setLookAndFeel (nullptr);
        EXPECT_NE (&bubble.getLookAndFeel(), &look);
    }
}

TEST (PanelMechanics, PaintsBackgroundTitleAndRule)
{
    auto processor = makeProcessor();
    // Each panel with its width and its expected background, which alternates between two colours
    // across the panels.
    const std::tuple<std::unique_ptr<ParameterPanel>, int, juce::uint32> cases[] = {
        { openPanel<PanelGeneral> (*processor, generalWidth), generalWidth, 0xffffffff },
        { openPanel<PanelDelay> (*processor, delayWidth), delayWidth, 0xfff2f2f2 },
        { openPanel<PanelFilters> (*processor, columnWidth), columnWidth, 0xffffffff },
        { openPanel<PanelModeling> (*processor, columnWidth), columnWidth, 0xfff2f2f2 },
        { openPanel<PanelModulation> (*processor, columnWidth), columnWidth, 0xffffffff },
        { openPanel<PanelEffects> (*processor, columnWidth), columnWidth, 0xfff2f2f2 },
    };
    for (const auto& [panel, w, background] : cases)
    {
        // A snapshot of the top 40 px covers the title and the rule under it.
        const auto image = panel->createComponentSnapshot ({ 0, 0, w, 40 }, true, 1.0f);
        // Points near the corners, away from the title and rule, show the plain background.
        EXPECT_EQ (image.getPixelAt (2, 35).getARGB(), background);
        EXPECT_EQ (image.getPixelAt (w - 3, 5).getARGB(), background);
        // The rule under the title, 10 px in from each side.
        EXPECT_EQ (image.getPixelAt (10, 30).getARGB(), 0xff000000);
        // The rule runs from x = 10 to w - 11, so pixels 9 and w - 10 just beyond its ends are
        // background.
        EXPECT_EQ (image.getPixelAt (w - 11, 30).getARGB(), 0xff000000);
        EXPECT_EQ (image.getPixelAt (9, 30).getARGB(), background);
        EXPECT_EQ (image.getPixelAt (w - 10, 30).getARGB(), background);
    }

    // A panel of 20 px or less has no room for the rule.
    auto narrow = openPanel<PanelGeneral> (*processor, 20);
    // At width 20, 10 px in from each side leaves no length, so no rule is drawn.
    const auto image = narrow->createComponentSnapshot ({ 0, 0, 20, 40 }, true, 1.0f);
    // x = 10 on the rule's row keeps the background.
    EXPECT_EQ (image.getPixelAt (10, 30).getARGB(), 0xffffffff);
}

TEST (PanelMechanics, LookAndFeelColours)
{
    CustomLookAndFeel look;
    // The look's slider fill and its text colour for buttons that are on, checked as exact ARGB
    // values.
    EXPECT_EQ (look.findColour (juce::Slider::rotarySliderFillColourId).getARGB(), 0xff0071e7u);
    EXPECT_EQ (look.findColour (juce::TextButton::textColourOnId).getARGB(), 0xffffa500u);
}

TEST (PanelMechanics, PicturesForAPerson)
{
    auto processor = makeProcessor();
    // Non-default choices so that the optional parts of the panels appear in the pictures. The
    // test writes image files and checks nothing.
    setChoice (processor->paramFxAlgo, 1);
    setChoice (processor->paramDelayVT, SyncType::bpm);
    setChoice (processor->paramNlAlgo, 3);
    setChoice (processor->paramDlyType, DelayModel::tape);
    writePicture (*openPanel<PanelGeneral> (*processor, generalWidth), "PanelGeneral.png");
    writePicture (*openPanel<PanelDelay> (*processor, delayWidth), "PanelDelay.png");
    writePicture (*openPanel<PanelFilters> (*processor, columnWidth), "PanelFilters.png");
    writePicture (*openPanel<PanelModeling> (*processor, columnWidth), "PanelModeling.png");
    writePicture (*openPanel<PanelModulation> (*processor, columnWidth), "PanelModulation.png");
    writePicture (*openPanel<PanelEffects> (*processor, columnWidth), "PanelEffects.png");
}

// The Filters, Modeling and Effects panels: one row per own parameter of the chosen algorithm, the
// control by the parameter's class, rows set up again after every change of algorithm (chosen,
// automated, loaded or switched from another thread), the location and delay-line rows.

#include "editor/PanelAlgorithm.h"
#include "editor/PanelEffects.h"
#include "editor/PanelFilters.h"
#include "editor/PanelModeling.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/ProcessorSetup.h"

#include <thread>

namespace P = ParameterIndex;
using Face = std::vector<std::pair<juce::String, juce::Rectangle<int>>>;
using R = juce::Rectangle<int>;

namespace
{
// Every panel here is 116 wide, which is where the expected rectangles come from: labels span the
// full 116, combos are inset 10 on each side to 96, and knobs are 40 wide at x = 38, which is (116
// - 40) / 2.
constexpr int width = 116;

// An algorithm of every kind of row the panels know, and one with nothing to set.
class EmptyAlgorithm : public AbstractEffect
{
public:
    // Has no parameters and processes nothing. As the "Empty" choice it should leave only the type
    // row, and it also serves as the base for the mixed algorithm and the rig.
    EmptyAlgorithm() { name = "Empty"; }
    void processStereoSample (float&, float&) override {}
    void processMonoSample (float&) override {}
};

// Holds one parameter of each kind the panels draw as a row. The expected face in EveryKindOfRow
// shows how each is drawn: a bool as a toggle button, five choices as a combo, three as connected
// buttons, one as a lone button, and a float as a knob.
class MixedAlgorithm : public EmptyAlgorithm
{
public:
    MixedAlgorithm()
    {
        // Each parameter needs a change callback, but these tests read the values directly, so an
        // empty one is enough.
        const auto none = [] {};
        name = "Mixed";
        // Starts false, so its toggle shows "Off"; the last two strings become the button's text
        // for off and on.
        addParameter (flag = new juce::CustomAudioParameterBool ("SW", "Switch", false, false, none, "Off", "On"));
        // Starts at index 1, which is why the face expects "combo B".
        addParameter (
            shape = new juce::CustomAudioParameterChoice ("SHAPE", "Shape", { "A", "B", "C", "D", "E" }, 1, 1, none));
        // Starts at index 0, so "Low" is the button toggled on when the panel opens.
        addParameter (mode =
                          new juce::CustomAudioParameterChoice ("MODE", "Mode", { "Low", "Mid", "High" }, 0, 0, none));
        // A single choice, drawn as one full-width button with no connected edges, toggled on.
        addParameter (only = new juce::CustomAudioParameterChoice ("ONLY", "Only", { "Only" }, 0, 0, none));
        // The name is longer than 15 characters, so its label reads "A very long par".
        addParameter (level = new juce::CustomAudioParameterFloat ("LONG", "A very long parameter name", 0.0f, 10.0f,
                                                                   5.0f, 2.0f, none, "V"));
    }

    // Kept so the tests can read the own parameters and set them from outside the panel.
    juce::CustomAudioParameterBool* flag;
    juce::CustomAudioParameterChoice *shape, *mode, *only;
    juce::CustomAudioParameterFloat* level;
};

// Its algorithms are added in the same order as the rig's choice items, so choice index 0 is Empty
// and index 1 is Mixed.
class TestSlot : public AlgorithmSlot
{
public:
    TestSlot()
        : AlgorithmSlot (0)
    {
        addAlgorithm (new EmptyAlgorithm());
        addAlgorithm (mixed = new MixedAlgorithm());
    }
    // Kept so the tests can reach the mixed algorithm's parameters.
    MixedAlgorithm* mixed;
};

/** The test slot's algorithm choice, held by a processor of its own as the processor holds the
    real ones. Its callback requests the algorithm and loads the generic parameters, as the
    processor's do; `deferRequest` leaves the request to the test, as when another thread has
    stored the choice but not yet the slot's index. */
class TestRig : public EmptyAlgorithm
{
public:
    // Builds the choice with two items, Empty and Mixed, starting at 0. Each change goes through
    // onChoice.
    explicit TestRig (BrevantAudioProcessor& p)
        : processor (p)
    {
        addParameter (choice = new juce::CustomAudioParameterChoice ("TESTALGO", "Test Type", { "Empty", "Mixed" }, 0,
                                                                     0, [this] { onChoice(); }));
    }

    // Points the panel at this rig's slot and choice but at the processor's effect generics, so
    // the rows' controls write paramFxPrm. That is why EveryKindOfRow checks paramFxPrm[0] to [2].
    PanelAlgorithm::Settings settings()
    {
        PanelAlgorithm::Settings s;
        s.title = "Test";
        s.typeLabelText = "Test Type";
        s.slot = &slot;
        s.algorithm = choice;
        s.generics.addArray (processor.paramFxPrm.data(), (int) processor.paramFxPrm.size());
        return s;
    }

    // When deferRequest is set, a stored choice leaves the slot unchanged until the test calls
    // request itself.
    void onChoice()
    {
        if (! deferRequest)
            request();
    }

    // Moves the slot to the stored index, then copies each own parameter's value into the generic
    // of the same row. Generics past the last own parameter are set to 0. With Mixed's five
    // parameters, only paramFxPrm[0] to [4] take own values; with Empty, every generic becomes 0.
    void request()
    {
        slot.setIndex (choice->index.load());
        const auto& own = slot.getRequestedAlgorithm()->getParameters();
        for (int i = 0; i < (int) processor.paramFxPrm.size(); ++i)
            processor.paramFxPrm[(size_t) i]->setValueNotifyingHost (i < own.size() ? own[i]->getValue() : 0.0f);
    }

    BrevantAudioProcessor& processor;
    TestSlot slot;
    juce::CustomAudioParameterChoice* choice;
    // False by default, so a choice made before the panel opens is already requested.
    bool deferRequest = false;
};

// Placed at the origin with the fixture's panel height, so the expected y positions are panel
// coordinates.
std::unique_ptr<PanelAlgorithm> openTestPanel (TestRig& rig)
{
    auto panel = std::make_unique<PanelAlgorithm> (rig.processor, rig.settings());
    panel->setBounds (0, 0, width, panelHeight);
    return panel;
}

// Labels come back in child order and hidden ones are skipped, so rows that an algorithm switch
// hides drop out of the list.
std::vector<juce::String> visibleLabelTexts (juce::Component& panel)
{
    std::vector<juce::String> texts;
    for (auto* label : childrenOf<juce::Label> (panel))
        if (label->isVisible())
            texts.push_back (label->getText());
    return texts;
}

/** The knob of slot row i (the Modeling panel's first knob is its slew knob). */
juce::Slider* slotKnob (juce::Component& panel, int row, bool modeling = false)
{
    // The offset of 1 skips the Modeling panel's slew knob, which comes before the slot knobs.
    // Hidden knobs stay in the list, so the indices do not shift when rows hide.
    return childrenOf<juce::Slider> (panel)[(size_t) (row + (modeling ? 1 : 0))];
}
} // namespace

// Each algorithm is chosen before its panel opens, so each face comes from construction rather
// than from a rebuild. Knob rows are 65 apart: Phaser's four rows start at 90, 155, 220 and 285,
// which puts Location at 350. On Modeling, Bitcrusher's three rows push Delay Type down to 285 and
// Slew to 335, against 90 and 140 for Hard Clip.
TEST (PanelAlgorithm, FacesByAlgorithm)
{
    struct Case
    {
        const char* name;
        int panelKind; // 0 Filters, 1 Modeling, 2 Effects
        int algorithm;
        Face face; // visible children in the order they were made
    };
    const Case cases[] = {
        { "Effects, No FX",
          2,
          0,
          { { "label Effect Type", R (0, 40, 116, 20) }, { "combo No FX", R (10, 65, 96, 20) } } },
        { "Effects, Low/High Cut",
          2,
          1,
          {
              { "label Effect Type", R (0, 40, 116, 20) },
              { "label Low Cut", R (0, 90, 116, 20) },
              { "label High Cut", R (0, 155, 116, 20) },
              { "label Attenuation", R (0, 220, 116, 20) },
              { "label Location", R (0, 270, 116, 20) },
              { "combo Low/High Cut", R (10, 65, 96, 20) },
              { "button Pre-Mix", R (10, 295, 48, 20) },
              { "button Post-Mix", R (58, 295, 48, 20) },
              { "knob ", R (38, 112, 40, 40) },
              { "knob ", R (38, 177, 40, 40) },
              { "button 6 dB/oct", R (10, 245, 48, 20) },
              { "button 12 dB/oct", R (58, 245, 48, 20) },
          } },
        { "Effects, Phaser",
          2,
          3,
          {
              { "label Effect Type", R (0, 40, 116, 20) },
              { "label Amount", R (0, 90, 116, 20) },
              { "label Rate", R (0, 155, 116, 20) },
              { "label Feedback", R (0, 220, 116, 20) },
              { "label Dry/Wet", R (0, 285, 116, 20) },
              { "label Location", R (0, 350, 116, 20) },
              { "combo Phaser", R (10, 65, 96, 20) },
              { "button Pre-Mix", R (10, 375, 48, 20) },
              { "button Post-Mix", R (58, 375, 48, 20) },
              { "knob ", R (38, 112, 40, 40) },
              { "knob ", R (38, 177, 40, 40) },
              { "knob ", R (38, 242, 40, 40) },
              { "knob ", R (38, 307, 40, 40) },
          } },
        { "Filters, Japanese",
          0,
          3,
          {
              { "label Filter Type", R (0, 40, 116, 20) },
              { "label Frequency", R (0, 90, 116, 20) },
              { "label Resonance", R (0, 155, 116, 20) },
              { "label Location", R (0, 220, 116, 20) },
              { "combo Japanese", R (10, 65, 96, 20) },
              { "button Main", R (10, 245, 48, 20) },
              { "button Feedback", R (58, 245, 48, 20) },
              { "knob ", R (38, 112, 40, 40) },
              { "knob ", R (38, 177, 40, 40) },
          } },
        { "Modeling, Hard Clip, Tape",
          1,
          1,
          {
              { "label Slew", R (0, 140, 116, 20) },
              { "label Delay Type", R (0, 90, 116, 20) },
              { "label Saturation", R (0, 40, 116, 20) },
              { "combo Tape", R (10, 115, 96, 20) },
              { "combo Hard Clip", R (10, 65, 96, 20) },
              { "knob Slew", R (38, 162, 40, 40) },
          } },
        { "Modeling, Bitcrusher, Tape",
          1,
          3,
          {
              { "label Slew", R (0, 335, 116, 20) },
              { "label Delay Type", R (0, 285, 116, 20) },
              { "label Saturation", R (0, 40, 116, 20) },
              { "label Depth", R (0, 90, 116, 20) },
              { "label Rate", R (0, 155, 116, 20) },
              { "label Tone", R (0, 220, 116, 20) },
              { "combo Tape", R (10, 310, 96, 20) },
              { "combo Bitcrusher", R (10, 65, 96, 20) },
              { "knob Slew", R (38, 357, 40, 40) },
              { "knob ", R (38, 112, 40, 40) },
              { "knob ", R (38, 177, 40, 40) },
              { "knob ", R (38, 242, 40, 40) },
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor();
        // Tape is set in every case so that the Modeling faces include the slew row; the other
        // panels ignore it.
        setChoice (processor->paramDlyType, DelayModel::tape);
        std::unique_ptr<ParameterPanel> panel;
        switch (c.panelKind)
        {
            case 0:
                setChoice (processor->paramFiltAlgo, c.algorithm);
                panel = openPanel<PanelFilters> (*processor, width);
                break;
            case 1:
                setChoice (processor->paramNlAlgo, c.algorithm);
                panel = openPanel<PanelModeling> (*processor, width);
                break;
            default:
                setChoice (processor->paramFxAlgo, c.algorithm);
                panel = openPanel<PanelEffects> (*processor, width);
        }
        // Only visible children are compared, so controls left over from other rows but hidden do
        // not count.
        EXPECT_EQ (visibleFace (*panel), c.face);
    }
}

// Checks the effect list's order, the connected edges of the two slope buttons, and how the
// location buttons write their parameter.
TEST (PanelAlgorithm, ComboItemsButtonEdgesAndLocation)
{
    auto processor = makeProcessor();
    setChoice (processor->paramFxAlgo, 1);
    auto panel = openPanel<PanelEffects> (*processor, width);

    // The items appear in the slot's order, so index 3 is Phaser, which the later tests rely on.
    EXPECT_EQ (itemTexts (*childrenOf<juce::ComboBox> (*panel)[0]),
               juce::StringArray ("No FX", "Low/High Cut", "Low/High Sh.", "Phaser", "Tremolo"));
    EXPECT_EQ (connectedEdges (*buttonWithText (*panel, "6 dB/oct")), juce::Button::ConnectedOnRight);
    EXPECT_EQ (connectedEdges (*buttonWithText (*panel, "12 dB/oct")), juce::Button::ConnectedOnLeft);

    // EFFLOC starts at "Post-Mix"; "Pre-Mix" is index 0 of two choices.
    auto* pre = buttonWithText (*panel, "Pre-Mix");
    auto* post = buttonWithText (*panel, "Post-Mix");
    EXPECT_TRUE (post->getToggleState());
    click (*pre);
    EXPECT_TRUE (pre->getToggleState());
    EXPECT_FALSE (post->getToggleState());
    // The value is read without a tick, so the click writes the parameter directly.
    EXPECT_EQ (processor->paramEffLoc->getValue(), 0.25f);

    // The host view starts after the first click, so it sees only the second one. Clicking an
    // already chosen button still reports one change to the host and leaves the value where it
    // was.
    HostView host (*processor);
    click (*pre);
    EXPECT_EQ (host.changes[P::effLoc], 1);
    EXPECT_EQ (processor->paramEffLoc->getValue(), 0.25f);
}

// Switching must load the new algorithm's own values into the knobs and the generics, not keep the
// old ones.
TEST (PanelAlgorithm, ChoosingAnotherAlgorithmRefillsTheRows)
{
    auto processor = makeProcessor();
    setChoice (processor->paramFxAlgo, 1);
    auto panel = openPanel<PanelEffects> (*processor, width);
    auto& phaser = *processor->effectSlot.getAlgorithm (3);
    phaser.getParameters()[1]->setValue (0.25f); // the phaser's rate, set while another algorithm is chosen

    // Nothing else happens between the choice and the checks, so the rows are rebuilt as part of
    // the choice itself.
    choose (*childrenOf<juce::ComboBox> (*panel)[0], "Phaser");

    EXPECT_EQ (processor->paramFxAlgo->index.load(), 3);
    EXPECT_EQ (visibleLabelTexts (*panel),
               (std::vector<juce::String> { "Effect Type", "Amount", "Rate", "Feedback", "Dry/Wet", "Location" }));
    EXPECT_EQ (labelWithText (*panel, "Location")->getY(), 350);
    // Includes the rate that was set before Phaser was chosen, which is checked explicitly below
    // as 0.25.
    for (int i = 0; i < 4; ++i)
    {
        const float own = phaser.getParameters()[i]->getValue();
        EXPECT_EQ (slotKnob (*panel, i)->getValue(), (double) own) << i;
        EXPECT_EQ (processor->paramFxPrm[(size_t) i]->getValue(), own) << i;
    }
    EXPECT_EQ (slotKnob (*panel, 1)->getValue(), 0.25);
    // Phaser has four parameters, so the fifth generic is cleared to 0.
    EXPECT_EQ (processor->paramFxPrm[4]->getValue(), 0.0f);

    // Back to fewer rows: those below move up, the others disappear.
    choose (*childrenOf<juce::ComboBox> (*panel)[0], "Tremolo");
    EXPECT_EQ (visibleLabelTexts (*panel), (std::vector<juce::String> { "Effect Type", "Amount", "Rate", "Location" }));
    // With two knob rows, at 90 and 155, Location follows at 220.
    EXPECT_EQ (labelWithText (*panel, "Location")->getY(), 220);
    // The third knob still exists but is hidden, so slotKnob's indices stay valid after rows
    // disappear.
    EXPECT_FALSE (slotKnob (*panel, 2)->isVisible());
}

// Dragging a slot knob should give the host one gesture on the generic and move the own parameter
// to the same value.
TEST (PanelAlgorithm, SlotKnobSetsGenericAndOwnParameterInOneGestureOfTheGeneric)
{
    auto processor = makeProcessor();
    setChoice (processor->paramFxAlgo, 1);
    auto panel = openPanel<PanelEffects> (*processor, width);
    HostView host (*processor);
    auto* knob = slotKnob (*panel, 0);
    auto& lowCut = *processor->effectSlot.getAlgorithm (1)->getParameters()[0];

    dragKnob (*knob, -30.0f);

    // The expected list holds one entry for fxPrm1 and one for -1 - fxPrm1, so the drag makes a
    // single begin and end on the generic and none on any other index.
    EXPECT_EQ (host.gestures, (std::vector<int> { P::fxPrm1, -1 - P::fxPrm1 }));
    EXPECT_EQ (processor->paramFxPrm[0]->getValue(), (float) knob->getValue());
    EXPECT_EQ (lowCut.getValue(), (float) knob->getValue());
    // The bubble's text is formatted by the own parameter, so it carries that parameter's own text
    // and units.
    EXPECT_EQ (panel->getValueBubble().getText(), ParameterPanel::bubbleText (lowCut, (float) knob->getValue()));

    // A double-click gives the own parameter's host default, 1000 Hz, not the 20 Hz it starts at.
    const juce::Point<float> at (20.0f, 20.0f);
    // A click count of 2 makes this a double-click event.
    knob->mouseDoubleClick (mouseAt (*knob, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (lowCut.getText (lowCut.getValue(), 100), "1000.000");
    EXPECT_EQ (panel->getValueBubble().getText(), "1000.000 Hz");
    EXPECT_EQ (processor->paramFxPrm[0]->getValue(), lowCut.getValue());
}

// Runs the same check on all three panels, each driven by its own algorithm parameter.
TEST (PanelAlgorithm, HostAutomationOfTheAlgorithmRebuildsAtTheNextTick)
{
    // Each case pairs a pointer to the processor's algorithm member with the kind of panel to
    // open.
    const std::pair<juce::CustomAudioParameterChoice * BrevantAudioProcessor::*, int> cases[] = {
        { &BrevantAudioProcessor::paramFxAlgo, 0 },
        { &BrevantAudioProcessor::paramFiltAlgo, 1 },
        { &BrevantAudioProcessor::paramNlAlgo, 2 },
    };
    for (auto [member, kind] : cases)
    {
        SCOPED_TRACE (kind);
        auto processor = makeProcessor();
        // Dereferences the member pointer on this processor.
        auto* algorithm = (*processor).*member;
        std::unique_ptr<ParameterPanel> panel;
        if (kind == 0)
            panel = openPanel<PanelEffects> (*processor, width);
        else if (kind == 1)
            panel = openPanel<PanelFilters> (*processor, width);
        else
            panel = openPanel<PanelModeling> (*processor, width);

        setChoice (algorithm, 3); // "Phaser", "Japanese", "Bitcrusher"
        // Cleared here so that only the tick can set it again.
        processor->presetModified = false;
        const auto before = visibleFace (*panel);
        // The panel notices the automated choice on its timer tick, not when the value changes.
        panel->timerCallback();

        EXPECT_TRUE (processor->presetModified.load());
        EXPECT_NE (visibleFace (*panel), before);
        // Picks the slot whose algorithm parameter was automated, by comparing the pointer against
        // each of the processor's three.
        const auto& own = algorithm == processor->paramFxAlgo ? processor->effectSlot.getAlgorithm (3)->getParameters()
            : algorithm == processor->paramFiltAlgo           ? processor->filterSlot.getAlgorithm (3)->getParameters()
                                                    : processor->saturationSlot.getAlgorithm (3)->getParameters();
        for (auto* parameter : own)
            EXPECT_TRUE (labelWithText (*panel, parameter->getName (15))->isVisible());

        // A second tick with nothing changed leaves the flag false, so each change causes one
        // rebuild and no more.
        processor->presetModified = false;
        panel->timerCallback();
        EXPECT_FALSE (processor->presetModified.load());
    }
}

TEST (PanelAlgorithm, SwitchesFromAnotherThreadAreShownAfterTheNextTick)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelEffects> (*processor, width);
    auto& combo = *childrenOf<juce::ComboBox> (*panel)[0];

    std::atomic<bool> done { false };
    // Cycles through all five effect choices 2000 times and ends on Phaser, racing against the
    // ticks below.
    std::thread host (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                setChoice (processor->paramFxAlgo, i % 5);
            setChoice (processor->paramFxAlgo, 3);
            done = true;
        });
    // Ticks run while the other thread is still writing, so rebuilds can read a choice that is
    // changing.
    while (! done)
        panel->timerCallback();
    host.join();
    // After the join, one last tick must pick up the final choice even if every earlier tick saw
    // an older one.
    panel->timerCallback();

    EXPECT_EQ (combo.getText(), "Phaser");
    EXPECT_EQ (visibleLabelTexts (*panel),
               (std::vector<juce::String> { "Effect Type", "Amount", "Rate", "Feedback", "Dry/Wet", "Location" }));
    const auto& own = processor->effectSlot.getAlgorithm (3)->getParameters();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (slotKnob (*panel, i)->getValue(), (double) own[i]->getValue()) << i;
}

TEST (PanelAlgorithm, RowsFollowTheSlotEvenWhenTheComboAlreadyAgrees)
{
    // The choice is stored, the tick runs, and only then does the slot learn of it (the other
    // thread was between the two stores).
    auto processor = makeProcessor();
    TestRig rig (*processor);
    auto panel = openTestPanel (rig);
    // From here on, storing the choice does not move the slot.
    rig.deferRequest = true;

    // The combo can now show Mixed while the slot still holds Empty, so only the type row may
    // appear.
    rig.choice->setValueNotifyingHost (rig.choice->convertTo0to1 (1));
    panel->timerCallback();
    EXPECT_EQ (visibleLabelTexts (*panel), (std::vector<juce::String> { "Test Type" }));

    // The slot catches up only now, and the next tick has to rebuild even though the combo already
    // shows Mixed.
    rig.request();
    processor->presetModified = false;
    panel->timerCallback();
    EXPECT_EQ (visibleLabelTexts (*panel),
               (std::vector<juce::String> { "Test Type", "Switch", "Shape", "Mode", "Only", "A very long par" }));
    EXPECT_TRUE (processor->presetModified.load());
}

TEST (PanelAlgorithm, EveryKindOfRow)
{
    auto processor = makeProcessor();
    TestRig rig (*processor);
    // The choice is made before the panel opens; deferRequest is still false, so the slot already
    // holds Mixed.
    rig.choice->setValueNotifyingHost (rig.choice->convertTo0to1 (1));
    auto panel = openTestPanel (rig);
    auto& mixed = *rig.slot.mixed;
    auto* shapeCombo = childrenOf<juce::ComboBox> (*panel)[2]; // after the algorithm combo and row 0's

    // Rows of buttons or combos are 50 apart (90, 140, 190, 240). The toggle is inset 20 to a
    // width of 76. The three mode buttons are 32 wide at 10, 42 and 74, filling the same 96 as the
    // combos.
    const Face face = {
        { "label Test Type", R (0, 40, 116, 20) },
        { "label Switch", R (0, 90, 116, 20) },
        { "label Shape", R (0, 140, 116, 20) },
        { "label Mode", R (0, 190, 116, 20) },
        { "label Only", R (0, 240, 116, 20) },
        { "label A very long par", R (0, 290, 116, 20) }, // names cut to 15 characters
        { "combo Mixed", R (10, 65, 96, 20) },
        { "button Off", R (20, 115, 76, 20) },
        { "combo B", R (10, 165, 96, 20) },
        { "button Low", R (10, 215, 32, 20) },
        { "button Mid", R (42, 215, 32, 20) },
        { "button High", R (74, 215, 32, 20) },
        { "button Only", R (10, 265, 96, 20) },
        { "knob ", R (38, 312, 40, 40) },
    };
    EXPECT_EQ (visibleFace (*panel), face);

    const std::pair<const char*, int> edges[] = {
        { "Low", juce::Button::ConnectedOnRight },
        { "Mid", juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight },
        { "High", juce::Button::ConnectedOnLeft },
        { "Only", 0 },
    };
    for (auto [text, edge] : edges)
        EXPECT_EQ (connectedEdges (*buttonWithText (*panel, text)), edge) << text;
    EXPECT_TRUE (buttonWithText (*panel, "Low")->getToggleState());
    EXPECT_TRUE (buttonWithText (*panel, "Only")->getToggleState());
    EXPECT_EQ (itemTexts (*shapeCombo), juce::StringArray ("A", "B", "C", "D", "E"));
    // Expects 0.5 as the knob's double-click return value.
    EXPECT_NEAR (slotKnob (*panel, 4)->getDoubleClickReturnValue(), 0.5, 1e-6);

    // Each control sets the generic parameter of its row, with notification, and the own one.
    HostView host (*processor);
    click (*buttonWithText (*panel, "High"));
    EXPECT_EQ (mixed.mode->index.load(), 2);
    EXPECT_FLOAT_EQ (processor->paramFxPrm[2]->getValue(), mixed.mode->getValue()); // through its percent
    EXPECT_TRUE (buttonWithText (*panel, "High")->getToggleState());
    EXPECT_FALSE (buttonWithText (*panel, "Low")->getToggleState());

    choose (*shapeCombo, "D");
    EXPECT_EQ (mixed.shape->index.load(), 3);
    EXPECT_FLOAT_EQ (processor->paramFxPrm[1]->getValue(), mixed.shape->getValue());

    auto* toggle = buttonWithText (*panel, "Off");
    click (*toggle);
    EXPECT_TRUE (mixed.flag->value.load());
    EXPECT_EQ (processor->paramFxPrm[0]->getValue(), 1.0f);
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (toggle->getButtonText(), "On");
    click (*toggle);
    EXPECT_FALSE (mixed.flag->value.load());
    EXPECT_EQ (processor->paramFxPrm[0]->getValue(), 0.0f);
    EXPECT_EQ (toggle->getButtonText(), "Off");

    // The toggle was clicked twice and shape and mode changed once each. None of these controls
    // starts a gesture, so the host saw value changes only.
    EXPECT_EQ (host.changes[P::fxPrm1], 2);
    EXPECT_EQ (host.changes[P::fxPrm1 + 1], 1);
    EXPECT_EQ (host.changes[P::fxPrm1 + 2], 1);
    EXPECT_TRUE (host.gestures.empty());

    // Changes that reach the own parameters from elsewhere come with the next tick.
    mixed.flag->setValue (1.0f);
    mixed.shape->setValue (mixed.shape->convertTo0to1 (0));
    mixed.mode->setValue (mixed.mode->convertTo0to1 (1));
    mixed.level->setValue (0.75f);
    // Cleared so that the check below shows the tick counts as a change.
    processor->presetModified = false;
    panel->timerCallback();
    EXPECT_TRUE (processor->presetModified.load());
    EXPECT_EQ (toggle->getButtonText(), "On");
    EXPECT_EQ (shapeCombo->getText(), "A");
    EXPECT_TRUE (buttonWithText (*panel, "Mid")->getToggleState());
    EXPECT_EQ (slotKnob (*panel, 4)->getValue(), 0.75);
}

TEST (PanelAlgorithm, DelayTypeShowsTheTapeSlew)
{
    auto processor = makeProcessor();
    auto panel = openPanel<PanelModeling> (*processor, width);
    auto& delayType = *childrenOf<juce::ComboBox> (*panel)[0];
    auto* slew = knobNamed (*panel, "Slew");

    EXPECT_EQ (itemTexts (delayType), juce::StringArray ("Old Digital", "Tape", "Modern"));
    EXPECT_FALSE (slew->isVisible()); // starts with "Modern"

    choose (delayType, "Tape");
    EXPECT_EQ (processor->paramDlyType->index.load(), DelayModel::tape);
    EXPECT_TRUE (slew->isVisible());
    EXPECT_TRUE (labelWithText (*panel, "Slew")->isVisible());

    // Set without notifying the host, so the slew row is still visible until the tick.
    processor->paramDlyType->setValue (processor->paramDlyType->convertTo0to1 (DelayModel::oldDigital));
    processor->presetModified = false;
    EXPECT_TRUE (slew->isVisible());
    panel->timerCallback();
    EXPECT_FALSE (slew->isVisible());
    EXPECT_EQ (delayType.getText(), "Old Digital");
    EXPECT_TRUE (processor->presetModified.load());

    // Choosing Tape again brings the slew knob back before it is dragged.
    HostView host (*processor);
    choose (delayType, "Tape");
    dragKnob (*slew, -25.0f);
    // The drag makes a single begin and end, on the slew parameter.
    EXPECT_EQ (host.gestures, (std::vector<int> { P::delaySlew, -1 - P::delaySlew }));
    EXPECT_EQ (processor->paramDelaySlew->getValue(), (float) slew->getValue());
    // The bubble shows the slew value after the drag, as a percentage.
    EXPECT_EQ (panel->getValueBubble().getText(), "60.00 %");
}

/*
 * Checks how the processor turns its parameters into the values processing reads: smoothed gain,
 * mix and feedback targets, the expander threshold, delay times and algorithm slots. Each case
 * sets parameters through the rig's static setters, then reads the result after
 * updateFromParameters, from getDelayTimeSeconds, or straight after a choice is set. The
 * delay-time and algorithm tests reuse one processor across cases, so each case sets every
 * parameter its result depends on.
 */
#include "fixtures/SignalRig.h"

namespace
{
using Rig = SignalRig;
} // namespace

TEST (Mapping, GainsAndMixLevelsFollowTheirParameters)
{
    // Tolerances are relative to the expected gain, so 100 and 0.1 are held to the same precision.
    Rig rig (44100.0);
    auto& p = *rig.processor;

    struct Case
    {
        float input, output, mix;
        float inputGain, outputGain, dry, wet;
    };

    // Gains are decibels as amplitude: 40 dB gives 100 and -20 dB gives 0.1. Mix keeps the
    // stronger side at 1 and ramps the other linearly to meet it at 50: 25 gives dry 1 and wet
    // 0.5, 75 gives dry 0.5 and wet 1.
    for (const auto& c :
         { Case { 40.0f, -20.0f, 0.0f, 100.0f, 0.1f, 1.0f, 0.0f }, Case { 0.0f, 20.0f, 25.0f, 1.0f, 10.0f, 1.0f, 0.5f },
           Case { 20.0f, 0.0f, 50.0f, 10.0f, 1.0f, 1.0f, 1.0f }, Case { 0.0f, 0.0f, 75.0f, 1.0f, 1.0f, 0.5f, 1.0f },
           Case { 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 0.0f, 1.0f } })
    {
        Rig::setFloat (p.paramInput, c.input);
        Rig::setFloat (p.paramOutput, c.output);
        Rig::setFloat (p.paramMix, c.mix);
        p.updateFromParameters();

        EXPECT_NEAR (p.inputGain.getTargetValue(), c.inputGain, c.inputGain * 1e-5f) << c.input;
        EXPECT_NEAR (p.outputGain.getTargetValue(), c.outputGain, c.outputGain * 1e-5f) << c.output;
        EXPECT_FLOAT_EQ (p.dryLevel.getTargetValue(), c.dry) << c.mix;
        EXPECT_FLOAT_EQ (p.wetLevel.getTargetValue(), c.wet) << c.mix;
    }
}

TEST (Mapping, AttackSetsTheExpanderThresholdFromOffToPlusTwentyDecibels)
{
    Rig rig;
    auto& p = *rig.processor;

    struct Case
    {
        float attack, thresholdDb;
    };

    // Above 0 the threshold rises 0.6 dB per unit from -40 dB: 1 gives -39.4, 50 gives -10 and 100
    // gives +20. 0 alone gives -100.
    for (auto [attack, thresholdDb] :
         { Case { 0.0f, -100.0f }, Case { 1.0f, -39.4f }, Case { 50.0f, -10.0f }, Case { 100.0f, 20.0f } })
    {
        Rig::setFloat (p.paramAttack, attack);
        p.updateFromParameters();
        EXPECT_NEAR (p.envelope.thresholdDb.load(), thresholdDb, 1e-4f) << attack;
    }
}

TEST (Mapping, FeedbackAmountsFollowTheDelayModeAndTheInputChannels)
{
    struct Case
    {
        int channels, mode;
        float feedback, crossFeedback;
        float own[2], cross[2];
    };

    // In "Dual/Stereo" the cross amount is taken out of the own one: feedback 50 and cross 50 give
    // own 0.5 × (1 - 0.5) = 0.25 and cross 0.5.
    const Case cases[] = {
        { 2, 0, 110.0f, 40.0f, { 1.1f, 1.1f }, { 0.0f, 0.0f } },  // "Single" ignores the cross amount
        { 2, 1, 60.0f, 40.0f, { 0.0f, 0.0f }, { 0.6f, 0.0f } },   // "Ping Pong": only right into left
        { 2, 2, 50.0f, 50.0f, { 0.25f, 0.25f }, { 0.5f, 0.5f } }, // "Dual/Stereo"
        { 2, 2, 50.0f, 0.0f, { 0.5f, 0.5f }, { 0.0f, 0.0f } },    { 2, 2, 0.0f, 30.0f, { 0.0f, 0.0f }, { 0.3f, 0.3f } },
        { 1, 1, 60.0f, 40.0f, { 0.6f, 0.6f }, { 0.0f, 0.0f } }, // one input: always as "Single"
        { 1, 2, 50.0f, 50.0f, { 0.5f, 0.5f }, { 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, mode " + juce::String (c.mode));
        // A fresh rig per case, because the channel count is fixed when the rig is built.
        Rig rig (48000.0, c.channels);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramDelayMode, c.mode);
        Rig::setFloat (p.paramFeedback, c.feedback);
        Rig::setFloat (p.paramCFeedback, c.crossFeedback);
        p.updateFromParameters();

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (p.ownFeedback[ch].getTargetValue(), c.own[ch], 1e-6f) << ch;
            EXPECT_NEAR (p.crossFeedback[ch].getTargetValue(), c.cross[ch], 1e-6f) << ch;
        }
    }
}

TEST (Mapping, DelayTimesComeFromTheSideTheModeReadsAndTheChosenTempo)
{
    Rig rig;
    auto& p = *rig.processor;
    const auto divisions = getTempoDivisionNames();

    struct Case
    {
        int mode, syncType;
        double left, right;    // ms
        int divLeft, divRight; // indices of the division names
        int bpm;
        double hostBpm;
        float seconds[2];
    };

    // Division 22 at 120 BPM is 60 / 120 = 0.5 s. At 20 BPM a beat is 3 s, and division 35 is 24
    // beats, giving 72 s. In "Host" mode 90 BPM is read from hostBpm instead: 60 / 90 = 2/3 s, and
    // division 21 is two thirds of that, 4/9 s.
    const Case cases[] = {
        { 0, 0, 100.0, 300.0, 22, 22, 120, 120.0, { 0.1f, 0.1f } }, // "Single": the right side is never read
        { 1, 0, 100.0, 300.0, 22, 22, 120, 120.0, { 0.1f, 0.1f } }, // nor in "Ping Pong"
        { 2, 0, 100.0, 300.0, 22, 22, 120, 120.0, { 0.1f, 0.3f } }, // "Dual/Stereo" reads both
        { 2, 0, 0.1, 6000.0, 22, 22, 120, 120.0, { 0.0001f, 6.0f } },
        { 2, 1, 100.0, 100.0, 22, 14, 120, 90.0, { 0.5f, 0.375f } },             // "BPM": 1/4 and 1/8 D at 120
        { 0, 1, 100.0, 100.0, 35, 22, 20, 90.0, { 72.0f, 72.0f } },              // 4/1 D at 20: longer than the memory
        { 2, 2, 100.0, 100.0, 22, 21, 120, 90.0, { 2.0f / 3.0f, 4.0f / 9.0f } }, // "Host": the host's tempo
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + "/" + juce::String (c.syncType) + " " + divisions[c.divLeft]);
        Rig::setChoice (p.paramDelayMode, c.mode);
        Rig::setChoice (p.paramDelayVT, c.syncType);
        Rig::setLog (p.paramDelayL, c.left);
        Rig::setLog (p.paramDelayR, c.right);
        Rig::setChoice (p.paramDelaySyncL, c.divLeft);
        Rig::setChoice (p.paramDelaySyncR, c.divRight);
        p.paramDelayBPM->setValueNotifyingHost (p.paramDelayBPM->convertTo0to1 (c.bpm));
        // Set directly on the processor in place of a play head; only the "Host" case reads it.
        p.hostBpm = c.hostBpm;

        EXPECT_NEAR (p.getDelayTimeSeconds (0), c.seconds[0], c.seconds[0] * 1e-6f);
        EXPECT_NEAR (p.getDelayTimeSeconds (1), c.seconds[1], c.seconds[1] * 1e-6f);
    }
}

TEST (Mapping, AnAlgorithmChoiceRequestsItAtOnceAndHandsItsParametersToTheGenericOnes)
{
    Rig rig;
    auto& p = *rig.processor;

    struct Case
    {
        juce::CustomAudioParameterChoice* choice;
        AlgorithmSlot* slot;
        juce::CustomAudioParameterFloat* firstGeneric;
    };

    for (auto [choice, slot, firstGeneric] : { Case { p.paramFiltAlgo, &p.filterSlot, p.paramFiltPrm[0] },
                                               Case { p.paramFxAlgo, &p.effectSlot, p.paramFxPrm[0] },
                                               Case { p.paramNlAlgo, &p.saturationSlot, p.paramNlPrm[0] } })
    {
        SCOPED_TRACE (choice->paramID);
        // The slot's index follows within setChoice itself, with no processing or message loop
        // between.
        Rig::setChoice (choice, 3);
        EXPECT_EQ (slot->getIndex(), 3);

        // "No FX" has no parameters of its own: every generic one of its slot returns to 0.
        Rig::setFloat (firstGeneric, 40.0f);
        // Both flags are cleared first, so the checks below show that the change to 0 alone set
        // them.
        p.presetModified = false;
        p.parametersChanged = false;
        Rig::setChoice (choice, 0);
        EXPECT_EQ (slot->getIndex(), 0);
        EXPECT_EQ (firstGeneric->value.load(), 0.0f);
        EXPECT_TRUE (p.presetModified.load());
        EXPECT_TRUE (p.parametersChanged.load());
    }

    // The filter slot was left at 0 in the first round, and the other slots' rounds left its
    // generics at 0.
    for (auto* generic : p.paramFiltPrm)
        EXPECT_EQ (generic->value.load(), 0.0f) << generic->paramID;
}

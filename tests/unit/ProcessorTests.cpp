/*
 * Tests the delay processor as a host sees it: its forty parameters, their texts and defaults,
 * every way back to the starting values, host queries, bus layouts, preparation and the
 * data-folder checks. A second group checks the tempo division names and their lengths in seconds.
 * Each test builds its own processor through makeProcessor, sometimes for a given wrapper.
 * expectNoiseUntouched runs noise through processBlock and demands bit-identical output. Tests
 * that read the data folder first set up ScratchBaseFolders, since the folder is looked for at
 * construction.
 */
#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"
#include "processor/BrevantAudioProcessor.h"
#include "processor/TempoDivisions.h"

#include <gtest/gtest.h>

#include <functional>

using juce::AudioProcessor;

namespace
{
// Returns the parameter at the given host index as the custom parameter type that every test here
// reads its ids, texts and initial values from.
juce::CustomAudioParameterGeneral& parameter (AudioProcessor& p, int index)
{
    return *dynamic_cast<juce::CustomAudioParameterGeneral*> (p.getParameters()[index]);
}

// One row of expected display texts, read with getText at normalised 0, 1, the host default and
// the normalised initial value.
struct Texts
{
    const char* atMinimum;
    const char* atMaximum;
    const char* atHostDefault;
    const char* atInitialValue;
};

// Texts as a host shows them: at both ends of the range, at the host default and at the initial value.
const Texts expectedTexts[numParameters] = {
    { "0.00", "40.00", "0.00", "0.00" },                          // INPUT
    { "-20.00", "20.00", "0.00", "0.00" },                        // OUTPUT
    { "0.00", "100.00", "50.00", "50.00" },                       // MIX
    { "Single", "Dual/Stereo", "Single", "Single" },              // DELAYMODE
    { "0.100", "6000.000", "100.000", "100.000" },                // DELAYL
    { "0.100", "6000.000", "100.000", "100.000" },                // DELAYR
    { "1/128 T", "4/1 D", "1/4", "1/4" },                         // DELAYSYNCL
    { "1/128 T", "4/1 D", "1/4", "1/4" },                         // DELAYSYNCR
    { "Free", "Host", "Free", "Free" },                           // DELAYVT
    { "20", "300", "120", "120" },                                // DELAYBPM
    { "0.00", "110.00", "0.00", "0.00" },                         // FEEDBACK
    { "0.00", "100.00", "0.00", "0.00" },                         // CFEEDBACK
    { "0.00", "100.00", "50.00", "50.00" },                       // DELAYSLEW
    { "Old Digital", "Modern", "Modern", "Modern" },              // DLYTYPE
    { "OFF", "ON", "OFF", "OFF" },                                // FREEZE
    { "0.00", "100.00", "0.00", "0.00" },                         // REVERB
    { "0.00", "100.00", "0.00", "0.00" },                         // ATTACK
    { "0.00", "100.00", "0.00", "0.00" },                         // MODAMOUNT
    { "0.050", "20.000", "1.000", "1.000" },                      // MODRATE
    { "0.00", "100.00", "0.00", "0.00" },                         // MODFILTAMOUNT
    { "0.050", "20.000", "1.000", "1.000" },                      // MODFILTRATE
    { "-100.00", "100.00", "0.00", "0.00" },                      // MODENVAMOUNT
    { "No FX", "German/Canad.", "Low/High Cut", "Low/High Cut" }, // FILTALGO
    { "0.00", "100.00", "0.00", "0.00" },                         // FILTPRM1
    { "0.00", "100.00", "100.00", "100.00" },                     // FILTPRM2
    { "0.00", "100.00", "75.00", "75.00" },                       // FILTPRM3
    { "0.00", "100.00", "0.00", "0.00" },                         // FILTPRM4
    { "Main", "Feedback", "Main", "Main" },                       // FILTLOC
    { "No FX", "Tremolo", "No FX", "No FX" },                     // FXALGO
    { "0.00", "100.00", "0.00", "0.00" },                         // FXPRM1
    { "0.00", "100.00", "0.00", "0.00" },                         // FXPRM2
    { "0.00", "100.00", "0.00", "0.00" },                         // FXPRM3
    { "0.00", "100.00", "0.00", "0.00" },                         // FXPRM4
    { "0.00", "100.00", "0.00", "0.00" },                         // FXPRM5
    { "Pre-Mix", "Post-Mix", "Post-Mix", "Post-Mix" },            // EFFLOC
    { "No FX", "Tube", "Hard Clip", "Hard Clip" },                // NLALGO
    { "0.00", "100.00", "0.00", "0.00" },                         // NLPRM1
    { "0.00", "100.00", "0.00", "0.00" },                         // NLPRM2
    { "0.00", "100.00", "0.00", "0.00" },                         // NLPRM3
    { "0.00", "100.00", "0.00", "0.00" },                         // NLPRM4
};

/** Blocks of noise through the processor, each after beforeBlock (its number): each must come out
    exactly as it went in. */
void expectNoiseUntouched (BrevantAudioProcessor& processor, int blocks, const std::function<void (int)>& beforeBlock)
{
    // A 2 × 64 buffer, refilled with fresh noise for each block.
    juce::AudioBuffer<float> buffer (2, 64);
    // Seed 1 gives the same noise on every run, so a failing block can be repeated.
    juce::Random random (1);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        // Uniform noise in [-1, 1) on both channels.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        // The copy is taken before beforeBlock runs, so a parameter change cannot alter the
        // reference.
        const juce::AudioBuffer<float> original (buffer);
        beforeBlock (block);
        // The MIDI buffer stays empty for every block.
        processor.processBlock (buffer, midi);

        // memcmp asks for the same bits, not only near values: any gain, filter or rounding step
        // would fail it.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 64 * sizeof (float)), 0)
                << block;
    }
}
} // namespace

// Walks parameterTable and expectedTexts side by side, so both must list the parameters in the
// same host order.
TEST (Processor, ListsItsFortyParametersInHostOrderWithTheirTexts)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // ASSERT stops the test here, so the loop below never indexes past a shorter list.
    ASSERT_EQ (parameters.size(), 40);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& info = parameterTable[i];
        const auto& texts = expectedTexts[i];
        auto& p = parameter (*processor, i);
        // Every failure inside the loop is tagged with the parameter id.
        SCOPED_TRACE (info.id);

        EXPECT_EQ (p.paramID, info.id);
        EXPECT_EQ (p.getParameterIndex(), i);
        EXPECT_EQ (p.getName (1024), info.name);
        EXPECT_EQ (p.getLabel(), info.label);
        // Normalised 0 and 1 must print the two ends of the range. For MIX these are "0.00" and
        // "100.00".
        EXPECT_EQ (p.getText (0.0f, 1024), texts.atMinimum);
        EXPECT_EQ (p.getText (1.0f, 1024), texts.atMaximum);
        // The host default and the initial value must print the same text, as every row of
        // expectedTexts shows.
        EXPECT_EQ (p.getText (p.getHostDefaultValue(), 1024), texts.atHostDefault);
        EXPECT_EQ (p.getText (p.normalisedInitialValue, 1024), texts.atInitialValue);
        EXPECT_TRUE (p.isAutomatable());
        // Only the three ids ending in ALGO (FILTALGO, FXALGO, NLALGO) are meta parameters.
        // DELAYMODE and DLYTYPE are not.
        EXPECT_EQ (p.isMetaParameter(), p.paramID.endsWith ("ALGO"));
        // makeProcessor without an argument builds for VST3, so every parameter reports that
        // wrapper.
        EXPECT_EQ (p.wrapperType, AudioProcessor::wrapperType_VST3);
    }

    // The sync choices are exactly the tempo division list, so its first and last names are the
    // "1/128 T" and "4/1 D" ends checked above.
    EXPECT_EQ (processor->paramDelaySyncL->choices, getTempoDivisionNames());
}

// Filter, effect and saturation each start on a named algorithm, and their generic parameters
// mirror that algorithm's own values.
TEST (Processor, StartsAtTheInitialValuesWithTheGenericParametersOfItsAlgorithms)
{
    auto processor = makeProcessor();

    // One processing stage: its slot, the index of its first generic parameter, how many generic
    // parameters it has, and the algorithm name expected at start.
    struct Stage
    {
        AlgorithmSlot& slot;
        int firstGeneric, count;
        const char* algorithm;
    };

    for (auto [slot, firstGeneric, count, algorithm] :
         { Stage { processor->filterSlot, ParameterIndex::filtPrm1, numFilterParameters, "Low/High Cut" },
           Stage { processor->effectSlot, ParameterIndex::fxPrm1, numEffectParameters, "No FX" },
           Stage { processor->saturationSlot, ParameterIndex::nlPrm1, numSaturationParameters, "Hard Clip" } })
    {
        SCOPED_TRACE (algorithm);
        // getRequestedAlgorithm is the algorithm the slot was asked for, which may differ from the
        // one running on the audio thread.
        auto* chosen = slot.getRequestedAlgorithm();
        EXPECT_EQ (chosen->getName(), algorithm);
        const auto& own = chosen->getParameters();

        // The generic parameters stand for the chosen algorithm's own, and are 0 beyond them.
        for (int j = 0; j < count; ++j)
            EXPECT_FLOAT_EQ (parameter (*processor, firstGeneric + j).getValue(),
                             j < own.size() ? own[j]->getValue() : 0.0f)
                << j;
    }

    for (int i = 0; i < numParameters; ++i)
    {
        // Generic means FILTPRM1–4, FXPRM1–5 and NLPRM1–4. FILTLOC and EFFLOC end the first two
        // ranges, and NLPRM4 is the last parameter. These were checked against their algorithm
        // above, so only the rest must equal their initial value.
        const bool generic = (i >= ParameterIndex::filtPrm1 && i < ParameterIndex::filtLoc)
            || (i >= ParameterIndex::fxPrm1 && i < ParameterIndex::effLoc) || i >= ParameterIndex::nlPrm1;
        if (! generic)
        {
            EXPECT_FLOAT_EQ (parameter (*processor, i).getValue(), parameter (*processor, i).normalisedInitialValue)
                << parameterTable[i].id;
        }
    }
}

// Checks all forty parameters in four wrappers. Both the default and the host default must equal
// the normalised initial value.
TEST (Processor, ResetsToTheSoundAFreshInstanceStartsWithInEveryWrapper)
{
    // A host's "reset", a double-click and a missing attribute all land on the default: it must be
    // the initial value, or a reset would raise input and output by 20 dB each.
    for (auto wrapper : { AudioProcessor::wrapperType_AAX, AudioProcessor::wrapperType_VST3,
                          AudioProcessor::wrapperType_LV2, AudioProcessor::wrapperType_Standalone })
    {
        auto processor = makeProcessor (wrapper);

        for (int i = 0; i < 40; ++i)
        {
            auto& p = parameter (*processor, i);
            // For INPUT the initial text is "0.00", at the bottom of its 0–40 range, so a default
            // anywhere else would raise the input.
            EXPECT_FLOAT_EQ (p.getDefaultValue(), p.normalisedInitialValue)
                << p.paramID << " wrapper " << (int) wrapper;
            EXPECT_FLOAT_EQ (p.getHostDefaultValue(), p.normalisedInitialValue) << p.paramID;
        }
    }
}

// Scrambles a processor, takes one of four ways back, then compares every parameter with an
// untouched instance.
TEST (Processor, EveryWayBackToTheStartGivesAFreshInstancesSetting)
{
    struct Way
    {
        const char* name;
        std::function<void (BrevantAudioProcessor&)> take;
    };

    const Way ways[] = {
        { "host reset, in host order",
          [] (BrevantAudioProcessor& p)
          {
              // Sets each parameter to its own default in getParameters order, notifying the host
              // each time, as a host reset would.
              for (auto* parameter : p.getParameters())
                  parameter->setValueNotifyingHost (parameter->getDefaultValue());
          } },
        { "state without attributes",
          [] (BrevantAudioProcessor& p)
          {
              // A state whose root element has no attributes, in the binary form
              // setStateInformation reads, so every parameter falls back to its default.
              juce::MemoryBlock state;
              AudioProcessor::copyXmlToBinary (juce::XmlElement ("QUORVANEXML1.0.5"), state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          } },
        { "the host's one program", [] (BrevantAudioProcessor& p) { p.setCurrentProgram (0); } },
        { "default preset", [] (BrevantAudioProcessor& p) { p.loadDefaultPreset(); } },
    };

    // Reference values: a processor that nothing has touched.
    const auto fresh = makeProcessor();
    // Seed 7 makes the scrambled values the same on every run.
    juce::Random random (7);

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        auto processor = makeProcessor();

        // Another filter first, so that its own values fill the generic parameters, then anything.
        setChoice (processor->paramFiltAlgo, 3);
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        way.take (*processor);

        // EXPECT_EQ, not EXPECT_FLOAT_EQ: the values must be exactly the fresh ones.
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (parameter (*processor, i).getValue(), parameter (*fresh, i).getValue()) << parameterTable[i].id;
    }
}

TEST (Processor, StartsWithBothFlagsSetAndAnswersTheHostQueries)
{
    auto processor = makeProcessor();

    // parametersChanged starts true, so the first block picks up every parameter.
    EXPECT_TRUE (processor->parametersChanged.load());
    EXPECT_EQ (processor->getName(), "Quorvane");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "default preset"); // never empty: VST3 validators refuse that
    EXPECT_EQ (processor->getLatencySamples(), 0);
    // The length of the second modulation buffer is fixed by this test.
    EXPECT_EQ (processor->modBuffers[1].getNumSamples(), 5761);
    // The processor object must sit on a 32-byte boundary.
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (processor.get()) % 32, 0u);

    // Program 3 does not exist and the one name cannot be changed: both calls leave the program
    // name as it was.
    processor->setCurrentProgram (3);
    processor->changeProgramName (0, "x");
    EXPECT_EQ (processor->getProgramName (0), "default preset");

    // A VST3 tail of 0 would let hosts stop calling the plug-in during the echoes.
    EXPECT_EQ (processor->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    // The infinite tail is given only for VST3. The LV2 build reports 0.
    EXPECT_EQ (makeProcessor (AudioProcessor::wrapperType_LV2)->getTailLengthSeconds(), 0.0);
}

// Only matching mono→mono or stereo→stereo passes. Mixed widths, 5.1 and a disabled input are
// refused.
TEST (Processor, AcceptsOnlyMonoAndStereoInPairs)
{
    auto processor = makeProcessor();
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool supported;
    };

    for (const auto& c :
         { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
           Case { Set::create5point1(), Set::create5point1(), false }, Case { Set::disabled(), Set::stereo(), false } })
    {
        // Each case is one input bus and one output bus.
        AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, PreparationSetsTheRampsTempoAndFlags)
{
    auto processor = makeProcessor();

    struct Case
    {
        double rate;
        int rampSamples;
    };

    // The ramp is 50 ms at each rate: 44100 × 0.05 = 2205, 48000 × 0.05 = 2400, 96000 × 0.05 =
    // 4800 samples.
    for (auto [rate, rampSamples] : { Case { 44100.0, 2205 }, Case { 48000.0, 2400 }, Case { 96000.0, 4800 } })
    {
        // Each value is put into a state that preparation must undo. The flag is cleared, the
        // tempo is off 120 and a gain ramp is running.
        processor->parametersChanged = false;
        processor->hostBpm = 90.0;
        processor->inputGain.setTargetValue (2.0f);
        // The rate is given to the base class before prepareToPlay, as a host would do.
        processor->setRateAndBufferSizeDetails (rate, 256);
        processor->prepareToPlay (rate, 256);

        EXPECT_TRUE (processor->parametersChanged.load());
        // Preparation resets the host tempo to 120 BPM until a host reports one.
        EXPECT_EQ (processor->hostBpm.load(), 120.0);
        // The dry buffer is sized to the block size given, 256 samples.
        EXPECT_EQ (processor->dryBuffer.getNumSamples(), 256);
        EXPECT_EQ (processor->preReverbBuffer.getNumChannels(), 2);
        EXPECT_FALSE (processor->inputGain.isSmoothing()); // snapped to its target

        processor->inputGain.setTargetValue (3.0f);
        // After rampSamples − 1 steps the ramp must still be moving, and the next step must reach
        // 3. At 48 kHz, 2399 steps are still smoothing and step 2400 lands on the target.
        for (int i = 0; i < rampSamples - 1; ++i)
            processor->inputGain.getNextValue();
        EXPECT_TRUE (processor->inputGain.isSmoothing()) << rate;
        EXPECT_NEAR (processor->inputGain.getNextValue(), 3.0f, 1e-5f);
        EXPECT_FALSE (processor->inputGain.isSmoothing()) << rate;
    }
}

TEST (Processor, ParameterChangesSetBothFlags)
{
    auto processor = makeProcessor();
    processor->parametersChanged = false;
    processor->presetModified = false;

    // A change through the host path sets parametersChanged and presetModified alike.
    processor->paramFeedback->setValueNotifyingHost (0.5f);

    EXPECT_TRUE (processor->parametersChanged.load());
    EXPECT_TRUE (processor->presetModified.load());
}

TEST (Processor, LeavesAudioUntouchedWithoutItsDataFolder)
{
    ScratchBaseFolders folders; // both bases empty
    auto processor = makeProcessor();
    // Without the data folder the test below shows that the processor passes audio through.
    ASSERT_FALSE (processor->dataFolderFound);

    processor->setRateAndBufferSizeDetails (44100.0, 64);
    processor->prepareToPlay (44100.0, 64);
    // One prepared block with no parameter change must come out bit-identical.
    expectNoiseUntouched (*processor, 1, [] (int) {});
}

TEST (Processor, ABlockBeforeAnyPreparationLeavesTheAudioAsItCame)
{
    // Hosts should prepare first; one that does not must not reach delay memory that is not there.
    ScratchBaseFolders folders;
    // The data folder is made in appData, so the audio passes through unchanged because nothing
    // was prepared, not because the folder is missing.
    ScratchBaseFolders::makeDataFolder (folders.appData);
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->dataFolderFound);
    // Only the rate details are set. prepareToPlay is never called.
    processor->setRateAndBufferSizeDetails (48000.0, 64);

    // Each block applies a parameter change first.
    expectNoiseUntouched (*processor, 3,
                          [&] (int block) { setFloat (processor->paramFeedback, 10.0f * (float) block); });
}

TEST (Processor, FindsItsDataFolderAtConstruction)
{
    ScratchBaseFolders folders;
    // The folder must exist before the processor is built, because dataFolderFound is set at
    // construction.
    ScratchBaseFolders::makeDataFolder (folders.appData);

    EXPECT_TRUE (makeProcessor()->dataFolderFound);
}

// The 36 names are 12 bases, each as triplet, plain and dotted in that order.
TEST (TempoDivisions, NameTripletPlainAndDottedOfEachBase)
{
    const auto names = getTempoDivisionNames();

    // 36 / 3 = 12 bases. Index 16 = 3 × 5 + 1 is the plain form of the sixth base, "1/7". Index 22
    // = 3 × 7 + 1 is the plain "1/4".
    ASSERT_EQ (names.size(), 36);
    EXPECT_EQ (names[0], "1/128 T");
    EXPECT_EQ (names[1], "1/128");
    EXPECT_EQ (names[2], "1/128 D");
    EXPECT_EQ (names[16], "1/7");
    EXPECT_EQ (names[22], "1/4");
    EXPECT_EQ (names[35], "4/1 D");
}

// Seconds = share of four beats × 60 / bpm, × 1.5 for dotted and × 2/3 for triplet.
TEST (TempoDivisions, LastAsManySecondsAsTheirShareOfFourBeats)
{
    struct Case
    {
        const char* division;
        double bpm;
        double seconds;
    };

    // "1/8 D" at 120 is 0.5 beat × 1.5 = 0.75 beat × 0.5 s = 0.375 s. "4/1 D" at 20 is 16 beats ×
    // 1.5 = 24 beats × 3 s = 72 s. "1/128 T" at 300 is 1/32 × 2/3 = 1/48 beat × 0.2 s.
    for (auto [division, bpm, seconds] :
         { Case { "1/4", 120.0, 0.5 }, Case { "1/8 D", 120.0, 0.375 }, Case { "1/4 T", 120.0, 0.3333333333333333 },
           Case { "1/1", 120.0, 2.0 }, Case { "4/1 D", 20.0, 72.0 }, Case { "1/128 T", 300.0, 0.004166666666666667 },
           Case { "1/7", 60.0, 4.0 / 7.0 } })
        EXPECT_DOUBLE_EQ (tempoDivisionToSeconds (division, bpm), seconds) << division;
}

// The processor's output for a table of settings, recorded as 64-bit hashes, so that a rework of the
// signal path can show that it changes no sample.
//
// Each case runs one fixed signal (1.2 s at 48 kHz) through a processor made, laid out, set and
// prepared as a host does it, with parameter changes sent between blocks, and compares the FNV-1a
// hash of its output with the recorded one. The hash runs over the output as interleaved 32-bit
// floats (frame after frame, each sample's bit pattern least significant byte first): the bytes
// of a dump below.
//
// For comparisons across builds and reworks:
//   QUORVANE_OUTPUT_DUMP=<dir>       writes each case's output to <dir>/<case>.f32: raw interleaved
//                                    floats, little-endian (sox -t f32 -r 48000 -c 2 reads it;
//                                    -c 1 for the mono cases).
//   QUORVANE_OUTPUT_REFERENCE=<dir>  compares each case with such a dump instead of the hash: prints
//                                    the largest absolute difference and the new hash, and fails only
//                                    when the difference exceeds 1e-6, or the tolerance given in
//                                    QUORVANE_OUTPUT_TOLERANCE (another platform's maths library
//                                    rounds differently).
#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/TestFolders.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using Processor = BrevantAudioProcessor;
using P = Processor;
using Setting = std::function<void (Processor&)>;
using Settings = std::vector<Setting>; // applied in order

constexpr double sampleRate = 48000.0;
constexpr int signalLength = 57600; // 1.2 s
constexpr double defaultReferenceTolerance = 1.0e-6;

// Between 0 and 100 %: the generic parameters of a chosen algorithm, so that none sits at its
// neutral setting (a cut at 20 Hz, a drive of 0 dB).
constexpr float genericValues[] = { 45.0f, 65.0f, 80.0f, 40.0f, 55.0f };

/** Parameter changes sent before the first block that starts at or after a time. */
struct Change
{
    double seconds;
    Settings settings;
};

struct Case
{
    const char* name;
    int channels;
    int blockSize;
    Settings settings; // before preparation, as a host restores a state
    std::vector<Change> changes;
    std::uint64_t hash;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

void apply (const Settings& settings, Processor& p)
{
    for (const auto& setting : settings)
        setting (p);
}

// Parameter changes through the setters a host uses, in the parameters' own units.

Setting set (juce::CustomAudioParameterFloat* P::*parameter, float value)
{
    return [=] (P& p) { setFloat (p.*parameter, value); };
}

Setting set (juce::CustomAudioParameterDoubleLog* P::*parameter, double value)
{
    return [=] (P& p) { setLog (p.*parameter, value); };
}

Setting set (juce::CustomAudioParameterChoice* P::*parameter, int index)
{
    return [=] (P& p) { setChoice (p.*parameter, index); };
}

Setting freeze (bool on)
{
    return [=] (P& p) { p.paramFreeze->setValueNotifyingHost (on ? 1.0f : 0.0f); };
}

Setting tempo (int bpm)
{
    return [=] (P& p) { p.paramDelayBPM->setValueNotifyingHost (p.paramDelayBPM->convertTo0to1 (bpm)); };
}

Setting division (juce::CustomAudioParameterChoice* P::*sync, const char* name)
{
    return [=] (P& p)
    {
        const int index = (p.*sync)->choices.indexOf (name);
        ASSERT_GE (index, 0) << name;
        setChoice (p.*sync, index);
    };
}

/** Chooses an algorithm, then sets its generic parameters as the algorithm panel would. */
void chooseAlgorithm (juce::CustomAudioParameterChoice* choice, juce::CustomAudioParameterFloat* const* generics,
                      int count, int algorithm)
{
    setChoice (choice, algorithm);
    for (int j = 0; j < count; ++j)
        setFloat (generics[j], genericValues[j]);
}

Setting filter (int algorithm, int location)
{
    return [=] (P& p)
    {
        chooseAlgorithm (p.paramFiltAlgo, p.paramFiltPrm.data(), numFilterParameters, algorithm);
        setChoice (p.paramFiltLoc, location);
    };
}

Setting saturation (int algorithm)
{
    return [=] (P& p) { chooseAlgorithm (p.paramNlAlgo, p.paramNlPrm.data(), numSaturationParameters, algorithm); };
}

Setting effect (int algorithm, int location)
{
    return [=] (P& p)
    {
        chooseAlgorithm (p.paramFxAlgo, p.paramFxPrm.data(), numEffectParameters, algorithm);
        setChoice (p.paramEffLoc, location);
    };
}

/** Every stage "No FX", no feedback, modulation or reverb. */
void plain (P& p)
{
    apply ({ set (&P::paramFiltAlgo, 0), set (&P::paramNlAlgo, 0), set (&P::paramFxAlgo, 0),
             set (&P::paramFeedback, 0.0f), set (&P::paramCFeedback, 0.0f), set (&P::paramModAmount, 0.0f),
             set (&P::paramReverb, 0.0f) },
           p);
}

/** Repeating echoes of a model in a mode: 170 ms (right side 230 ms), feedback 60 %, cross 40 %. */
Setting echoes (int model, int mode)
{
    return [=] (P& p)
    {
        apply ({ set (&P::paramDlyType, model), set (&P::paramDelayMode, mode), set (&P::paramDelayL, 170.0),
                 set (&P::paramDelayR, 230.0), set (&P::paramFeedback, 60.0f), set (&P::paramCFeedback, 40.0f) },
               p);
    };
}

/** "Modern" echoes in "Single" mode through stages that are all "No FX": a stage's own sound. */
void plainEchoes (P& p)
{
    plain (p);
    echoes (DelayModel::modern, DelayMode::single) (p);
}

/** Every part of the path at work at once. */
void busy (P& p)
{
    apply ({ set (&P::paramDlyType, DelayModel::tape), set (&P::paramDelayMode, DelayMode::dualStereo),
             set (&P::paramDelayL, 140.0), set (&P::paramDelayR, 95.0), set (&P::paramFeedback, 75.0f),
             set (&P::paramCFeedback, 35.0f), set (&P::paramModAmount, 35.0f), set (&P::paramModRate, 0.7),
             set (&P::paramAttack, 25.0f), filter (4, FilterLocation::feedback), set (&P::paramModFiltAmount, 30.0f),
             set (&P::paramModFiltRate, 1.3), set (&P::paramModEnvAmount, 50.0f), saturation (4),
             effect (3, EffectLocation::preMix), set (&P::paramReverb, 30.0f), set (&P::paramMix, 65.0f),
             set (&P::paramInput, 4.0f), set (&P::paramOutput, -2.0f) },
           p);
}

using namespace DelayModel;
using namespace DelayMode;

constexpr int stereo = 2, mono = 1;
constexpr auto atMain = FilterLocation::main, inFeedback = FilterLocation::feedback;
constexpr auto preMix = EffectLocation::preMix, postMix = EffectLocation::postMix;
const Settings asConstructed {};

// Algorithm indices: filter 1 "Low/High Cut", 2 shelves, 3 "Japanese", 4 "German/Canad." (3 and 4
// oversampled); saturation 1 "Hard Clip", 2 "Soft Clip", 3 bit crusher, 4 "Tube" (all oversampled);
// effect 1 "Low/High Cut", 2 shelves, 3 "Phaser", 4 "Tremolo".
const std::vector<Case> cases = {
    // The plain, the default and a busy setting at every block size. The stages set their tiny
    // recursive states to 0 at the end of each block, so the block size shows in the last bits
    // wherever a stage with such states runs ("Plain" has none).
    { "Plain_Block1", stereo, 1, { plain }, {}, 0xac1eb69076c144a9 },
    { "Plain_Block37", stereo, 37, { plain }, {}, 0xac1eb69076c144a9 },
    { "Plain_Block512", stereo, 512, { plain }, {}, 0xac1eb69076c144a9 },
    { "Plain_Block4096", stereo, 4096, { plain }, {}, 0xac1eb69076c144a9 },
    { "Default_Block1", stereo, 1, asConstructed, {}, 0x763d80db7af8da78 },
    { "Default_Block37", stereo, 37, asConstructed, {}, 0x08fc08735bf6f33c },
    { "Default_Block512", stereo, 512, asConstructed, {}, 0x6687723b270034dc },
    { "Default_Block4096", stereo, 4096, asConstructed, {}, 0x0b053fbd4e765162 },
    { "Busy_Block1", stereo, 1, { busy }, {}, 0x22d7a88d58557bf1 },
    { "Busy_Block37", stereo, 37, { busy }, {}, 0x98cbf96b3c73875d },
    { "Busy_Block512", stereo, 512, { busy }, {}, 0x461835fe62217c5c },
    { "Busy_Block4096", stereo, 4096, { busy }, {}, 0xa1f80d7c839e3829 },
    { "Busy_Mono", mono, 512, { busy }, {}, 0xedb67d949e343d10 },

    // Every model in every mode, with the default stages; each model also mono, where every mode
    // acts as "Single".
    { "OldDigital_Single", stereo, 512, { echoes (oldDigital, single) }, {}, 0x62c65e16faa7d747 },
    { "OldDigital_PingPong", stereo, 512, { echoes (oldDigital, pingPong) }, {}, 0x55c55547f6d63a3c },
    { "OldDigital_DualStereo", stereo, 512, { echoes (oldDigital, dualStereo) }, {}, 0xa55e50a1b8187e67 },
    { "Tape_Single", stereo, 512, { echoes (tape, single) }, {}, 0x26a42abc957d85fc },
    { "Tape_PingPong", stereo, 512, { echoes (tape, pingPong) }, {}, 0x3a5d072f3f011664 },
    { "Tape_DualStereo", stereo, 512, { echoes (tape, dualStereo) }, {}, 0xb932f93167ae8bca },
    { "Modern_Single", stereo, 512, { echoes (modern, single) }, {}, 0x600a90a225a9a965 },
    { "Modern_PingPong", stereo, 512, { echoes (modern, pingPong) }, {}, 0x748a2551a2b99f30 },
    { "Modern_DualStereo", stereo, 512, { echoes (modern, dualStereo) }, {}, 0x1ffffb257173fdfa },
    { "OldDigital_Mono", mono, 37, { plain, echoes (oldDigital, single) }, {}, 0x06336347e1f70a19 },
    { "Tape_Mono", mono, 37, { plain, echoes (tape, pingPong) }, {}, 0xbc127300d3fe9ac7 },
    { "Modern_Mono", mono, 37, { plain, echoes (modern, dualStereo) }, {}, 0x968bbaf9ff3d613e },

    // Freeze from the loud burst on until the notes after the gap.
    { "Freeze_Modern_Single",
      stereo,
      512,
      { echoes (modern, single) },
      { { 0.33, { freeze (true) } }, { 0.85, { freeze (false) } } },
      0xacfa22274321433f },
    { "Freeze_Tape_DualStereo",
      stereo,
      37,
      { echoes (tape, dualStereo) },
      { { 0.33, { freeze (true) } }, { 0.85, { freeze (false) } } },
      0x8dd2a84f989e11bc },
    { "Freeze_OldDigital_Mono",
      mono,
      512,
      { echoes (oldDigital, single) },
      { { 0.33, { freeze (true) } }, { 0.85, { freeze (false) } } },
      0xf06d1e78bf0a66ac },

    // Delay times changed while echoes sound: the fades of "Old Digital" and "Modern", the glide of "Tape".
    { "TimeChange_OldDigital",
      stereo,
      512,
      { echoes (oldDigital, single) },
      { { 0.48, { set (&P::paramDelayL, 90.0) } }, { 0.9, { set (&P::paramDelayL, 260.0) } } },
      0xf49ef01f590d4683 },
    { "TimeChange_Tape",
      stereo,
      37,
      { echoes (tape, dualStereo), set (&P::paramDelaySlew, 70.0f) },
      { { 0.48, { set (&P::paramDelayL, 90.0), set (&P::paramDelayR, 300.0) } },
        { 0.9, { set (&P::paramDelayL, 200.0) } } },
      0x0b0d24f5c3007238 },
    { "TimeChange_Modern",
      stereo,
      512,
      { echoes (modern, pingPong) },
      { { 0.48, { set (&P::paramDelayL, 60.0) } } },
      0xeb69126c354983a2 },

    // Model and mode switched while echoes sound.
    { "ModelSwitch",
      stereo,
      512,
      { echoes (modern, single) },
      { { 0.35, { set (&P::paramDlyType, tape) } },
        { 0.7, { set (&P::paramDlyType, oldDigital) } },
        { 1.0, { set (&P::paramDlyType, modern) } } },
      0x297909430565f3a8 },
    { "ModeSwitch",
      stereo,
      37,
      { echoes (modern, single) },
      { { 0.35, { set (&P::paramDelayMode, pingPong) } },
        { 0.7, { set (&P::paramDelayMode, dualStereo) } },
        { 1.0, { set (&P::paramDelayMode, single) } } },
      0xbbfd1d85eb548396 },

    // Modulation of the delay time, throughout and switched on and off again.
    { "Modulation_Modern",
      stereo,
      512,
      { echoes (modern, dualStereo), set (&P::paramModAmount, 45.0f), set (&P::paramModRate, 1.7) },
      {},
      0xf70c864dbea7f1f3 },
    { "Modulation_Tape_Mono",
      mono,
      512,
      { echoes (tape, single), set (&P::paramModAmount, 60.0f), set (&P::paramModRate, 3.0) },
      {},
      0x24ce524e1a1a3176 },
    { "Modulation_OnAndOff",
      stereo,
      37,
      { echoes (oldDigital, single) },
      { { 0.3, { set (&P::paramModAmount, 70.0f), set (&P::paramModRate, 5.0) } },
        { 0.7, { set (&P::paramModAmount, 0.0f) } } },
      0x78430f2cb97f2658 },

    // The expander: its threshold at -19 dB throughout, and at -7 dB from before the burst on.
    { "Expander_On", stereo, 512, { echoes (modern, pingPong), set (&P::paramAttack, 35.0f) }, {}, 0x6077f7055c85d2ee },
    { "Expander_SwitchedOn",
      stereo,
      37,
      { echoes (tape, single) },
      { { 0.2, { set (&P::paramAttack, 55.0f) } } },
      0x66abc811e580f2b4 },

    // Each filter at "Main"; at "Feedback" one that runs at the signal's rate and one oversampled.
    { "Filter_LowHighCut_Main", stereo, 512, { plainEchoes, filter (1, atMain) }, {}, 0xd05bd94ea48bba71 },
    { "Filter_Shelves_Main", stereo, 512, { plainEchoes, filter (2, atMain) }, {}, 0xb349364401efded5 },
    { "Filter_Japanese_Main", stereo, 512, { plainEchoes, filter (3, atMain) }, {}, 0xaeb182715faa6500 },
    { "Filter_German_Main", stereo, 512, { plainEchoes, filter (4, atMain) }, {}, 0xfde1ccdf7b13608b },
    { "Filter_LowHighCut_Feedback", stereo, 512, { plainEchoes, filter (1, inFeedback) }, {}, 0x7097413a9004119e },
    { "Filter_German_Feedback", stereo, 512, { plainEchoes, filter (4, inFeedback) }, {}, 0x7bdab72d31a26cbb },

    // The filter's oscillator and envelope follower moving its cutoff.
    { "FilterModulation_Japanese_Main",
      stereo,
      512,
      { plainEchoes, filter (3, atMain), set (&P::paramModFiltAmount, 50.0f), set (&P::paramModFiltRate, 2.5),
        set (&P::paramModEnvAmount, 70.0f) },
      {},
      0xf82dd731c268b861 },
    { "FilterModulation_LowHighCut_Feedback",
      stereo,
      37,
      { plain, echoes (tape, pingPong), filter (1, inFeedback), set (&P::paramModFiltAmount, 30.0f),
        set (&P::paramModFiltRate, 0.8), set (&P::paramModEnvAmount, -60.0f) },
      {},
      0xbc6aa34f5acc6389 },

    // Each saturation, driven past its knee by the input gain.
    { "Saturation_HardClip",
      stereo,
      512,
      { plainEchoes, saturation (1), set (&P::paramInput, 9.0f) },
      {},
      0xe86810696ee0a3b2 },
    { "Saturation_SoftClip",
      stereo,
      512,
      { plainEchoes, saturation (2), set (&P::paramInput, 9.0f) },
      {},
      0x1ffb98814ddb8981 },
    { "Saturation_Bitcrusher",
      stereo,
      512,
      { plainEchoes, saturation (3), set (&P::paramInput, 9.0f) },
      {},
      0x24868fbb18411de1 },
    { "Saturation_Tube",
      stereo,
      512,
      { plainEchoes, saturation (4), set (&P::paramInput, 9.0f) },
      {},
      0x22be771820fc4a89 },

    // Each insert effect, before and after the mix.
    { "Effect_LowHighCut_PreMix", stereo, 512, { plainEchoes, effect (1, preMix) }, {}, 0xbd1d1749e827387b },
    { "Effect_Shelves_PostMix", stereo, 512, { plainEchoes, effect (2, postMix) }, {}, 0x4e142d7fa934dcdf },
    { "Effect_Phaser_PreMix", stereo, 512, { plainEchoes, effect (3, preMix) }, {}, 0xdf4262d1c51f8079 },
    { "Effect_Phaser_PostMix", stereo, 512, { plainEchoes, effect (3, postMix) }, {}, 0xa22e0818478f2d2b },
    { "Effect_Tremolo_PostMix", stereo, 37, { plainEchoes, effect (4, postMix) }, {}, 0x54ceb5d6d54027a2 },

    // Algorithms switched while echoes sound, the oversampling ending with the last switch.
    { "AlgorithmSwitch",
      stereo,
      512,
      { echoes (modern, dualStereo) },
      { { 0.35, { filter (3, atMain), saturation (2), effect (3, preMix) } },
        { 0.7, { filter (4, atMain), saturation (4), effect (4, postMix) } },
        { 1.0, { filter (0, atMain), saturation (0), effect (0, postMix) } } },
      0x13800de96eed27bb },

    // The reverb: throughout, mono, and raised from 0 and lowered to 0 again.
    { "Reverb_Half", stereo, 512, { echoes (modern, single), set (&P::paramReverb, 50.0f) }, {}, 0xed8927373822db59 },
    { "Reverb_Half_Mono", mono, 37, { plain, set (&P::paramReverb, 50.0f) }, {}, 0x558e54bb6a0d2d27 },
    { "Reverb_RaisedAndLowered",
      stereo,
      512,
      { plainEchoes },
      { { 0.45, { set (&P::paramReverb, 50.0f) } }, { 0.9, { set (&P::paramReverb, 0.0f) } } },
      0x130d64570567afe6 },

    // Delay times from divisions of a set tempo.
    { "Sync_Bpm_DualStereo",
      stereo,
      512,
      { echoes (modern, dualStereo), set (&P::paramDelayVT, SyncType::bpm), tempo (97),
        division (&P::paramDelaySyncL, "1/8 D"), division (&P::paramDelaySyncR, "1/16") },
      {},
      0x69ea5b3195db2c90 },

    // The input, output and mix ramps.
    { "Levels_Changed",
      stereo,
      37,
      { echoes (tape, pingPong) },
      { { 0.3, { set (&P::paramInput, 6.0f), set (&P::paramMix, 80.0f) } },
        { 0.6, { set (&P::paramOutput, -6.0f), set (&P::paramMix, 30.0f) } },
        { 0.9, { set (&P::paramInput, 0.0f) } } },
      0x0a82eba922c235c1 },
};

/** Numerical Recipes' generator: the same numbers with every compiler and standard library. */
struct Lcg
{
    std::uint32_t state;

    /** Uniform in [-1, 1), exact in single precision. */
    float next() noexcept
    {
        state = 1664525u * state + 1013904223u;
        return (float) (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

/** One input channel: tones, a loud burst, a stretch at -40 dB, silence, then decaying notes. The
    right channel has tones and noise of its own. */
std::vector<float> inputSignal (int channel)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const double f1 = channel == 0 ? 220.0 : 277.2, f2 = channel == 0 ? 331.0 : 415.3;
    Lcg noise { channel == 0 ? 12345u : 67890u };
    std::vector<float> x ((size_t) signalLength);

    for (int i = 0; i < signalLength; ++i)
    {
        const double t = i / sampleRate;
        const double n = noise.next();
        double y;

        if (t < 0.3)
            y = juce::jmin (1.0, t / 0.005) * (0.25 * std::sin (twoPi * f1 * t) + 0.2 * std::sin (twoPi * f2 * t))
                + 0.05 * n;
        else if (t < 0.38)
            y = 0.75 * n + 0.3 * std::sin (twoPi * 1100.0 * t);
        else if (t < 0.6)
            y = 0.01 * std::sin (twoPi * 440.0 * t) + 0.002 * n;
        else if (t < 0.75)
            y = 0.0;
        else
        {
            const double since = std::fmod (t - 0.75, 0.15); // a note every 150 ms
            y = 0.5 * std::exp (-since / 0.04) * std::sin (twoPi * 2.0 * f1 * since) + 0.03 * n;
        }

        x[(size_t) i] = (float) y;
    }

    return x;
}

/** The case's output, interleaved. */
std::vector<float> run (const Case& c)
{
    ScratchBaseFolders folders;
    ScratchBaseFolders::makeDataFolder (folders.appData); // without it the processor passes audio untouched
    auto processor = makeProcessor();
    auto& p = *processor;

    const auto set = juce::AudioChannelSet::canonicalChannelSet (c.channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (p.setBusesLayout (layout));

    apply (c.settings, p);
    p.setRateAndBufferSizeDetails (sampleRate, c.blockSize);
    p.prepareToPlay (sampleRate, c.blockSize);
    // Until its preparation has finished the reverb passes audio untouched, at a moment of the
    // worker's choosing.
    EXPECT_TRUE (waitUntilReady (p.reverb));

    std::vector<std::vector<float>> input;
    for (int ch = 0; ch < c.channels; ++ch)
        input.push_back (inputSignal (ch));

    std::vector<float> output ((size_t) (c.channels * signalLength));
    juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
    juce::MidiBuffer midi;
    size_t nextChange = 0;

    for (int start = 0; start < signalLength; start += c.blockSize)
    {
        while (nextChange < c.changes.size() && start >= (int) std::ceil (c.changes[nextChange].seconds * sampleRate))
            apply (c.changes[nextChange++].settings, p);

        const int n = juce::jmin (c.blockSize, signalLength - start);
        buffer.setSize (c.channels, n, false, false, true);

        for (int ch = 0; ch < c.channels; ++ch)
            std::copy_n (input[(size_t) ch].data() + start, n, buffer.getWritePointer (ch));

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                output[(size_t) ((start + i) * c.channels + ch)] = buffer.getSample (ch, i);
    }

    EXPECT_EQ (nextChange, c.changes.size()) << "a change after the end of the signal";
    return output;
}

std::uint64_t fnv1a (const std::vector<float>& samples)
{
    std::uint64_t hash = 0xcbf29ce484222325u;

    for (float x : samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));

        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 0x100000001b3u;
        }
    }

    return hash;
}

juce::String hex (std::uint64_t hash)
{
    char text[32];
    std::snprintf (text, sizeof (text), "0x%016" PRIx64, hash);
    return text;
}

/** The folder an environment variable names, or none. */
juce::File folderFromEnvironment (const char* variable)
{
    const char* path = std::getenv (variable);
    return path != nullptr && *path != 0 ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (path))
                                         : juce::File();
}

/** One case per test, so that ctest runs them side by side. */
class RecordedOutput : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (RecordedOutput, IsTheRecordedOne)
{
    const auto& c = GetParam();
    const auto output = run (c);
    const auto hash = fnv1a (output);

    size_t nonFinite = 0;
    for (float x : output)
        nonFinite += std::isfinite (x) ? 0 : 1;
    EXPECT_EQ (nonFinite, 0u);

    const auto fileName = juce::String (c.name) + ".f32";
    const auto dump = folderFromEnvironment ("QUORVANE_OUTPUT_DUMP");
    const auto reference = folderFromEnvironment ("QUORVANE_OUTPUT_REFERENCE");

    if (dump != juce::File())
    {
        ASSERT_TRUE (dump.createDirectory());
        ASSERT_TRUE (dump.getChildFile (fileName).replaceWithData (output.data(), output.size() * sizeof (float)))
            << fileName;
    }

    if (reference == juce::File())
    {
        EXPECT_EQ (hex (hash), hex (c.hash)) << c.name << " hash now " << hex (hash);
        return;
    }

    juce::MemoryBlock recorded;
    ASSERT_TRUE (reference.getChildFile (fileName).loadFileAsData (recorded)) << fileName;
    ASSERT_EQ (recorded.getSize(), output.size() * sizeof (float)) << fileName;
    std::vector<float> expected (output.size());
    std::memcpy (expected.data(), recorded.getData(), recorded.getSize());

    double largest = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        const double difference = std::abs ((double) output[i] - (double) expected[i]);
        largest =
            std::isfinite (difference) ? juce::jmax (largest, difference) : std::numeric_limits<double>::infinity();
    }

    const char* tolerance = std::getenv ("QUORVANE_OUTPUT_TOLERANCE");
    const double allowed =
        tolerance != nullptr && *tolerance != 0 ? juce::String (tolerance).getDoubleValue() : defaultReferenceTolerance;
    std::printf ("%-40s largest difference %.3g, hash %s\n", c.name, largest, hex (hash).toRawUTF8());
    EXPECT_LE (largest, allowed) << "hash now " << hex (hash);
}

INSTANTIATE_TEST_SUITE_P (Settings, RecordedOutput, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

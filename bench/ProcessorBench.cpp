// The whole processor on stereo audio at 48 kHz in blocks of 512, as a host drives it. The figure to
// read is cpu_%_of_realtime: CPU time per second of audio, in percent of one core.
//
// processorRatioToPlain runs a setting and "plain, Modern" (every algorithm "No FX") alternately in
// the same benchmark, so that both see the same machine load; ratio_to_plain is the setting's cost
// over the plain one's. The goals to read from them: the default setting at most 2 x plain, the full
// chain below 2 % of one core.
#include "SideBySide.h"
#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/TestFolders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = 40; // past the 50 ms ramps

// The heaviest choice of each algorithm slot.
constexpr const char* heaviestFilterName = "German/Canad.";
constexpr const char* heaviestSaturationName = "Tube";
constexpr const char* heaviestEffectName = "Phaser";

/** A data folder for the processors of this program (without one they pass audio untouched). */
void ensureDataFolder()
{
    static ScratchBaseFolders folders;
    static const auto data = ScratchBaseFolders::makeDataFolder (folders.appData);
    juce::ignoreUnused (data);
}

/** A processor that finds its data folder, as the plug-in's processors do. */
std::unique_ptr<BrevantAudioProcessor> makeProcessorWithData()
{
    ensureDataFolder();
    return makeProcessor();
}

enum Setting
{
    plainOldDigital, // every algorithm "No FX"
    plainTape,
    plainModern,
    defaults, // as constructed: "Modern", "Low/High Cut" filter, "Hard Clip" saturation
    defaultsWithFeedbackAndModulation,
    heaviestFilter, // the defaults with one slot on its heaviest choice
    heaviestSaturation,
    heaviestEffect,
    fullChain, // the three heaviest choices, reverb 50 %, feedback 50 %, modulation 30 %
};

std::string settingName (Setting setting)
{
    using namespace std::string_literals;

    switch (setting)
    {
        case plainOldDigital: return "plain, Old Digital";
        case plainTape: return "plain, Tape";
        case plainModern: return "plain, Modern";
        case defaults: return "default setting";
        case defaultsWithFeedbackAndModulation: return "default, feedback 55 %, modulation 30 %";
        case heaviestFilter: return "default, filter "s + heaviestFilterName;
        case heaviestSaturation: return "default, saturation "s + heaviestSaturationName;
        case heaviestEffect: return "default, effect "s + heaviestEffectName;
        case fullChain:
            return "full chain: "s + heaviestFilterName + ", " + heaviestSaturationName + ", " + heaviestEffectName
                + ", reverb 50 %, feedback 50 %, modulation 30 %";
    }

    return {};
}

/** The index of the slot's algorithm with that name, or -1. */
int algorithmIndex (const AlgorithmSlot& slot, const char* name)
{
    for (int i = 0; i < slot.getNumAlgorithms(); ++i)
        if (slot.getAlgorithmName (i) == name)
            return i;

    return -1;
}

/** Sets the slot's choice to the named algorithm; false if the slot has none of that name. */
bool chooseAlgorithm (juce::CustomAudioParameterChoice* choice, const AlgorithmSlot& slot, const char* name)
{
    const int index = algorithmIndex (slot, name);

    if (index < 0)
        return false;

    setChoice (choice, index);
    return true;
}

/** A processor in one setting, with the test signal and its buffers, past its ramps. */
struct Rig
{
    explicit Rig (Setting setting)
    {
        p->setRateAndBufferSizeDetails (sampleRate, blockSize);
        p->prepareToPlay (sampleRate, blockSize);
        valid = apply (setting);

        // The reverb's worker prepares its response in the background; keep it out of the figures.
        waitUntilReady (p->reverb);

        for (int i = 0; i < blockSize; ++i)
            input[(size_t) i] = 0.25f * std::sin (0.05f * (float) i) + 0.05f * std::sin (1.3f * (float) i);

        for (int block = 0; block < warmUpBlocks; ++block)
            run();
    }

    bool apply (Setting setting)
    {
        if (setting <= plainModern)
        {
            setChoice (p->paramFiltAlgo, 0);
            setChoice (p->paramNlAlgo, 0);
            setChoice (p->paramFxAlgo, 0);
            setChoice (p->paramDlyType, (int) setting);
            return true;
        }

        switch (setting)
        {
            case defaultsWithFeedbackAndModulation:
                p->paramFeedback->setValueNotifyingHost (0.5f);
                p->paramModAmount->setValueNotifyingHost (0.3f);
                return true;
            case heaviestFilter: return chooseAlgorithm (p->paramFiltAlgo, p->filterSlot, heaviestFilterName);
            case heaviestSaturation: return chooseAlgorithm (p->paramNlAlgo, p->saturationSlot, heaviestSaturationName);
            case heaviestEffect: return chooseAlgorithm (p->paramFxAlgo, p->effectSlot, heaviestEffectName);
            case fullChain:
                setFloat (p->paramReverb, 50.0f);
                setFloat (p->paramFeedback, 50.0f);
                setFloat (p->paramModAmount, 30.0f);
                return chooseAlgorithm (p->paramFiltAlgo, p->filterSlot, heaviestFilterName)
                    && chooseAlgorithm (p->paramNlAlgo, p->saturationSlot, heaviestSaturationName)
                    && chooseAlgorithm (p->paramFxAlgo, p->effectSlot, heaviestEffectName);
            default: return true;
        }
    }

    void run()
    {
        for (int ch = 0; ch < 2; ++ch)
            std::copy (input.begin(), input.end(), buffer.getWritePointer (ch));

        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    std::unique_ptr<BrevantAudioProcessor> p = makeProcessorWithData();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::vector<float> input = std::vector<float> ((size_t) blockSize);
    bool valid = false;
};

/** CPU time per second of audio, in percent of one core. */
double percentOfRealtime (double cpuSeconds, double blocks)
{
    const double audioSeconds = blocks * blockSize / sampleRate;
    return audioSeconds > 0.0 ? 100.0 * cpuSeconds / audioSeconds : 0.0;
}

void processor (benchmark::State& state)
{
    const auto setting = (Setting) state.range (0);
    Rig rig (setting);

    if (! rig.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        rig.run();

    state.counters["cpu_%_of_realtime"] =
        percentOfRealtime (threadCpuSeconds() - cpuStart, (double) state.iterations());
    state.SetLabel (settingName (setting));
}

// Alternates bursts of the setting and "plain, Modern", timing this thread's CPU only.
void processorRatioToPlain (benchmark::State& state)
{
    const auto setting = (Setting) state.range (0);
    Rig rig (setting);
    Rig plain (plainModern);

    if (! rig.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const auto seconds = timeSideBySide (state, rig, plain, 4);
    state.counters["cpu_%_of_realtime"] = percentOfRealtime (seconds.ours, seconds.runs);
    state.counters["plain_cpu_%_of_realtime"] = percentOfRealtime (seconds.theirs, seconds.runs);
    state.counters["ratio_to_plain"] = seconds.theirs > 0.0 ? seconds.ours / seconds.theirs : 0.0;
    state.SetLabel (settingName (setting));
}
} // namespace

BENCHMARK (processor)->DenseRange (plainOldDigital, fullChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorRatioToPlain)->DenseRange (defaults, fullChain)->Unit (benchmark::kMicrosecond);

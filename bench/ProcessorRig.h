#pragma once

// The whole processor on stereo audio at 48 kHz, as a host drives it, in named settings: what the
// processor benchmarks, the peer comparison and the instruction counts run.

#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/TestFolders.h"
#include "processor/ParameterTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

inline constexpr double rigSampleRate = 48000.0;
inline constexpr int defaultBlockSize = 512;
inline constexpr int warmUpSamples = 40 * defaultBlockSize; // past the 50 ms ramps

// The heaviest choice of each algorithm slot.
inline constexpr const char* heaviestFilterName = "German/Canad.";
inline constexpr const char* heaviestSaturationName = "Tube";
inline constexpr const char* heaviestEffectName = "Phaser";

// What a plain stereo delay is compared at: Free sync, the same time on both sides, feedback and mix.
inline constexpr double comparedDelayMs = 300.0;
inline constexpr float comparedFeedbackPercent = 50.0f;
inline constexpr float comparedMixPercent = 50.0f;

/** A data folder for the processors of this program (without one they pass audio untouched). */
inline void ensureDataFolder()
{
    static ScratchBaseFolders folders;
    static const auto data = ScratchBaseFolders::makeDataFolder (folders.appData);
    juce::ignoreUnused (data);
}

/** A processor that finds its data folder, as the plug-in's processors do. */
inline std::unique_ptr<BrevantAudioProcessor> makeProcessorWithData()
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
    fullChain,          // the three heaviest choices, reverb 100 %, feedback 50 %, modulation 30 %, ping-pong
    defaultsWithReverb, // the defaults with the reverb at 100 %
};

inline constexpr float fullReverbPercent = 100.0f;

inline std::string settingName (Setting setting)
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
                + ", reverb 100 %, feedback 50 %, modulation 30 %, " + delayModeNames[DelayMode::pingPong];
        case defaultsWithReverb: return "default, reverb 100 %";
    }

    return {};
}

/** The delay of a rig: as the setting leaves it, or the plain stereo delay's times and levels on top. */
enum class Delay
{
    asSet,
    compared
};

inline std::string delayName (Delay delay)
{
    if (delay == Delay::asSet)
        return {};

    return ", Free " + std::to_string ((int) comparedDelayMs) + " ms both sides, feedback "
        + std::to_string ((int) comparedFeedbackPercent) + " %, mix " + std::to_string ((int) comparedMixPercent)
        + " %";
}

/** The index of the slot's algorithm with that name, or -1. */
inline int algorithmIndex (const AlgorithmSlot& slot, const char* name)
{
    for (int i = 0; i < slot.getNumAlgorithms(); ++i)
        if (slot.getAlgorithmName (i) == name)
            return i;

    return -1;
}

/** Sets the slot's choice to the named algorithm; false if the slot has none of that name. */
inline bool chooseAlgorithm (juce::CustomAudioParameterChoice* choice, const AlgorithmSlot& slot, const char* name)
{
    const int index = algorithmIndex (slot, name);

    if (index < 0)
        return false;

    setChoice (choice, index);
    return true;
}

/** The same test signal for every block of that size: a tone with a quieter high partial. */
inline std::vector<float> testSignal (int blockSize)
{
    std::vector<float> signal ((size_t) blockSize);

    for (int i = 0; i < blockSize; ++i)
        signal[(size_t) i] = 0.25f * std::sin (0.05f * (float) i) + 0.05f * std::sin (1.3f * (float) i);

    return signal;
}

/** The signal into both channels of a stereo buffer of its length. */
inline void loadStereo (juce::AudioBuffer<float>& buffer, const std::vector<float>& signal)
{
    for (int ch = 0; ch < 2; ++ch)
        std::copy (signal.begin(), signal.end(), buffer.getWritePointer (ch));
}

/** A processor in one setting, with the test signal and its buffers, past its ramps. */
struct Rig
{
    explicit Rig (Setting setting, int blockSizeToUse = defaultBlockSize, Delay delay = Delay::asSet)
        : blockSize (blockSizeToUse)
    {
        p->setRateAndBufferSizeDetails (rigSampleRate, blockSize);
        p->prepareToPlay (rigSampleRate, blockSize);
        valid = apply (setting);

        if (delay == Delay::compared)
            applyComparedDelay();

        // The reverb's worker prepares its response in the background; keep it out of the figures.
        waitUntilReady (p->reverb);

        for (int block = 0; block < warmUpSamples / blockSize; ++block)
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
                setFloat (p->paramReverb, fullReverbPercent);
                setFloat (p->paramFeedback, 50.0f);
                setFloat (p->paramModAmount, 30.0f);
                setChoice (p->paramDelayMode, DelayMode::pingPong);
                return chooseAlgorithm (p->paramFiltAlgo, p->filterSlot, heaviestFilterName)
                    && chooseAlgorithm (p->paramNlAlgo, p->saturationSlot, heaviestSaturationName)
                    && chooseAlgorithm (p->paramFxAlgo, p->effectSlot, heaviestEffectName);
            case defaultsWithReverb: setFloat (p->paramReverb, fullReverbPercent); return true;
            default: return true;
        }
    }

    void applyComparedDelay()
    {
        setChoice (p->paramDelayVT, SyncType::free);
        setLog (p->paramDelayL, comparedDelayMs);
        setLog (p->paramDelayR, comparedDelayMs);
        setFloat (p->paramFeedback, comparedFeedbackPercent);
        setFloat (p->paramMix, comparedMixPercent);
    }

    void load() { loadStereo (buffer, input); }

    void run()
    {
        load();
        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const int blockSize;
    std::unique_ptr<BrevantAudioProcessor> p = makeProcessorWithData();
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::vector<float> input = testSignal (blockSize);
    bool valid = false;
};

/** CPU time per second of audio, in percent of one core. */
inline double percentOfRealtime (double cpuSeconds, double blocks, int blockSize = defaultBlockSize)
{
    const double audioSeconds = blocks * blockSize / rigSampleRate;
    return audioSeconds > 0.0 ? 100.0 * cpuSeconds / audioSeconds : 0.0;
}

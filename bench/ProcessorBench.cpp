// The whole processor on stereo audio at 48 kHz in blocks of 512, as a host drives it. The figure to
// read is cpu_%_of_realtime: CPU time per second of audio, in percent of one core.
#include "ThreadClock.h"
#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/TestFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A data folder for the processors of this program (without one they pass audio untouched). */
void ensureDataFolder()
{
    static ScratchBaseFolders folders;
    static const auto data = ScratchBaseFolders::makeDataFolder (folders.appData);
    juce::ignoreUnused (data);
}

enum Setting
{
    plainOldDigital, // every algorithm "No FX"
    plainTape,
    plainModern,
    defaults, // as constructed: "Modern", "Low/High Cut" filter, "Hard Clip" saturation
    defaultsWithFeedbackAndModulation,
};

void processor (benchmark::State& state)
{
    ensureDataFolder();
    const auto setting = (Setting) state.range (0);

    auto p = makeProcessor();
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);

    if (setting <= plainModern)
    {
        setChoice (p->paramFiltAlgo, 0);
        setChoice (p->paramNlAlgo, 0);
        setChoice (p->paramFxAlgo, 0);
        setChoice (p->paramDlyType, (int) setting);
    }
    else if (setting == defaultsWithFeedbackAndModulation)
    {
        p->paramFeedback->setValueNotifyingHost (0.5f);
        p->paramModAmount->setValueNotifyingHost (0.3f);
    }

    // The reverb's worker prepares its response in the background; keep it out of the figures.
    waitUntilReady (p->reverb);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> input ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[(size_t) i] = 0.25f * std::sin (0.05f * (float) i) + 0.05f * std::sin (1.3f * (float) i);

    auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            std::copy (input.begin(), input.end(), buffer.getWritePointer (ch));
    };

    for (int block = 0; block < 40; ++block) // past the 50 ms ramps
    {
        fill();
        p->processBlock (buffer, midi);
    }

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        fill();
        p->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["cpu_%_of_realtime"] = 100.0 * cpuSeconds / audioSeconds;
    static const char* const names[] = { "plain, Old Digital", "plain, Tape", "plain, Modern", "default setting",
                                         "default, feedback 55 %, modulation 30 %" };
    state.SetLabel (names[setting]);
}
} // namespace

BENCHMARK (processor)->DenseRange (plainOldDigital, defaultsWithFeedbackAndModulation)->Unit (benchmark::kMicrosecond);

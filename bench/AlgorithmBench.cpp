// Cost of every algorithm of the filter, saturation and effect slots at 48 kHz on a steady signal.
// Each runs through its slot, one sample per call as the processor drives it, so the figures include
// the slot's per-sample work: the change check and the virtual call, and for the filter slot its
// modulation sources (oscillator and smoother, which run even at depth 0; the envelope follower only
// while its amount is not 0). Blocks of 512 are copied in and followed by the slot's end-of-block
// call; "No FX" is that floor alone.
// ns_per_sample: CPU time of this thread per sample (mono) or per left/right pair (stereo).
#include "ThreadClock.h"
#include "dsp/EffectSlot.h"
#include "dsp/FilterSlot.h"
#include "dsp/SaturationSlot.h"
#include "processor/ParameterTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int warmUpBlocks = 20; // past the 50 ms ramps some algorithms start with
constexpr float modulatedLfoAmount = 0.5f;

enum SlotKind
{
    filter,
    saturation,
    effect,
    modulatedFilter // the filter slot with its oscillator at modulatedLfoAmount
};

enum Channels
{
    mono,
    stereo
};

constexpr int lastAlgorithm = (int) parameterTable[ParameterIndex::filtAlgo].maximum;
static_assert (lastAlgorithm == (int) parameterTable[ParameterIndex::nlAlgo].maximum
                   && lastAlgorithm == (int) parameterTable[ParameterIndex::fxAlgo].maximum,
               "the table below gives every slot the same index range");

const char* const slotNames[] = { "filter", "saturation", "effect", "filter, LFO 0.5" };

/** Two tones, the right channel a little later: loud enough to drive the saturations. */
std::vector<float> testSignal (int offset)
{
    std::vector<float> x ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const auto t = (float) (i + offset);
        x[(size_t) i] = 0.5f * std::sin (0.05f * t) + 0.1f * std::sin (1.3f * t);
    }
    return x;
}

template <typename Slot>
void measure (benchmark::State& state, Slot& slot, int index, bool isStereo, const std::string& label)
{
    if (index >= slot.getNumAlgorithms())
    {
        state.SkipWithError ("no algorithm at this index");
        return;
    }

    // As in the processor's block: denormals would otherwise make the decaying states cost more.
    juce::ScopedNoDenormals noDenormals;

    slot.setIndex (index);
    slot.prepareToPlay (sampleRate, blockSize);

    const auto inputLeft = testSignal (0);
    const auto inputRight = testSignal (7);
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

    auto processBlock = [&]
    {
        std::copy (inputLeft.begin(), inputLeft.end(), left.begin());

        if (isStereo)
        {
            std::copy (inputRight.begin(), inputRight.end(), right.begin());
            for (int i = 0; i < blockSize; ++i)
                slot.processStereoSample (left[(size_t) i], right[(size_t) i]);
        }
        else
        {
            for (int i = 0; i < blockSize; ++i)
                slot.processMonoSample (left[(size_t) i]);
        }

        slot.processEndOfBlock();
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    };

    for (int block = 0; block < warmUpBlocks; ++block)
        processBlock();

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        processBlock();
    const double cpuSeconds = threadCpuSeconds() - cpuStart;

    const double samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = cpuSeconds / samples * 1e9;
    state.counters["cpu_%_of_realtime"] = 100.0 * cpuSeconds / (samples / sampleRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.SetLabel (slot.getAlgorithmName (index).toStdString() + " (" + label + ")");
}

void algorithm (benchmark::State& state)
{
    const auto kind = (SlotKind) state.range (0);
    const auto index = (int) state.range (1);
    const bool isStereo = state.range (2) == stereo;
    const std::string label = std::string (slotNames[kind]) + (isStereo ? ", stereo" : ", mono");

    switch (kind)
    {
        case filter:
        case modulatedFilter:
        {
            FilterSlot slot;
            slot.setLfoAmount (kind == modulatedFilter ? modulatedLfoAmount : 0.0f);
            measure (state, slot, index, isStereo, label);
            break;
        }
        case saturation:
        {
            SaturationSlot slot;
            measure (state, slot, index, isStereo, label);
            break;
        }
        case effect:
        {
            EffectSlot slot;
            measure (state, slot, index, isStereo, label);
            break;
        }
    }
}
} // namespace

// The modulated row runs the slot's default filter, "Low/High Cut" (index 1).
BENCHMARK (algorithm)
    ->ArgNames ({ "slot", "index", "stereo" })
    ->ArgsProduct ({ { filter, saturation, effect },
                     benchmark::CreateDenseRange (0, lastAlgorithm, 1),
                     { mono, stereo } })
    ->Args ({ modulatedFilter, 1, stereo });

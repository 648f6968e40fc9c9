// Per-sample cost of the delay-line models, the TPT filters, the oscillators and the envelope
// follower, each run over blocks of 512 samples (items/s = samples/s).
#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/MultimodeTPTFilter.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/SimpleSineLFO.h"
#include "dsp/StateVariableTPTFilter.h"
#include "processor/EngineConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

std::vector<float> testSignal()
{
    std::vector<float> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[(size_t) i] = 0.5f * std::sin (0.05f * (float) i) + 0.1f * std::sin (1.3f * (float) i);
    return x;
}

enum Model
{
    oldDigital,
    tape,
    modern
};

enum DelayMotion
{
    steady,    // constant delay: the usual case
    modulated, // delay moving every sample (fades restart as soon as one ends)
    frozen     // reading a loop while freezeStep replaces the write
};

void delayLine (benchmark::State& state)
{
    const auto model = (Model) state.range (0);
    const auto motion = (DelayMotion) state.range (1);

    // The line keeps pointers to buffer and writeIndex, so both are declared before it and so
    // outlive it; they are destroyed only after the line.
    juce::AudioBuffer<float> buffer (1, delayMemoryLength);
    int writeIndex = 0;
    std::unique_ptr<AbstractDelayLine> line;
    // Only the three models passed by delayLineArguments reach this switch, and each one builds
    // its own delay-line class over the same buffer.
    switch (model)
    {
        case oldDigital: line = std::make_unique<DelayLineZeroFade> (&buffer, &writeIndex); break;
        case tape: line = std::make_unique<DelayLineLinearFiltRead> (&buffer, &writeIndex); break;
        case modern: line = std::make_unique<DelayLineThiran1AllpassFade> (&buffer, &writeIndex); break;
    }

    // At 48 kHz this is a delay of about 0.5 s, with a fractional part of 0.37 sample.
    const float baseDelay = 24000.37f;
    line->prepareToPlay (sampleRate, baseDelay);
    line->reset();
    line->setSlewFrequency (1.0f);

    const auto x = testSignal();
    // 30000 writes go past the longest delay reached, 24000.37 + 100 samples, so every read falls
    // on written audio.
    for (int i = 0; i < 30000; ++i) // fill past the delay so reads see audio
        line->writeSample (x[(size_t) (i % blockSize)]);

    AbstractDelayLine* l = line.get(); // per-sample virtual calls, as the processor makes them
    float phase = 0.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            float d = baseDelay;
            if (motion == modulated)
            {
                // At 0.001 rad per sample, one cycle takes about 6283 samples, about 7.6 Hz at 48
                // kHz, and the delay swings ±100 samples around baseDelay.
                phase += 0.001f;
                d += 100.0f * std::sin (phase);
            }
            sum += l->readSample (d);
            if (motion == frozen)
                l->freezeStep (juce::roundToInt (d));
            else
                l->writeSample (x[(size_t) i]);
        }
        // As in the engine, denormals are flushed once a block rather than on each sample.
        l->flushDenormals();
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Registers 3 models × 3 motions = 9 runs, named by model and motion.
void delayLineArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "model", "motion" });
    for (int m : { oldDigital, tape, modern })
        for (int motion : { steady, modulated, frozen })
            b->Args ({ m, motion });
}

// The test signal through a per-sample process, block by block, each block ended as the engine ends it.
template <typename Process, typename EndOfBlock>
void runPerSample (benchmark::State& state, Process&& process, EndOfBlock&& endOfBlock)
{
    // Outputs are summed and passed to DoNotOptimize, so the calls can't be dropped as unused.
    const auto x = testSignal();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float v : x)
            sum += process (v);
        endOfBlock();
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

template <typename Filter>
void runFilter (benchmark::State& state, Filter& filter)
{
    // The filter works once a sample and flushes its denormals once a block.
    runPerSample (
        state, [&] (float v) { return filter.processSample (v); }, [&] { filter.flushDenormals(); });
}

void onePoleFilter (benchmark::State& state)
{
    OnePoleTPTFilter filter;
    filter.prepareToPlay (sampleRate);
    // The type comes from DenseRange (0, 2): three runs, one per type index.
    filter.setType ((int) state.range (0));
    filter.setCutoff (1000.0f);
    runFilter (state, filter);
}

void stateVariableFilter (benchmark::State& state)
{
    StateVariableTPTFilter filter;
    filter.prepareToPlay (sampleRate);
    filter.setType ((int) state.range (0));
    filter.setCutoff (1000.0f);
    // Q = 1/√2, the Butterworth value, so there is no resonant peak.
    filter.setQ (0.70710677f);
    runFilter (state, filter);
}

// Types 0-8, then 9 = biquad mode, 10 = biquad mode with saturating states.
void multimodeFilter (benchmark::State& state)
{
    MultimodeTPTFilter filter;
    filter.prepareToPlay (sampleRate);
    // An index below numTypes selects one of the filter's own types, with gain 2 and cutoff 1000
    // Hz. An index equal to numTypes runs plain biquad coefficients, and any index above it runs
    // them with saturation too.
    const int type = (int) state.range (0);
    if (type < MultimodeTPTFilter::numTypes)
    {
        filter.setGain (2.0f);
        filter.setType (type);
        filter.setCutoff (1000.0);
    }
    else
    {
        // The first three values sum to 0.27, the same as 1 − 1.143 + 0.413, which in the usual
        // b0, b1, b2, a1, a2 order gives a gain of 1 at DC.
        filter.setBiquadCoefficients (0.0675f, 0.135f, 0.0675f, -1.143f, 0.413f);
        if (type > MultimodeTPTFilter::numTypes)
            filter.enableSaturation();
    }
    runFilter (state, filter);
}

void sineLfo (benchmark::State& state)
{
    SimpleSineLFO lfo;
    lfo.prepareToPlay (sampleRate, 0.0);
    lfo.setFrequency (3.0);
    // The calls go through the base pointer, so the virtual call is counted, as with the delay
    // line.
    AbstractLFO* l = &lfo;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sum += l->getNextSample();
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void expanderGain (benchmark::State& state)
{
    EnvelopeFollower follower;
    follower.setThreshold ((float) state.range (0));
    follower.prepareToPlay (sampleRate);
    runPerSample (
        state, [&] (float v) { return follower.getExpanderGain (v); }, [&] { follower.flushDenormals(); });
}
} // namespace

BENCHMARK (delayLine)->Apply (delayLineArguments);
BENCHMARK (onePoleFilter)->ArgName ("type")->DenseRange (0, 2);
BENCHMARK (stateVariableFilter)->ArgName ("type")->DenseRange (0, 2);
// Eleven runs: the filter's own types, then the biquad and the saturating biquad.
BENCHMARK (multimodeFilter)->ArgName ("type")->DenseRange (0, 10);
BENCHMARK (sineLfo);
// -100 dB: expander off; 0 dB: the test signal lies below it and the power function runs.
BENCHMARK (expanderGain)->ArgName ("thresholdDb")->Arg (-100)->Arg (0);

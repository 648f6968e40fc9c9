// Cost per base-rate sample of the 2x oversampler's round trip (up, then down, one sample per call as
// the processor makes them), beside a plain 25-tap half-band FIR written as straight loops.
#include "ThreadClock.h"
#include "dsp/OversamplingFIRPolyphase2V2.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int blockSize = 512;

std::vector<float> testSignal()
{
    std::vector<float> x (blockSize);
    for (int i = 0; i < blockSize; ++i)
        x[(size_t) i] = 0.5f * std::sin (0.05f * (float) i) + 0.1f * std::sin (1.3f * (float) i);
    return x;
}

struct Ours
{
    juce::AudioBuffer<float> buffer { 2, 2 };
    OversamplingFIRPolyphase2V2 oversampler { 0, &buffer };

    float run (const std::vector<float>& x) noexcept
    {
        float sum = 0.0f;
        for (float v : x)
        {
            oversampler.processSamplesUp (&v, 1);
            oversampler.processSamplesDown (&v, 1);
            sum += v;
        }
        return sum;
    }
};

/** The yardstick: the same 25 taps as one full-length FIR at the twice rate, zero-stuffed input on
    the way up (both outputs computed over all taps), every other output computed on the way down. */
struct PlainHalfband
{
    static constexpr int taps = 25;
    float h[taps] {};
    float upHistory[taps] {};
    float downHistory[taps] {};
    float twice[2] {};

    PlainHalfband()
    {
        h[taps / 2] = OversamplingFIRPolyphase2V2::centreCoefficient;
        for (int k = 0; k < OversamplingFIRPolyphase2V2::numCoefficients; ++k)
            h[taps / 2 + 11 - 2 * k] = h[taps / 2 - 11 + 2 * k] = OversamplingFIRPolyphase2V2::halfbandCoefficients[k];
    }

    static void push (float* history, float x) noexcept
    {
        for (int j = taps - 1; j > 0; --j)
            history[j] = history[j - 1];
        history[0] = x;
    }

    float dot (const float* history) const noexcept
    {
        float sum = 0.0f;
        for (int j = 0; j < taps; ++j)
            sum += h[j] * history[j];
        return sum;
    }

    float run (const std::vector<float>& x) noexcept
    {
        float sum = 0.0f;
        for (float v : x)
        {
            push (upHistory, 2.0f * v);
            twice[0] = dot (upHistory);
            push (upHistory, 0.0f);
            twice[1] = dot (upHistory);

            push (downHistory, twice[0]);
            push (downHistory, twice[1]);
            sum += dot (downHistory);
        }
        return sum;
    }
};

void BM_Oversampling_RoundTrip (benchmark::State& state)
{
    Ours ours;
    const auto x = testSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize (ours.run (x));
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_PlainHalfband_RoundTrip (benchmark::State& state)
{
    PlainHalfband plain;
    const auto x = testSignal();
    for (auto _ : state)
        benchmark::DoNotOptimize (plain.run (x));
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// CPU time of this thread, the two alternating block by block so both see the same machine load;
// ns per base-rate sample of each, and ratio = ours / plain.
void BM_Oversampling_RatioToPlain (benchmark::State& state)
{
    Ours ours;
    PlainHalfband plain;
    const auto x = testSignal();
    constexpr int burst = 16;
    double oursSeconds = 0.0, plainSeconds = 0.0;

    for (auto _ : state)
    {
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            benchmark::DoNotOptimize (ours.run (x));
        const double t1 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            benchmark::DoNotOptimize (plain.run (x));
        const double t2 = threadCpuSeconds();

        oursSeconds += t1 - t0;
        plainSeconds += t2 - t1;
    }

    const double samples = (double) state.iterations() * burst * blockSize;
    state.counters["ours_ns"] = oursSeconds / samples * 1e9;
    state.counters["plain_ns"] = plainSeconds / samples * 1e9;
    state.counters["ratio"] = plainSeconds > 0.0 ? oursSeconds / plainSeconds : 0.0;
}
} // namespace

BENCHMARK (BM_Oversampling_RoundTrip);
BENCHMARK (BM_PlainHalfband_RoundTrip);
BENCHMARK (BM_Oversampling_RatioToPlain);

// Our convolution engine against zita-convolver (one thread, quantum = block), stereo, with the
// built-in response at 44.1 kHz, side by side in the same run.
#include "SideBySide.h"
#include "ThreadClock.h"
#include "dsp/ConvolutionEngine.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int responseFrames = 70560;

void waitUntilReady (const ConvolutionEngine& engine)
{
    while (! engine.isReady())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

// The response exactly as our engine uses it: its output for a unit impulse.
const std::vector<float>& preparedResponse()
{
    static const std::vector<float> response = []
    {
        auto engine = std::make_unique<ConvolutionEngine>();
        engine->prepare (rate);
        waitUntilReady (*engine);
        std::vector<float> h ((size_t) responseFrames, 0.0f);
        h[0] = 1.0f;
        for (size_t done = 0; done < h.size(); done += 4096)
            engine->process (h.data() + done, (int) std::min<size_t> (4096, h.size() - done), 0);
        return h;
    }();
    return response;
}

std::vector<float> testSignal (int length)
{
    std::vector<float> x ((size_t) length);
    unsigned state = 12345u;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = (float) (state >> 8) / (float) (1u << 23) - 1.0f;
    }
    return x;
}

/** One engine called with blocks of `block` samples. */
struct OurStereo
{
    explicit OurStereo (int block, double sampleRate = rate)
        : blockSize (block),
          input (testSignal (2 * blockSize)),
          left ((size_t) blockSize),
          right ((size_t) blockSize)
    {
        engine = std::make_unique<ConvolutionEngine>();
        engine->prepare (sampleRate);
        waitUntilReady (*engine);
    }

    void run() noexcept
    {
        std::memcpy (left.data(), input.data(), sizeof (float) * (size_t) blockSize);
        std::memcpy (right.data(), input.data() + blockSize, sizeof (float) * (size_t) blockSize);
        engine->process (left.data(), blockSize, 0);
        engine->process (right.data(), blockSize, 1);
    }

    int blockSize;
    std::vector<float> input, left, right;
    std::unique_ptr<ConvolutionEngine> engine;
};

struct ZitaStereo
{
    explicit ZitaStereo (int block)
        : blockSize (block),
          input (testSignal (2 * block))
    {
        auto h = preparedResponse();
        // One partition size equal to the quantum: a single level, processed in the caller's thread.
        convolver.configure (2, 2, (uint32_t) h.size(), (uint32_t) block, (uint32_t) block, (uint32_t) block, 0.5f);
        convolver.impdata_create (0, 0, 1, h.data(), 0, (int) h.size());
        convolver.impdata_create (1, 1, 1, h.data(), 0, (int) h.size());
        convolver.start_process (0, SCHED_OTHER);
    }

    ~ZitaStereo()
    {
        convolver.stop_process();
        while (! convolver.check_stop())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        convolver.cleanup();
    }

    void run() noexcept
    {
        std::memcpy (convolver.inpdata (0), input.data(), sizeof (float) * (size_t) blockSize);
        std::memcpy (convolver.inpdata (1), input.data() + blockSize, sizeof (float) * (size_t) blockSize);
        convolver.process();
        benchmark::DoNotOptimize (convolver.outdata (0)[0]);
        benchmark::DoNotOptimize (convolver.outdata (1)[0]);
    }

    int blockSize;
    std::vector<float> input;
    Convproc convolver;
};

void BM_ConvolutionEngine_Stereo (benchmark::State& state)
{
    OurStereo ours ((int) state.range (0));
    for (auto _ : state)
    {
        ours.run();
        benchmark::DoNotOptimize (ours.left.data());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void BM_ZitaConvolver_Stereo (benchmark::State& state)
{
    ZitaStereo zita ((int) state.range (0));
    for (auto _ : state)
        zita.run();
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

// Alternates the two in bursts of 16 blocks; ratio = ours / zita.
void BM_ConvolutionEngine_RatioToZita (benchmark::State& state)
{
    const int block = (int) state.range (0);
    OurStereo ours (block);
    ZitaStereo zita (block);
    runSideBySide (state, ours, zita, 16, "zita", { "us", 1e6 });
}

// Per stereo sample at host blocks of 64 and 512 (48 kHz), alternated in bursts of the same samples;
// ratio = block 64 / block 512. The work of the larger partitions is spread over the small blocks:
// a second burst of 64 times each block on its own, and worst64_us is the costliest block (the median
// over the rounds of each position in a cycle of 64 blocks, the largest of those), mean64_us the mean
// of those medians.
void BM_ConvolutionEngine_Block64Over512 (benchmark::State& state)
{
    constexpr int small = 64, large = 512, cycle = 64;
    OurStereo ours64 (small, 48000.0);
    OurStereo ours512 (large, 48000.0);
    std::vector<std::vector<double>> smallBlockSeconds (cycle);
    double seconds64 = 0.0, seconds512 = 0.0, samples = 0.0;

    for (auto _ : state)
    {
        const double t0 = threadCpuSeconds();
        for (int block = 0; block < cycle; ++block)
            ours64.run();
        const double t1 = threadCpuSeconds();
        for (int block = 0; block < cycle * small / large; ++block)
            ours512.run();
        const double t2 = threadCpuSeconds();

        seconds64 += t1 - t0;
        seconds512 += t2 - t1;
        samples += cycle * small;

        for (int block = 0; block < cycle; ++block)
        {
            const double start = threadCpuSeconds();
            ours64.run();
            smallBlockSeconds[(size_t) block].push_back (threadCpuSeconds() - start);
        }

        benchmark::ClobberMemory();
    }
    double worst = 0.0, sum = 0.0;
    for (auto& times : smallBlockSeconds)
    {
        std::nth_element (times.begin(), times.begin() + (long) times.size() / 2, times.end());
        const double median = times[times.size() / 2];
        worst = std::max (worst, median);
        sum += median;
    }

    state.counters["block64_ns_per_sample"] = seconds64 / samples * 1e9;
    state.counters["block512_ns_per_sample"] = seconds512 / samples * 1e9;
    state.counters["ratio"] = seconds512 > 0.0 ? seconds64 / seconds512 : 0.0;
    state.counters["worst64_us"] = worst * 1e6;
    state.counters["mean64_us"] = sum / cycle * 1e6;
}

// What a host pays that sends calls smaller than the block it announced (split at automation
// points, loop ends, tempo changes; the engine never hears the announced size): per stereo sample at
// calls of 16, 64 and 512 samples; the argument is the rate. One engine per call size, each timed in
// turn over the same stretch of signal, long enough for every band's spread-out work to come round,
// so that all see the same load. ratio16 and ratio64 = cost at calls of 16 or 64 / cost at calls of
// 512; load512_percent = the cost at calls of 512 as a share of real time.
void BM_ConvolutionEngine_CallSizes (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    constexpr int stretch = 32768;
    constexpr int callSizes[] = { 16, 64, 512 };
    constexpr size_t sizes = std::size (callSizes);
    std::vector<std::unique_ptr<OurStereo>> engines;
    for (int calls : callSizes)
        engines.push_back (std::make_unique<OurStereo> (calls, sampleRate));
    double seconds[sizes] {};

    for (auto _ : state)
    {
        for (size_t k = 0; k < sizes; ++k)
        {
            const double start = threadCpuSeconds();
            for (int done = 0; done < stretch; done += callSizes[k])
                engines[k]->run();
            seconds[k] += threadCpuSeconds() - start;
        }

        benchmark::ClobberMemory();
    }

    const double samples = (double) state.iterations() * stretch;
    for (size_t k = 0; k < sizes; ++k)
        state.counters["calls" + std::to_string (callSizes[k]) + "_ns_per_sample"] = seconds[k] / samples * 1e9;
    state.counters["ratio16"] = seconds[0] / seconds[2];
    state.counters["ratio64"] = seconds[1] / seconds[2];
    state.counters["load512_percent"] = seconds[2] / samples * sampleRate * 100.0;
}

// From prepare to ready for a new engine at 48 kHz (reading the response, resampling, partitioning),
// as a new plug-in instance goes through it.
void BM_ConvolutionEngine_Preparation (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto engine = std::make_unique<ConvolutionEngine>();
        const auto start = std::chrono::steady_clock::now();
        engine->prepare (48000.0);
        while (! engine->isReady())
            std::this_thread::yield();
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (std::chrono::duration<double> (took).count());
    }
}
} // namespace

BENCHMARK (BM_ConvolutionEngine_Block64Over512)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConvolutionEngine_CallSizes)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConvolutionEngine_Preparation)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ConvolutionEngine_Stereo)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ZitaConvolver_Stereo)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConvolutionEngine_RatioToZita)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);

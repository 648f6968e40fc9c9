// Our convolution engine against zita-convolver (one thread, quantum = block), stereo, with the
// built-in response at 44.1 kHz, side by side in the same run.
#include "SideBySide.h"
#include "dsp/ConvolutionEngine.h"

#include <benchmark/benchmark.h>
#include <zita-convolver.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sched.h>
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
        engine->prepare (rate, 4096);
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

struct OurStereo
{
    explicit OurStereo (int block)
        : blockSize (block),
          input (testSignal (2 * block)),
          left ((size_t) block),
          right ((size_t) block)
    {
        engine = std::make_unique<ConvolutionEngine>();
        engine->prepare (rate, block);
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
} // namespace

BENCHMARK (BM_ConvolutionEngine_Stereo)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ZitaConvolver_Stereo)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConvolutionEngine_RatioToZita)->RangeMultiplier (2)->Range (64, 1024)->Unit (benchmark::kMicrosecond);

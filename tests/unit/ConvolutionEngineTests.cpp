#include "dsp/ConvolutionEngine.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/StressScale.h"
#include "unit/DspTestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int usedFrames = 70560; // 1.6 s of the built-in response
constexpr int fadeFrom = 61740;   // 1.4 s
constexpr float tolerance = 2e-5f;

// What a listener should get for a unit impulse at 44.1 kHz: the committed response, faded out
// from 1.4 s to 1.6 s and normalised to a sum of squares of 0.25. Read from the file, not from the engine.
const std::vector<float>& expectedResponse()
{
    static const std::vector<float> response = []
    {
        juce::WavAudioFormat format;
        auto* stream = new juce::FileInputStream (juce::File (QUORVANE_SOURCE_DIR "/resources/Reverbm7min.wav"));
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));
        EXPECT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_GE (reader->lengthInSamples, usedFrames);

        juce::AudioBuffer<float> buffer (1, usedFrames);
        reader->read (&buffer, 0, usedFrames, 0, true, false);
        std::vector<float> h (buffer.getReadPointer (0), buffer.getReadPointer (0) + usedFrames);

        for (int i = fadeFrom; i < usedFrames; ++i)
            h[(size_t) i] *= 1.0f - (float) (i - fadeFrom) / (float) (usedFrames - fadeFrom - 1);

        // Summed in single precision, in order, as the engine does: its gain is then the same to the last bit or so.
        float energy = 0.0f;
        for (float v : h)
            energy += v * v;
        for (auto& v : h)
            v *= 0.5f / std::sqrt (energy);
        return h;
    }();
    return response;
}

// Runs a signal through one channel in calls of the given sizes (cycled).
std::vector<float> convolve (ConvolutionEngine& engine, std::vector<float> x, int channel, const std::vector<int>& cuts)
{
    size_t done = 0;
    for (size_t c = 0; done < x.size(); ++c)
    {
        const int n = (int) std::min<size_t> ((size_t) cuts[c % cuts.size()], x.size() - done);
        engine.process (x.data() + done, n, channel);
        done += (size_t) n;
    }
    return x;
}

std::vector<float> impulse (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}

float maxDifference (const std::vector<float>& a, const std::vector<float>& b, size_t count)
{
    float worst = 0.0f;
    for (size_t i = 0; i < count; ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}

/** Runs the engine's waitWhilePreparing on a thread of its own; true when it returned within the
    limit. Past it the engine and that thread are left behind (the test fails), so that a wait that
    never ends cannot hold the whole test binary. */
bool waitEndsWithin (std::unique_ptr<ConvolutionEngine>& engine, std::chrono::milliseconds limit)
{
    auto ended = std::make_shared<std::promise<void>>();
    auto future = ended->get_future();
    std::thread (
        [waiting = engine.get(), ended]
        {
            waiting->waitWhilePreparing();
            ended->set_value();
        })
        .detach();

    if (future.wait_for (limit) == std::future_status::ready)
        return true;

    engine.release(); // still being waited on
    return false;
}

double energyDb (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        e += (double) x[i] * x[i];
    return 10.0 * std::log10 (e + 1e-30);
}
} // namespace

TEST (ConvolutionEngine, LeavesSamplesUntouchedUntilPreparedAndAfterEveryChange)
{
    auto engine = std::make_unique<ConvolutionEngine>();
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (engine.get()) % 32, 0u);

    const auto original = dsptest::noise (600, 1u);
    auto x = original;
    engine->process (x.data(), (int) x.size(), 0);
    engine->process (x.data(), (int) x.size(), 1);
    EXPECT_EQ (x, original);

    engine->prepare (44100.0);
    ASSERT_TRUE (waitUntilReady (*engine));

    // A new rate takes effect at once: not ready until the new preparation is done.
    engine->prepare (48000.0);
    engine->process (x.data(), (int) x.size(), 0);
    EXPECT_EQ (x, original);
    ASSERT_TRUE (waitUntilReady (*engine));

    // Nothing to do, or a channel the engine does not have.
    engine->process (x.data(), 0, 0);
    engine->process (x.data(), (int) x.size(), 2);
    engine->process (x.data(), (int) x.size(), -1);
    EXPECT_EQ (x, original);
}

TEST (ConvolutionEngine, UnitImpulseGivesTheFadedNormalisedResponseOnBothChannels)
{
    const auto& h = expectedResponse();
    ConvolutionEngine engine;
    engine.prepare (44100.0);
    ASSERT_TRUE (waitUntilReady (engine));

    // The whole response on channel 0 (in calls of 441, as a host at 44.1 kHz might make them);
    // its start is enough to show channel 1 is the same.
    for (int channel : { 0, 1 })
    {
        SCOPED_TRACE (channel);
        const int length = channel == 0 ? usedFrames + 2048 : 4096;
        const auto y = convolve (engine, impulse (length), channel, { channel == 0 ? 441 : 512 });
        EXPECT_LT (maxDifference (y, h, std::min (h.size(), y.size())), tolerance);

        float after = 0.0f;
        for (size_t i = h.size(); i < y.size(); ++i)
            after = std::max (after, std::abs (y[i]));
        EXPECT_LT (after, tolerance) << "nothing follows the end of the response";
    }
}

TEST (ConvolutionEngine, MatchesDirectConvolutionForEveryBlockSizeAndAnyCutOfTheCalls)
{
    const auto& h = expectedResponse();
    const int length = 5000;
    const auto x = dsptest::noise (length, 2u);

    std::vector<float> direct ((size_t) length);
    const float* hp = h.data();
    const float* xp = x.data();
    for (int n = 0; n < length; ++n)
    {
        double sum = 0.0;
        for (int k = 0; k <= n; ++k)
            sum += (double) hp[k] * xp[n - k];
        direct[(size_t) n] = (float) sum;
    }

    std::mt19937 rng (3u);
    std::vector<int> randomCuts (64);
    for (auto& c : randomCuts)
        c = std::uniform_int_distribution<int> (0, 1100) (rng);

    // One engine through all call sizes: preparing again at the same rate clears the running state.
    ConvolutionEngine engine;
    for (int blockSize : { 1, 64, 100, 128, 129, 256, 441, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        engine.prepare (44100.0);
        ASSERT_TRUE (waitUntilReady (engine));

        // Long enough to cross several partitions and calls, no longer: the reference is costly.
        const size_t used = (size_t) std::min (length, std::max (1200, 3 * blockSize));
        const std::vector<float> xs (x.begin(), x.begin() + (long) used);

        const auto inBlocks = convolve (engine, xs, 0, { std::max (1, blockSize) });
        EXPECT_LT (maxDifference (inBlocks, direct, used), tolerance);

        const auto randomlyCut = convolve (engine, xs, 1, randomCuts);
        EXPECT_LT (maxDifference (randomlyCut, direct, used), tolerance);
    }
}

TEST (ConvolutionEngine, ImpulsesThroughTheWholeResponseMatchTheSumOfShiftedResponses)
{
    // Impulses in every part of the response, so that their responses overlap throughout: each must
    // meet every stretch of the response exactly once, whatever the block size and however the
    // calls cut the signal. The response (70,560 samples) is not a whole number of any partition.
    const auto& h = expectedResponse();
    struct Impulse
    {
        int at;
        float gain;
    };
    const Impulse impulses[] = { { 0, 1.0f },    { 37, -0.5f },    { 777, 0.75f },   { 4099, -0.25f },
                                 { 9001, 0.5f }, { 20011, -1.0f }, { 33333, 0.25f }, { 61000, 0.5f } };
    const int length = 61000 + usedFrames + 512;

    std::vector<float> x ((size_t) length, 0.0f), expected ((size_t) length, 0.0f);
    for (auto [at, gain] : impulses)
    {
        x[(size_t) at] = gain;
        for (size_t i = 0; i < h.size(); ++i)
            expected[(size_t) at + i] += gain * h[i];
    }

    std::mt19937 rng (7u);
    std::vector<int> randomCuts (97);
    for (auto& c : randomCuts)
        c = std::uniform_int_distribution<int> (1, 700) (rng);

    const std::vector<int> cases[] = { { 1 }, { 37 }, { 64 }, { 512 }, { 4096 }, randomCuts };

    ConvolutionEngine engine;
    for (const auto& cuts : cases)
    {
        SCOPED_TRACE ("first call " + std::to_string (cuts[0]));
        engine.prepare (44100.0);
        ASSERT_TRUE (waitUntilReady (engine));

        const auto y = convolve (engine, x, 1, cuts);
        EXPECT_LT (maxDifference (y, expected, y.size()), tolerance);
    }
}

TEST (ConvolutionEngine, OutputIsTheSameHoweverTheCallsCutTheSignal)
{
    // A host announces its largest block and sends what it likes: single samples, odd sizes, the
    // announced size, or more. Long enough to reach the response's longest partitions at every rate.
    struct Case
    {
        double rate;
        int referenceCalls;
    };
    const Case cases[] = { { 48000.0, 4096 }, { 44100.0, 512 }, { 96000.0, 4096 }, { 192000.0, 512 } };
    const std::vector<std::vector<int>> cutsToTry = { { 1 }, { 7, 1, 331, 64, 13, 1000 }, { 512 }, { 4096 } };
    const auto x = dsptest::noise (70000, 9u);

    // Under the sanitizers, the first case only.
    const size_t numCases = stressScale() < 1.0 ? 1 : std::size (cases);
    ConvolutionEngine engine;

    for (size_t k = 0; k < numCases; ++k)
    {
        const auto [rate, referenceCalls] = cases[k];
        engine.prepare (rate);
        ASSERT_TRUE (waitUntilReady (engine));
        const auto reference = convolve (engine, x, 0, { referenceCalls });

        for (const auto& cuts : cutsToTry)
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, against calls of " + std::to_string (referenceCalls)
                          + ", first call " + std::to_string (cuts[0]));
            engine.prepare (rate); // the same rate: only clears the running state
            const auto y = convolve (engine, x, 1, cuts);
            EXPECT_LT (maxDifference (y, reference, y.size()), 1e-5f);
        }
    }
}

TEST (ConvolutionEngine, SmallBlocksAtTheHighestRateGiveWhatOneLargeBlockGives)
{
    // At 192 kHz the response reaches its longest partitions: small calls give what large ones give.
    const auto x = dsptest::noise (330000, 8u);
    ConvolutionEngine engine;
    engine.prepare (192000.0);
    ASSERT_TRUE (waitUntilReady (engine));
    const auto reference = convolve (engine, x, 0, { 16384 });

    engine.prepare (192000.0); // the same rate: only clears the running state
    const auto y = convolve (engine, x, 0, { 1, 61, 64, 300 });
    EXPECT_LT (maxDifference (y, reference, y.size()), tolerance);
}

TEST (ConvolutionEngine, PreparesTheSameDecayAtEveryCommonSampleRate)
{
    const auto& h = expectedResponse();
    const double windowSeconds = 0.1;
    const int windows = 16; // 1.6 s

    // Large calls keep the long responses quick to run; the call size is not the subject here.
    const int blockSize = 16384;
    ConvolutionEngine engine;
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        engine.prepare (rate);
        ASSERT_TRUE (waitUntilReady (engine));

        const double f = rate / 44100.0;
        const auto y = convolve (engine, impulse ((int) (1.8 * rate)), 0, { blockSize });

        // The response is resampled to f times as many samples and scaled by 1 / f, so that a steady
        // sound through it is as loud at every rate: its energy shrinks as 1 / f.
        double energy = 0.0;
        for (float v : y)
            energy += (double) v * v;
        EXPECT_NEAR (energy, 0.25 / f, 0.0025 / f);

        for (int w = 0; w < windows; ++w)
        {
            const auto at = [&] (double seconds, double r) { return (size_t) std::lround (seconds * r); };
            const double expected = energyDb (h, at (w * windowSeconds, 44100.0), at ((w + 1) * windowSeconds, 44100.0))
                - 10.0 * std::log10 (f);
            const double got = energyDb (y, at (w * windowSeconds, rate), at ((w + 1) * windowSeconds, rate));
            EXPECT_NEAR (got, expected, 0.25) << "window " << w;
        }

        float after = 0.0f;
        for (size_t i = (size_t) std::ceil (usedFrames * f) + 64; i < y.size(); ++i)
            after = std::max (after, std::abs (y[i]));
        EXPECT_LT (after, tolerance) << "the response ends where it ends at 44.1 kHz";
    }
}

TEST (ConvolutionEngine, RateAtOrBelowZeroLeavesTheEngineNotReady)
{
    ConvolutionEngine engine;
    const auto original = dsptest::noise (256, 4u);

    for (double rate : { 0.0, -44100.0 })
    {
        engine.prepare (rate);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_FALSE (engine.isReady());

        auto x = original;
        engine.process (x.data(), (int) x.size(), 0);
        EXPECT_EQ (x, original);
    }

    engine.prepare (44100.0);
    EXPECT_TRUE (waitUntilReady (engine));
}

TEST (ConvolutionEngine, WaitingWhilePreparingEndsOnceNothingIsUnderWay)
{
    // An offline render waits here before it processes: the wait ends at once when nothing was
    // asked for or the engine is ready, outlasts a preparation that a newer one replaces, and ends
    // also when the preparation gives no ready engine.
    const auto atOnce = std::chrono::seconds (5); // "at once", with room for a loaded sanitizer build
    const auto preparing = std::chrono::seconds (60);
    auto steps = std::make_shared<std::atomic<int>> (0); // outlives an engine left behind

    auto engine = std::make_unique<ConvolutionEngine>();
    ASSERT_TRUE (waitEndsWithin (engine, atOnce)) << "nothing was asked for";

    // Slowed, so that the second request comes while the first preparation is under way.
    engine->setPreparationStepHook (
        [steps]
        {
            ++*steps;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    engine->prepare (48000.0);
    while (steps->load() == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    engine->prepare (96000.0);
    ASSERT_TRUE (waitEndsWithin (engine, preparing));
    EXPECT_TRUE (engine->isReady()) << "the wait ended with the replaced preparation";

    engine->setPreparationStepHook ({});
    ASSERT_TRUE (waitEndsWithin (engine, atOnce)) << "already ready";

    engine->prepare (0.0);
    ASSERT_TRUE (waitEndsWithin (engine, preparing));
    EXPECT_FALSE (engine->isReady());
}

TEST (ConvolutionEngine, SecondPrepareWithTheSameSettingsOnlyClearsTheTail)
{
    const auto& h = expectedResponse();
    ConvolutionEngine engine;
    engine.prepare (44100.0);
    ASSERT_TRUE (waitUntilReady (engine));

    convolve (engine, dsptest::noise (3000, 5u), 0, { 256 });
    engine.prepare (44100.0);
    EXPECT_TRUE (engine.isReady()) << "no new preparation";

    const auto y = convolve (engine, impulse (4096), 0, { 256 });
    EXPECT_LT (maxDifference (y, h, y.size()), tolerance) << "the noise's tail is gone";
}

TEST (ConvolutionEngine, PreparationRequestedWhileTheWorkerRunsIsNotLost)
{
    const auto& h = expectedResponse();

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        ConvolutionEngine engine;
        engine.prepare (48000.0);
        std::this_thread::sleep_for (std::chrono::milliseconds (attempt * 5));
        engine.prepare (96000.0);
        engine.prepare (44100.0);
        ASSERT_TRUE (waitUntilReady (engine));

        // Prepared for the last settings: at 44.1 kHz an impulse gives the response itself.
        const auto y = convolve (engine, impulse (8192), 0, { 1024 });
        EXPECT_LT (maxDifference (y, h, y.size()), tolerance) << "attempt " << attempt;
    }
}

TEST (ConvolutionEngine, DestroyingItWhilePreparingReturnsPromptly)
{
    for (int delayMs : { 0, 2, 20 })
    {
        auto engine = std::make_unique<ConvolutionEngine>();
        engine->prepare (192000.0); // the longest preparation there is
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        const auto start = std::chrono::steady_clock::now();
        engine.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT (took, std::chrono::milliseconds (900)) << "the worker was not stopped in time";
    }
}

TEST (ConvolutionEngine, DestroyedWhileASlowedWorkerPreparesItWaitsForTheStepUnderWayAndNothingRunsAfter)
{
    // Every step of the worker slowed down; in the second case the step under way when the engine is
    // destroyed (inside the resampling) takes longer than any fixed stop timeout would wait.
    struct Case
    {
        int slowStep;
        int slowMilliseconds;
    };

    for (auto [slowStep, slowMilliseconds] : { Case { 3, 30 }, Case { 15, 1500 } })
    {
        SCOPED_TRACE ("destroyed in step " + std::to_string (slowStep));
        std::atomic<int> started { 0 }, finished { 0 }, afterDestruction { 0 };
        std::atomic<bool> destroyed { false };

        auto engine = std::make_unique<ConvolutionEngine>();
        engine->setPreparationStepHook (
            [&]
            {
                if (destroyed.load())
                    ++afterDestruction;
                const int step = ++started;
                std::this_thread::sleep_for (std::chrono::milliseconds (step == slowStep ? slowMilliseconds : 5));
                ++finished;
            });
        engine->prepare (48000.0); // reads, resamples and partitions the response

        while (started.load() < slowStep)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto start = std::chrono::steady_clock::now();
        engine.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        destroyed = true;

        EXPECT_EQ (finished.load(), started.load()) << "a step was still running when the engine was gone";
        EXPECT_LT (took, std::chrono::milliseconds (slowMilliseconds + 500)) << "not stopped after the step";

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (afterDestruction.load(), 0) << "the worker ran on after the engine was destroyed";
    }
}

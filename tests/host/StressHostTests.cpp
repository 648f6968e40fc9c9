// Host behaviours that musicians meet, played through the built VST3 and LV2 by JUCE's own hosting
// code: unusual rates and block sizes, mono, automation and state from other threads, hostile input,
// bypass, re-preparation and many instances at once. Each row of the table is one behaviour.

#include "bench/ThreadClock.h"
#include "fixtures/EchoMeasurement.h"
#include "fixtures/StressScale.h"
#include "host/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Signal = std::vector<std::vector<float>>; // [channel][sample]
using BlockSizes = std::function<int()>;        // the size of the next block a host sends

#if JUCE_DEBUG
constexpr bool debugBuild = true;
#else
constexpr bool debugBuild = false;
#endif

struct Setting
{
    const char* name;
    float normalised;
};

/** A choice's normalised value: index i of n entries. */
constexpr float choice (int index, int count)
{
    return (float) index / (float) (count - 1);
}

// 100 ms on the logarithmic 0.1 ... 6000 ms scale.
const float hundredMs = (float) (3.0 / (std::log10 (6000.0) + 1.0));
constexpr double echoSeconds = 0.1;

/** One echo of amplitude 1 at 100 ms and nothing else: no dry signal, no feedback, no shaping. */
const std::vector<Setting> plainEcho = { { "Input", 0.0f },
                                         { "Output", 0.5f },
                                         { "Mix", 1.0f },
                                         { "Delay Mode", choice (0, 3) },
                                         { "Delay Sync Type", choice (0, 3) },
                                         { "Delay Left", hundredMs },
                                         { "Delay Right", hundredMs },
                                         { "Feedback", 0.0f },
                                         { "Delay Line Type", choice (2, 3) },
                                         { "Freeze / Looper", 0.0f },
                                         { "Filter Type", choice (0, 5) },
                                         { "Saturation Type", choice (0, 5) },
                                         { "Effect Type", choice (0, 5) },
                                         { "Mod. Amount", 0.0f },
                                         { "Reverb", 0.0f },
                                         { "Attack", 0.0f } };

/** Every stage at work: ping-pong feedback, modulation, the cut filter swept by its LFO and the
    envelope, the tube (oversampled), the phaser after the mix and the reverb. */
std::vector<Setting> fullChain (float reverb)
{
    return { { "Input", 0.0f },
             { "Output", 0.5f },
             { "Mix", 0.6f },
             { "Delay Mode", choice (1, 3) },
             { "Delay Sync Type", choice (0, 3) },
             { "Delay Left", hundredMs },
             { "Delay Right", hundredMs },
             { "Feedback", 30.0f / 110.0f },
             { "Delay Line Type", choice (2, 3) },
             { "Mod. Amount", 0.2f },
             { "Filter Type", choice (1, 5) },
             { "Filter LFO", 0.3f },
             { "Filter EF", 0.7f },
             { "Saturation Type", choice (4, 5) },
             { "Sat Prm 1", 0.5f },
             { "Effect Type", choice (3, 5) },
             { "Effect Prm 1", 0.5f },
             { "Reverb", reverb } };
}

Signal silence (int channels, int length)
{
    return Signal ((size_t) channels, std::vector<float> ((size_t) length, 0.0f));
}

/** Two partials at -12 dBFS together, a little apart on the two channels: something to echo. */
Signal music (int channels, int length, double rate, int offset = 0)
{
    auto s = silence (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const double t = (double) (offset + i) / rate;
            s[(size_t) c][(size_t) i] =
                (float) (0.15 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                         + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 7.0 * c) * t));
        }
    return s;
}

bool allFinite (const Signal& s)
{
    for (const auto& channel : s)
        for (float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}

float peak (const Signal& s, int from = 0)
{
    float largest = 0.0f;
    for (const auto& channel : s)
        for (size_t i = (size_t) from; i < channel.size(); ++i)
            largest = std::max (largest, std::abs (channel[i]));
    return largest;
}

BlockSizes fixedBlocks (int size)
{
    return [size] { return size; };
}

/** Sizes drawn at random between 0 and `largest`, the same sequence on every run. */
BlockSizes randomBlocks (int largest, unsigned seed = 1)
{
    auto generator = std::make_shared<std::mt19937> (seed);
    return [generator, largest] { return std::uniform_int_distribution<int> (0, largest) (*generator); };
}

/** One plug-in instance as a host drives it: a layout, a preparation, settings by parameter name
    (applied again after every preparation, as JUCE's LV2 host makes a new instance there) and
    blocks of audio. */
class HostedSession
{
public:
    HostedSession (Format f, int channels, double rate, int block)
        : format (f),
          numChannels (channels)
    {
        plugin = loadPlugin (format, rate, block);
        if (plugin == nullptr)
            return;

        const auto set = juce::AudioChannelSet::canonicalChannelSet (numChannels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (plugin->setBusesLayout (layout)) << numChannels << " channels";
        prepare (rate, block);
    }

    bool loaded() const { return plugin != nullptr; }

    void prepare (double rate, int block)
    {
        sampleRate = rate;
        blockSize = block;
        plugin->prepareToPlay (rate, block);
        apply();
    }

    void release() { plugin->releaseResources(); }

    void set (std::vector<Setting> newSettings)
    {
        settings = std::move (newSettings);
        apply();
    }

    void setBypass (bool bypassed)
    {
        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
    }

    /** Runs a signal through in blocks of the given sizes (the prepared size by default). */
    Signal process (const Signal& input, BlockSizes sizes = {})
    {
        if (! sizes)
            sizes = fixedBlocks (blockSize);

        Signal output = input;
        const int length = (int) input[0].size();
        juce::MidiBuffer midi;

        for (int start = 0; start < length;)
        {
            const int n = juce::jmin (sizes(), length - start);
            buffer.setSize (numChannels, n, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (input[(size_t) c].data() + start, n, buffer.getWritePointer (c));

            {
                // As JUCE's own player does: a host restoring a state takes the same lock.
                const juce::ScopedLock lock (plugin->getCallbackLock());
                plugin->processBlock (buffer, midi);
            }

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].data() + start);

            start += n;
        }

        return output;
    }

    int samples (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    const Format format;
    const int numChannels;
    double sampleRate = 0.0;
    int blockSize = 0;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

private:
    void apply()
    {
        for (auto [name, normalised] : settings)
        {
            auto* p = findParameter (*plugin, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (normalised);
        }
    }

    std::vector<Setting> settings;
    juce::AudioBuffer<float> buffer;
};

/** After the settings have arrived and settled, an impulse on every channel comes back once, at
    100 ms less the line's one-sample step, with amplitude 1, and nothing else is heard. */
void expectPlainEcho (HostedSession& s, const BlockSizes& sizes = {})
{
    s.set (plainEcho);
    s.process (silence (s.numChannels, s.samples (0.3)), sizes);

    const double expected = echoSeconds * s.sampleRate - 1.0;
    const int length = (int) expected + 64;
    auto input = silence (s.numChannels, length);
    for (auto& channel : input)
        channel[0] = 1.0f;

    const auto out = s.process (input, sizes);
    ASSERT_TRUE (allFinite (out));

    // Wide enough for the allpass interpolator's short ringing at any fraction of a sample.
    constexpr int halfWidth = 12;
    for (size_t c = 0; c < out.size(); ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        const auto echo = echoAround (out[c], expected, halfWidth);
        EXPECT_NEAR (echo.amplitude, 1.0, 1e-3);
        EXPECT_NEAR (echo.position, expected, 0.5);
        EXPECT_LT (largestElsewhere (out[c], { expected }, halfWidth), 1e-4f);
    }
}

// ---------------------------------------------------------------------------------------------
// The rows.

enum class Kind
{
    echo,          // the plain echo at a rate, block size and layout
    rateChange,    // a new rate between blocks, after a fresh preparation (optionally released first)
    hostile,       // a burst of hostile input: finite output, then the same output as without it
    denormalCost,  // silence after loud input costs no more than silence from the start
    automation,    // all parameters automated and the state saved and restored while audio runs
    bypass,        // bypassed: the input passes; un-bypassed: the echo is back
    manyInstances, // 16 instances at once on several threads, each as if alone
};

enum class Burst
{
    none,
    loud,     // white noise at +24 dBFS
    dc,       // 0 dBFS DC
    nyquist,  // full-scale 20 kHz sine
    nan,      // not-a-number samples
    infinity, // alternating infinities
};

struct Row
{
    const char* name;
    Kind kind;
    double rate = 44100.0;
    int block = 512;
    int channels = 2;
    int randomUpTo = 0; // blocks of random sizes up to this, or all of the prepared size when 0
    Burst burst = Burst::none;
    bool vst3Only = false;
    bool release = false;
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        { "Rate22050", Kind::echo, 22050.0 },
        { "Rate44100", Kind::echo, 44100.0 },
        { "Rate48000", Kind::echo, 48000.0 },
        { "Rate88200", Kind::echo, 88200.0 },
        { "Rate96000", Kind::echo, 96000.0 },
        { "Rate192000", Kind::echo, 192000.0 },
        { "RateChangeAfterFreshPrepare", Kind::rateChange, 44100.0 },
        { "ReleaseAndReprepare", Kind::rateChange, 44100.0, 512, 2, {}, Burst::none, false, true },
        { "Block1", Kind::echo, 44100.0, 1 },
        { "Block2", Kind::echo, 44100.0, 2 },
        { "Block7", Kind::echo, 44100.0, 7 },
        { "Block64", Kind::echo, 44100.0, 64 },
        { "Block511", Kind::echo, 44100.0, 511 },
        { "Block512", Kind::echo, 44100.0, 512 },
        { "Block4096", Kind::echo, 44100.0, 4096 },
        { "Block8192", Kind::echo, 44100.0, 8192 },
        { "RandomBlocksUpToPrepared", Kind::echo, 44100.0, 512, 2, 512 },
        { "RandomBlocksBeyondPrepared", Kind::echo, 44100.0, 512, 2, 3 * 512 },
        { "Mono", Kind::echo, 44100.0, 512, 1, {}, Burst::none, true },
        { "LoudInput", Kind::hostile, 44100.0, 512, 2, {}, Burst::loud },
        { "DcInput", Kind::hostile, 44100.0, 512, 2, {}, Burst::dc },
        { "FullScale20kHzSine", Kind::hostile, 44100.0, 512, 2, {}, Burst::nyquist },
        { "NaNBurst", Kind::hostile, 44100.0, 512, 2, {}, Burst::nan },
        { "InfinityBurst", Kind::hostile, 44100.0, 512, 2, {}, Burst::infinity },
        { "MonoNaNBurst", Kind::hostile, 44100.0, 512, 1, {}, Burst::nan, true },
        { "SilenceAfterLoudInputCostsNoMore", Kind::denormalCost },
        { "AutomationAndStateFromOtherThreads", Kind::automation, 44100.0, 256 },
        { "BypassAndUnbypass", Kind::bypass },
        { "SixteenInstancesOnFourThreads", Kind::manyInstances, 48000.0, 256 },
    };
    return table;
}

struct Case
{
    size_t row;
    Format format;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (size_t i = 0; i < rows().size(); ++i)
    {
        // JUCE's VST3 wrapper copies every block into buffers of the prepared size: only LV2 can
        // be sent more than it was prepared for.
        if (rows()[i].randomUpTo <= rows()[i].block)
            all.push_back ({ i, Format::vst3 });
        if (! rows()[i].vst3Only) // an LV2 bundle's ports are fixed: stereo only
            all.push_back ({ i, Format::lv2 });
    }
    return all;
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return std::string (rows()[info.param.row].name) + "_" + formatName (info.param.format);
}

void PrintTo (const Case& c, std::ostream* out)
{
    *out << rows()[c.row].name << " " << formatName (c.format);
}

/** What a burst sends: sample i of channel c. */
float burstSample (Burst burst, int i, int c, double rate, std::mt19937& noise)
{
    const float loud = std::pow (10.0f, 24.0f / 20.0f);
    switch (burst)
    {
        case Burst::loud: return std::uniform_real_distribution<float> (-loud, loud) (noise);
        case Burst::dc: return 1.0f;
        case Burst::nyquist: return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 20000.0 * i / rate + c);
        case Burst::nan: return std::numeric_limits<float>::quiet_NaN();
        case Burst::infinity: return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
        case Burst::none: break;
    }
    return 0.0f;
}

/** Lets the reverb's worker finish its preparation before the audio that is compared. */
void waitForReverb()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (debugBuild ? 2000 : 500));
}

// ---------------------------------------------------------------------------------------------
// The checks of each kind of row.

void runEcho (const Row& row, Format format)
{
    if (row.randomUpTo > row.block && debugBuild)
        GTEST_SKIP() << "JUCE's LV2 wrapper asserts on blocks beyond the prepared size in Debug builds";

    HostedSession s (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (s.loaded());
    const auto sizes = row.randomUpTo > 0 ? randomBlocks (row.randomUpTo) : fixedBlocks (row.block);

    // Music first, at the row's rate and blocks: nothing but finite samples within the clip.
    s.set (fullChain (0.3f));
    const auto out = s.process (music (row.channels, s.samples (0.5 * stressScale()), row.rate), sizes);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (peak (out), 0.01f);
    EXPECT_LE (peak (out), 4.0f);

    expectPlainEcho (s, sizes);
}

void runRateChange (const Row& row, Format format)
{
    HostedSession s (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (s.loaded());
    s.set (fullChain (0.3f));
    EXPECT_TRUE (allFinite (s.process (music (row.channels, s.samples (0.5), s.sampleRate))));

    // Between two blocks the host moves to another rate and block size, and back.
    for (auto [rate, block] : { std::pair { 96000.0, 1024 }, std::pair { 22050.0, 64 }, std::pair { 48000.0, 480 } })
    {
        SCOPED_TRACE (std::to_string (rate) + " Hz");
        if (row.release)
            s.release();
        s.prepare (rate, block);
        expectPlainEcho (s);
    }
}

void runHostile (const Row& row, Format format)
{
    if (row.burst == Burst::nan && format == Format::lv2 && debugBuild)
        GTEST_SKIP() << "JUCE's LV2 wrapper asserts on NaN input in Debug builds";

    // Two instances with the same settings and input, except that one of them gets the burst and
    // the other silence in its place: once the burst has passed through every memory, the two
    // must sound the same again.
    HostedSession hit (format, row.channels, row.rate, row.block);
    HostedSession calm (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (hit.loaded() && calm.loaded());
    hit.set (fullChain (0.3f));
    calm.set (fullChain (0.3f));
    waitForReverb();

    const int warmUp = hit.samples (2.5); // longer than the reverb's 1.6 s memory
    const int burstLength = hit.samples (0.2);
    const int after = hit.samples (2.5);

    const auto before = music (row.channels, warmUp, row.rate);
    const auto hitBefore = hit.process (before);
    const auto calmBefore = calm.process (before);
    for (size_t c = 0; c < hitBefore.size(); ++c)
        for (int i = warmUp - hit.samples (0.3); i < warmUp; ++i)
            ASSERT_EQ (hitBefore[c][(size_t) i], calmBefore[c][(size_t) i]) << "the twins differ before the burst";

    std::mt19937 noise (7);
    auto burst = silence (row.channels, burstLength);
    for (int i = 0; i < burstLength; ++i)
        for (int c = 0; c < row.channels; ++c)
            burst[(size_t) c][(size_t) i] = burstSample (row.burst, i, c, row.rate, noise);

    const auto hitBurst = hit.process (burst);
    calm.process (silence (row.channels, burstLength));
    EXPECT_TRUE (allFinite (hitBurst));
    EXPECT_LE (peak (hitBurst), 4.0f);

    const auto tail = music (row.channels, after, row.rate, warmUp + burstLength);
    const auto hitAfter = hit.process (tail);
    const auto calmAfter = calm.process (tail);
    ASSERT_TRUE (allFinite (hitAfter));

    // Recovered from the first sample after which the two never differ by more than -60 dBFS.
    int recovered = 0;
    for (size_t c = 0; c < hitAfter.size(); ++c)
        for (int i = 0; i < after; ++i)
            if (std::abs (hitAfter[c][(size_t) i] - calmAfter[c][(size_t) i]) > 1.0e-3f)
                recovered = std::max (recovered, i + 1);

    const double seconds = recovered / row.rate;
    std::cout << "[ recovery ] " << row.name << " " << formatName (format) << ": " << seconds << " s\n";
    ::testing::Test::RecordProperty ("recovery_seconds", std::to_string (seconds));

    // Well within one delay memory (6 s at 192 kHz); the last half second is the same on both.
    EXPECT_LT (recovered, after - hit.samples (0.5)) << "still different " << seconds << " s after the burst";
    EXPECT_GT (peak (hitAfter, recovered), 0.01f) << "silent after the burst";
}

void runDenormalCost (const Row& row, Format format)
{
    // Both instances stepped block by block on this thread, so that whatever else the machine does
    // falls on both alike; each block's cost is its CPU time on this thread.
    HostedSession loud (format, row.channels, row.rate, row.block);
    HostedSession quiet (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (loud.loaded() && quiet.loaded());
    loud.set (fullChain (0.5f));
    quiet.set (fullChain (0.5f));
    waitForReverb();

    const int block = row.block;
    const int loudBlocks = loud.samples (0.5) / block;
    const int tailBlocks = loud.samples (2.0) / block; // the echoes and the reverb die away
    const int measuredBlocks = (int) (loud.samples (3.0 * std::max (0.5, stressScale())) / block);
    std::mt19937 noise (3);

    double loudSeconds = 0.0, quietSeconds = 0.0;
    for (int b = 0; b < loudBlocks + tailBlocks + measuredBlocks; ++b)
    {
        auto in = silence (row.channels, block);
        if (b < loudBlocks)
            for (auto& channel : in)
                for (auto& x : channel)
                    x = burstSample (Burst::loud, 0, 0, row.rate, noise);

        const bool measured = b >= loudBlocks + tailBlocks;
        const double t0 = threadCpuSeconds();
        const auto outLoud = loud.process (in);
        const double t1 = threadCpuSeconds();
        const auto outQuiet = quiet.process (silence (row.channels, block));
        const double t2 = threadCpuSeconds();
        ASSERT_TRUE (allFinite (outLoud) && allFinite (outQuiet));

        if (measured)
        {
            loudSeconds += t1 - t0;
            quietSeconds += t2 - t1;
        }
    }

    const double ratio = loudSeconds / quietSeconds;
    std::cout << "[ cpu ] " << formatName (format) << ": silence after loud input " << loudSeconds
              << " s, silence from the start " << quietSeconds << " s, ratio " << ratio << "\n";
    ::testing::Test::RecordProperty ("cpu_ratio", std::to_string (ratio));
    EXPECT_LT (ratio, 3.0);
}

void runAutomation (const Row& row, Format format)
{
    HostedSession s (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (s.loaded());
    s.set (fullChain (0.3f));

    // Every parameter but the host's bypass, algorithm choices included.
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* p : s.plugin->getParameters())
        if (p != s.plugin->getBypassParameter())
            automated.push_back (p);
    ASSERT_EQ (automated.size(), 40u);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    // The audio thread: music block after block, as fast as it goes.
    std::thread audio (
        [&]
        {
            const auto input = music (row.channels, row.block, row.rate);
            for (int b = 0; ! stop.load(); ++b, ++blocks)
                if (! allFinite (s.process (input)))
                    finite = false;
        });

    // A second thread automates: any parameter, any value, at random moments.
    std::thread automation (
        [&]
        {
            std::mt19937 random (11);
            std::uniform_int_distribution<size_t> which (0, automated.size() - 1);
            std::uniform_real_distribution<float> value (0.0f, 1.0f);
            while (! stop.load())
            {
                automated[which (random)]->setValue (value (random));
                std::this_thread::sleep_for (std::chrono::microseconds (random() % 200));
            }
        });

    // This thread, the message thread, saves the state and restores earlier ones, as hosts do.
    const int target = (int) (3000 * stressScale());
    std::vector<juce::MemoryBlock> states;
    std::mt19937 random (5);
    while (blocks.load() < target)
    {
        juce::MemoryBlock state;
        s.plugin->getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        states.push_back (state);

        const auto& restore = states[random() % states.size()];
        s.plugin->setStateInformation (restore.getData(), (int) restore.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    stop = true;
    audio.join();
    automation.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GT (states.size(), 1u);

    // Whatever the threads left behind, the plug-in plays the echo it is set to.
    expectPlainEcho (s);
}

void runBypass (const Row& row, Format format)
{
    HostedSession s (format, row.channels, row.rate, row.block);
    ASSERT_TRUE (s.loaded());
    s.set (fullChain (0.3f));
    s.process (music (row.channels, s.samples (0.5), row.rate));

    // The bypass arrives with the next block; from the one after, the input passes untouched.
    s.setBypass (true);
    const auto input = music (row.channels, s.samples (0.5), row.rate);
    const auto out = s.process (input);
    for (size_t c = 0; c < out.size(); ++c)
        for (size_t i = (size_t) s.blockSize; i < out[c].size(); ++i)
            ASSERT_EQ (out[c][i], input[c][i]) << "bypassed, channel " << c << ", sample " << i;

    s.setBypass (false);
    expectPlainEcho (s);
}

void runManyInstances (const Row& row, Format format)
{
    constexpr int instances = 16;
    constexpr int threads = 4;
    const int length = (int) (row.rate * 0.5 * std::max (0.5, stressScale()));

    // Each its own music; no reverb, whose worker may finish at any block.
    auto inputFor = [&] (int k)
    {
        auto in = music (row.channels, length, row.rate);
        for (auto& channel : in)
            for (auto& x : channel)
                x *= 0.5f + 0.1f * (float) k;
        return in;
    };

    std::vector<std::unique_ptr<HostedSession>> sessions;
    for (int k = 0; k < instances; ++k)
    {
        sessions.push_back (std::make_unique<HostedSession> (format, row.channels, row.rate, row.block));
        ASSERT_TRUE (sessions.back()->loaded());
        sessions.back()->set (fullChain (0.0f));
    }

    std::vector<Signal> outputs (instances);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&, t]
            {
                for (int k = t; k < instances; k += threads)
                    outputs[(size_t) k] = sessions[(size_t) k]->process (inputFor (k));
            });
    for (auto& thread : pool)
        thread.join();

    // Each compared with a fresh instance that played the same alone.
    for (int k = 0; k < instances; ++k)
    {
        HostedSession alone (format, row.channels, row.rate, row.block);
        ASSERT_TRUE (alone.loaded());
        alone.set (fullChain (0.0f));
        const auto expected = alone.process (inputFor (k));
        const auto& got = outputs[(size_t) k];
        ASSERT_EQ (got.size(), expected.size());
        float difference = 0.0f;
        for (size_t c = 0; c < got.size(); ++c)
            for (size_t i = 0; i < got[c].size(); ++i)
                difference = std::max (difference, std::abs (got[c][i] - expected[c][i]));
        EXPECT_TRUE (allFinite (got));
        EXPECT_EQ (difference, 0.0f) << "instance " << k;
    }
}
} // namespace

class StressHost : public ::testing::TestWithParam<Case>
{
};

TEST_P (StressHost, Behaves)
{
    const auto& row = rows()[GetParam().row];
    const auto format = GetParam().format;

    switch (row.kind)
    {
        case Kind::echo: runEcho (row, format); break;
        case Kind::rateChange: runRateChange (row, format); break;
        case Kind::hostile: runHostile (row, format); break;
        case Kind::denormalCost: runDenormalCost (row, format); break;
        case Kind::automation: runAutomation (row, format); break;
        case Kind::bypass: runBypass (row, format); break;
        case Kind::manyInstances: runManyInstances (row, format); break;
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, StressHost, ::testing::ValuesIn (cases()), caseName);

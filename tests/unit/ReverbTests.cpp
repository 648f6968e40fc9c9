#include "fixtures/EchoMeasurement.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/SignalRig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Rig = SignalRig;

/** Only the reverb of the dry signal: no echoes, no stages. */
void reverbOnly (BrevantAudioProcessor& p, float reverbPercent)
{
    Rig::setFloat (p.paramMix, 0.0f);
    Rig::setFloat (p.paramReverb, reverbPercent);
}

/** The reverb alone at half, settled, and its preparation finished; false if it never finished. */
bool settledWithHalfReverb (Rig& rig)
{
    reverbOnly (*rig.processor, 50.0f);
    rig.settle();
    return waitUntilReady (rig.processor->reverb);
}

Rig::Signal sine (const Rig& rig, int length, double hz, float amplitude)
{
    auto s = rig.silence (length);
    for (auto& channel : s)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] =
                amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rig.sampleRate);
    return s;
}
} // namespace

TEST (Reverb, SoundsEquallyLoudAtEverySampleRate)
{
    // A steady 500 Hz tone through the reverb alone; its level must not follow the rate the
    // built-in response is resampled to.
    std::vector<double> levels;
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        Rig rig (rate);
        reverbOnly (*rig.processor, 100.0f);
        rig.settle();
        ASSERT_TRUE (waitUntilReady (rig.processor->reverb));

        const auto out = rig.process (sine (rig, (int) (2.0 * rate), 500.0, 0.25f));
        levels.push_back (levelDb (out[0], (size_t) rate));
    }

    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_NEAR (levels[i], levels[1], 0.5) << "rate #" << i << " against 44.1 kHz";
}

TEST (Reverb, RaisedFromZeroItStartsFromSilence)
{
    Rig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (settledWithHalfReverb (rig));

    // The reverb hears loud audio, is turned off while it still rings, and is raised again
    // minutes later (here: after silence): it must not replay what it heard before.
    rig.process (sine (rig, (int) (0.5 * rig.sampleRate), 300.0, 0.5f));
    Rig::setFloat (p.paramReverb, 0.0f);
    rig.process (rig.silence ((int) (0.2 * rig.sampleRate)));
    Rig::setFloat (p.paramReverb, 50.0f);
    const auto out = rig.process (rig.silence ((int) (0.5 * rig.sampleRate)));

    for (size_t ch = 0; ch < 2; ++ch)
        for (float x : out[ch])
            ASSERT_LT (std::abs (x), 1.0e-6f) << ch;
}

TEST (Reverb, AnOfflineRenderStartedAtOnceEqualsOneGivenTimeToPrepare)
{
    // A host rendering offline prepares for its render's block size and processes at once, far
    // faster than real time: the render must still start with the reverb, the same on every run.
    // Hosts tell the plug-in that it renders offline before preparing it, or after.
    struct Case
    {
        double rate;
        bool offlineBeforePreparing;
    };

    for (auto [rate, offlineBeforePreparing] :
         { Case { 44100.0, true }, Case { 192000.0, true }, Case { 44100.0, false } })
    {
        SCOPED_TRACE (std::to_string (rate)
                      + (offlineBeforePreparing ? " Hz, offline, then prepared" : " Hz, prepared, then offline"));

        const auto render = [rate = rate, offlineBeforePreparing = offlineBeforePreparing] (bool offline)
        {
            Rig rig (rate);
            auto& p = *rig.processor;
            EXPECT_TRUE (settledWithHalfReverb (rig));

            // Each step of the coming preparation as slow as on a busy machine.
            p.reverb.setPreparationStepHook ([] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
            p.setNonRealtime (offline && offlineBeforePreparing);
            p.setRateAndBufferSizeDetails (rate, 2 * rig.blockSize);
            p.prepareToPlay (rate, 2 * rig.blockSize);
            p.setNonRealtime (offline);

            if (! offline)
            {
                EXPECT_TRUE (waitUntilReady (p.reverb));
            }

            return rig.process (rig.impulse ((int) (0.1 * rate)));
        };

        const auto prepared = render (false);
        const auto atOnce = render (true);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            float reverbPeak = 0.0f, difference = 0.0f; // the reverb: what follows the impulse
            for (size_t i = 0; i < prepared[ch].size(); ++i)
            {
                reverbPeak = i > 0 ? std::max (reverbPeak, std::abs (prepared[ch][i])) : 0.0f;
                difference = std::max (difference, std::abs (atOnce[ch][i] - prepared[ch][i]));
            }

            EXPECT_GT (reverbPeak, 1.0e-3f) << "no reverb to compare, channel " << ch;
            EXPECT_EQ (difference, 0.0f) << "channel " << ch;
        }
    }
}

TEST (Reverb, InRealTimeABlockNeverWaitsForItsPreparation)
{
    // The worker is held at every step until the block has been processed (or, should the block
    // wait for it, until the deadline): a block that returns finds the reverb still preparing.
    std::atomic<bool> released { false };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    Rig rig;
    auto& p = *rig.processor;
    reverbOnly (p, 50.0f);
    ASSERT_TRUE (waitUntilReady (p.reverb));

    p.reverb.setPreparationStepHook (
        [&]
        {
            while (! released.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    // Another rate: a new preparation.
    const double rate = 2.0 * rig.sampleRate;
    p.setRateAndBufferSizeDetails (rate, rig.blockSize);
    p.prepareToPlay (rate, rig.blockSize);
    rig.process (rig.impulse (rig.blockSize));
    EXPECT_FALSE (p.reverb.isReady()) << "the block waited for the reverb";
    released = true;
}

TEST (Reverb, ANewBlockSizeAloneKeepsItSounding)
{
    // Hosts prepare again with another block size when the user changes the audio settings; the
    // reverb's partitions do not depend on it, so it sounds in the very first block after.
    Rig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (settledWithHalfReverb (rig));

    for (int announced : { rig.blockSize / 2, 4 * rig.blockSize, rig.blockSize })
    {
        SCOPED_TRACE (announced);
        p.setRateAndBufferSizeDetails (rig.sampleRate, announced);
        p.prepareToPlay (rig.sampleRate, announced);
        EXPECT_TRUE (p.reverb.isReady());

        const auto out = rig.process (rig.impulse (rig.blockSize), std::min (announced, rig.blockSize));
        float reverbPeak = 0.0f;
        for (size_t i = 1; i < out[0].size(); ++i)
            reverbPeak = std::max (reverbPeak, std::abs (out[0][i]));
        EXPECT_GT (reverbPeak, 1.0e-4f);
    }
}

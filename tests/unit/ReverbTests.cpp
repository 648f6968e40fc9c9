#include "fixtures/EchoMeasurement.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/SignalRig.h"

#include <cmath>

namespace
{
using Rig = SignalRig;

/** Only the reverb of the dry signal: no echoes, no stages. */
void reverbOnly (BrevantAudioProcessor& p, float reverbPercent)
{
    Rig::setFloat (p.paramMix, 0.0f);
    Rig::setFloat (p.paramReverb, reverbPercent);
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
    reverbOnly (p, 50.0f);
    rig.settle();
    ASSERT_TRUE (waitUntilReady (p.reverb));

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

#include "dsp/OversamplingFIRPolyphase2V2.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
// The half-band filter written out independently of the class: 25 taps around a centre of 0.5, the
// six coefficients at distances 11, 9, 7, 5, 3, 1 on both sides, zeros at the even distances.
constexpr int centreTap = 12;
constexpr double sideTaps[6] = { -0.015176692, 0.028628666, -0.03914652, 0.058592316, -0.10267985, 0.31722212 };
constexpr int expectedLatency = 12;

std::array<double, 25> halfbandTaps()
{
    std::array<double, 25> h {};
    h[centreTap] = 0.5;
    for (int k = 0; k < 6; ++k)
        h[(size_t) (centreTap + 11 - 2 * k)] = h[(size_t) (centreTap - 11 + 2 * k)] = sideTaps[k];
    return h;
}

/** Frequency response of the half-band filter at w radians per twice-rate sample, by direct DTFT. */
std::complex<double> halfbandResponse (double w)
{
    const auto h = halfbandTaps();
    std::complex<double> sum;
    for (int n = 0; n < 25; ++n)
        sum += h[(size_t) n] * std::polar (1.0, -w * n);
    return sum;
}

/** Up (zero-stuffing x2, filter) then down (filter, keep every other sample) at f, a fraction of the
    base rate: the wanted part and the part folded back from the image add, H(w/2)^2 + H(w/2 + pi)^2. */
double expectedRoundTripDb (double f)
{
    const double w = dsptest::pi * f;
    const auto h1 = halfbandResponse (w), h2 = halfbandResponse (w + dsptest::pi);
    return 20.0 * std::log10 (std::abs (h1 * h1 + h2 * h2));
}

/** Twice-rate level of the image at (rate - f) relative to the wanted signal at f. */
double expectedImageDb (double f)
{
    const double w = dsptest::pi * f;
    return 20.0 * std::log10 (std::abs (halfbandResponse (dsptest::pi - w)) / std::abs (halfbandResponse (w)));
}

/** Amplitude of the component completing `cycles` periods in the block (a whole number of them). */
double amplitudeAt (const std::vector<float>& block, int cycles)
{
    std::complex<double> sum;
    const double n = (double) block.size();
    for (size_t i = 0; i < block.size(); ++i)
        sum += (double) block[i] * std::polar (1.0, -2.0 * dsptest::pi * cycles * (double) i / n);
    return 2.0 * std::abs (sum) / n;
}

/** One channel's oversampler on a shared buffer of 2 channels x 2 samples, as the processor has them. */
struct Rig
{
    juce::AudioBuffer<float> buffer { 2, 2 };
    OversamplingFIRPolyphase2V2 left { 0, &buffer }, right { 1, &buffer };

    static float roundTrip (OversamplingFIRPolyphase2V2& os, float x)
    {
        os.processSamplesUp (&x, 1);
        os.processSamplesDown (&x, 1);
        return x;
    }

    std::array<float, 2> up (float x)
    {
        left.processSamplesUp (&x, 1);
        return { buffer.getSample (0, 0), buffer.getSample (0, 1) };
    }
};

float sine (int cycles, int length, int i)
{
    return (float) std::sin (2.0 * dsptest::pi * cycles * i / length);
}
} // namespace

TEST (Oversampling, RoundTripOfAnImpulseIsSymmetricAroundTheLatency)
{
    Rig rig;
    ASSERT_EQ (rig.left.latency, expectedLatency);

    // Left starts from a used state that reset must clear; right runs noise meanwhile on its own channel.
    for (float x : dsptest::noise (100, 1))
        Rig::roundTrip (rig.left, x);
    rig.left.reset();

    const auto noise = dsptest::noise (40, 2);
    std::vector<float> response;
    for (int i = 0; i < 40; ++i)
    {
        const float impulse = i == 0 ? 1.0f : 0.0f;
        rig.left.processSamplesUp (&impulse, 1);
        float r = noise[(size_t) i];
        Rig::roundTrip (rig.right, r);
        float y = 0.0f;
        rig.left.processSamplesDown (&y, 1);
        response.push_back (y);
    }

    // Stated values: 0.000461 one sample late, 0.968754 at the peak.
    EXPECT_NEAR (response[1], 0.000461f, 1e-6f);
    EXPECT_NEAR (response[expectedLatency], 0.968754f, 1e-6f);

    // The whole response against the taps: twice every other sample of the half-band filter applied twice.
    const auto h = halfbandTaps();
    for (int m = 0; m < 40; ++m)
    {
        double expected = 0.0;
        for (int j = 0; j < 25; ++j)
            if (const int other = 2 * m - j; other >= 0 && other < 25)
                expected += 2.0 * h[(size_t) j] * h[(size_t) other];
        EXPECT_NEAR (response[(size_t) m], expected, 1e-6) << "sample " << m;
    }

    for (int k = 1; k <= expectedLatency; ++k)
        EXPECT_FLOAT_EQ (response[(size_t) (expectedLatency - k)], response[(size_t) (expectedLatency + k)]) << k;
    for (int m = 2 * expectedLatency; m < 40; ++m)
        EXPECT_EQ (response[(size_t) m], 0.0f) << "sample " << m;
}

TEST (Oversampling, ConstantInputSettlesJustBelowUnity)
{
    Rig rig;
    std::array<float, 2> twice {};
    float roundTrip = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        if (i < 6)
            EXPECT_EQ (rig.up (1.0f)[0], 0.0f) << "even sample " << i << " after reset";
        else
            twice = rig.up (1.0f);
        roundTrip = 0.0f;
        rig.left.processSamplesDown (&roundTrip, 1);
    }

    EXPECT_NEAR (twice[0], 1.0f, 1e-6f);
    EXPECT_NEAR (twice[1], 0.98976f, 1e-5f);
    EXPECT_NEAR (roundTrip, 0.98981f, 1e-5f);
    EXPECT_NEAR (20.0 * std::log10 (roundTrip), 0.0, 0.1); // -0.089 dB
}

TEST (Oversampling, RoundTripPassbandInDbUpToFourTenthsOfTheRate)
{
    constexpr int length = 1000, settle = 50;
    // Whole cycles per block of 1000 samples: 0.01, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4 of the rate.
    for (int cycles : { 10, 50, 100, 150, 200, 250, 300, 350, 400 })
    {
        Rig rig;
        std::vector<float> out;
        for (int i = 0; i < settle + length; ++i)
        {
            const float y = Rig::roundTrip (rig.left, 0.5f * sine (cycles, length, i));
            if (i >= settle)
                out.push_back (y);
        }

        const double f = (double) cycles / length;
        const double measuredDb = 20.0 * std::log10 (amplitudeAt (out, cycles) / 0.5);
        EXPECT_NEAR (measuredDb, expectedRoundTripDb (f), 0.01) << f << " of the rate";
        EXPECT_LT (std::abs (measuredDb), 0.9) << f << " of the rate";
    }
}

TEST (Oversampling, UpSampledImagesAreAttenuated)
{
    constexpr int length = 1000, settle = 50;
    struct Case
    {
        int cycles;        // per 1000 base-rate samples
        double maxImageDb; // image at (rate - f), relative to the signal at f
    };
    const Case cases[] = { { 10, -45.0 },  { 50, -45.0 },  { 100, -45.0 }, { 200, -45.0 },
                           { 250, -35.0 }, { 300, -32.0 }, { 400, -26.0 } };

    for (const auto& c : cases)
    {
        Rig rig;
        std::vector<float> twice;
        for (int i = 0; i < settle + length; ++i)
        {
            const auto pair = rig.up (0.5f * sine (c.cycles, length, i));
            if (i >= settle)
                twice.insert (twice.end(), pair.begin(), pair.end());
        }

        // In the 2000 twice-rate samples the signal makes `cycles` periods and its image 1000 - cycles.
        const double f = (double) c.cycles / length;
        const double signal = amplitudeAt (twice, c.cycles), image = amplitudeAt (twice, length - c.cycles);
        const double imageDb = 20.0 * std::log10 (image / signal);
        EXPECT_NEAR (20.0 * std::log10 (signal / 0.5),
                     20.0 * std::log10 (std::abs (halfbandResponse (dsptest::pi * f))), 0.01)
            << f << " of the rate";
        EXPECT_NEAR (imageDb, expectedImageDb (f), 0.1) << f << " of the rate";
        EXPECT_LT (imageDb, c.maxImageDb) << f << " of the rate";
    }
}

TEST (Oversampling, HistoryFollowsWhileOffSoSwitchingOnContinuesTheSignal)
{
    constexpr int length = 200, switchAt = 300;
    Rig rig;
    auto& alwaysOn = rig.left;
    auto& switched = rig.right;

    for (int i = 0; i < switchAt + 100; ++i)
    {
        const float x = 0.8f * sine (3, length, i);
        const float expected = Rig::roundTrip (alwaysOn, x);

        if (i < switchAt)
        {
            Rig::roundTrip (switched, x); // a copy up and down, the result discarded
            continue;
        }

        const float y = Rig::roundTrip (switched, x);
        ASSERT_EQ (y, expected) << "sample " << i;
        // No fade-in from silence: the output is the input of 12 samples earlier from the first sample on.
        EXPECT_NEAR (y, 0.8f * sine (3, length, i - expectedLatency), 0.01f) << "sample " << i;
    }
}

TEST (Oversampling, BlocksOfSamplesMatchOneAtATimeAndStayInsideTheBuffer)
{
    constexpr int blockLength = 8;
    juce::AudioBuffer<float> wide (1, 2 * blockLength);
    OversamplingFIRPolyphase2V2 blocks (0, &wide);
    Rig rig;

    const auto input = dsptest::noise (4 * blockLength, 3);
    for (int start = 0; start < 4 * blockLength; start += blockLength)
    {
        // Asking for more samples than the buffer holds processes as many as fit, and no more.
        const int asked = start == 0 ? 3 * blockLength : blockLength;
        std::vector<float> out ((size_t) asked, -7.0f);
        blocks.processSamplesUp (input.data() + start, asked);
        blocks.processSamplesDown (out.data(), asked);

        for (int i = 0; i < blockLength; ++i)
            EXPECT_EQ (out[(size_t) i], Rig::roundTrip (rig.left, input[(size_t) (start + i)]));
        for (int i = blockLength; i < asked; ++i)
            EXPECT_EQ (out[(size_t) i], -7.0f);
    }

    float untouched = 3.0f;
    blocks.processSamplesUp (&untouched, 0);
    blocks.processSamplesDown (&untouched, -1);
    EXPECT_EQ (untouched, 3.0f);
}

TEST (Oversampling, LoudInputGivesFiniteBoundedOutput)
{
    // The round trip's response sums to less than 1.5 in magnitude: no input can come out much louder.
    for (float amplitude : { 1.0e6f, 1.0e30f })
    {
        Rig rig;
        float peak = 0.0f;
        for (float x : dsptest::noise (2000, 4))
        {
            const auto twice = rig.up (x < 0.0f ? -amplitude : amplitude);
            float y = 0.0f;
            rig.left.processSamplesDown (&y, 1);
            ASSERT_TRUE (std::isfinite (twice[0]) && std::isfinite (twice[1]) && std::isfinite (y)) << amplitude;
            peak = std::max (peak, std::abs (y));
        }
        EXPECT_LT (peak, 1.5f * amplitude);
    }
}

namespace
{
constexpr int longestRun = 100;

/** Stands for the stages at the twice rate: a bend, so that the down direction sees more than the
    up direction made. */
float bend (float s)
{
    return s - 0.25f * s * s * s;
}

/** Up, bend and down for n samples, the twice-rate samples appended to `twice`. */
void upBendDown (OversamplingFIRPolyphase2V2& os, const float* input, float* output, int n, std::vector<float>& twice)
{
    os.processSamplesUp (input, n);
    float* samples = os.oversampledBuffer->getWritePointer (os.channel);
    for (int k = 0; k < 2 * n; ++k)
    {
        twice.push_back (samples[k]);
        samples[k] = bend (samples[k]);
    }
    os.processSamplesDown (output, n);
}
} // namespace

TEST (Oversampling, RunsOfAnyLengthGiveTheSamplesOfOneAtATime)
{
    // Exact equality is the point: the runs work in chunks of 64, sample by sample is the reference.
    constexpr int numSamples = 1000;
    const auto input = dsptest::noise (numSamples, 5);

    for (int runLength : { 1, 37, 64, 100 })
    {
        // The processor's shared buffer: runs on the left channel, the reference on the right.
        juce::AudioBuffer<float> buffer (2, 2 * longestRun);
        OversamplingFIRPolyphase2V2 inRuns (0, &buffer), oneAtATime (1, &buffer);
        std::vector<float> twiceRuns, twiceSamples, outRuns ((size_t) numSamples), outSamples ((size_t) numSamples);

        for (int start = 0; start < numSamples; start += runLength)
        {
            const int n = std::min (runLength, numSamples - start);
            upBendDown (inRuns, input.data() + start, outRuns.data() + start, n, twiceRuns);
            for (int i = start; i < start + n; ++i)
                upBendDown (oneAtATime, input.data() + i, outSamples.data() + i, 1, twiceSamples);
        }

        EXPECT_TRUE (dsptest::bitIdentical (twiceSamples, twiceRuns)) << "twice rate, runs of " << runLength;
        EXPECT_TRUE (dsptest::bitIdentical (outSamples, outRuns)) << "output, runs of " << runLength;
    }
}

TEST (Oversampling, KeptHistoryContinuesAsSendingTheSamplesUpAndDown)
{
    // Both start from the same used state, so that a history shorter than the filters' keeps part of it.
    constexpr int before = 50, after = 300;

    for (int kept : { 10, 24, 300 })
    {
        juce::AudioBuffer<float> buffer (2, 2 * longestRun);
        OversamplingFIRPolyphase2V2 keeping (0, &buffer), sending (1, &buffer);
        const auto input = dsptest::noise (before + kept + after, 8);
        std::vector<float> outKeeping, outSending;

        for (int i = 0; i < before; ++i)
        {
            Rig::roundTrip (keeping, input[(size_t) i]);
            Rig::roundTrip (sending, input[(size_t) i]);
        }

        keeping.keepHistory (input.data() + before, kept);
        for (int i = before; i < before + kept; ++i)
            Rig::roundTrip (sending, input[(size_t) i]);

        for (int i = before + kept; i < before + kept + after; ++i)
        {
            outKeeping.push_back (Rig::roundTrip (keeping, input[(size_t) i]));
            outSending.push_back (Rig::roundTrip (sending, input[(size_t) i]));
        }

        EXPECT_TRUE (dsptest::bitIdentical (outSending, outKeeping)) << kept << " samples kept";
    }
}

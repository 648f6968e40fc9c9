/*
 * Unit tests for EnvelopeFollower, which has two outputs: process() returns an RMS level (the
 * square root of a smoothed square), and getExpanderGain() returns a gain that drops steeply once
 * the level falls below the threshold. Each test builds a fresh follower and feeds it constant
 * inputs for a set number of samples. The results are checked against values worked out from
 * one-pole smoothing at the given rate. Most tests set attack, release or threshold before
 * prepareToPlay, but one changes the threshold afterwards. The last tests check that a second
 * prepareToPlay resets the state and picks up the new rate, and that flushDenormals clears NaN and
 * tiny states.
 */
#include "dsp/EnvelopeFollower.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Converts decibels to linear gain, for example -20 dB gives 0.1 and -30 dB gives about 0.0316.
float dbToGain (float dB)
{
    return std::pow (10.0f, dB / 20.0f);
}
// Inverse of dbToGain; a gain of exactly 0 gives negative infinity.
float gainToDb (float g)
{
    return 20.0f * std::log10 (g);
}
} // namespace

TEST (EnvelopeFollower, RmsOfAConstantInputApproachesItsLevel)
{
    EnvelopeFollower follower;
    follower.prepareToPlay (44100.0);

    // With 0.1 ms attack at 44.1 kHz the detector takes 0.24056654 of the new square.
    const float c = 0.24056654f;
    // The first output starts from a zero state, so it depends only on c: sqrt((1 - c) c) is about
    // 0.4274.
    EXPECT_NEAR (follower.process (1.0f), std::sqrt ((1.0f - c) * c), 1.0e-6f);

    float rms = 0.0f;
    // The gap to full power shrinks by about (1 - c) each step, and 0.76^100 is negligible, so the
    // level ends within 1e-5 of 1.
    for (int i = 0; i < 100; ++i)
        rms = follower.process (1.0f);
    EXPECT_NEAR (rms, 1.0f, 1.0e-5f);
}

TEST (EnvelopeFollower, AttackAndReleaseSetTheRiseAndFallTimes)
{
    // A time setting of T ms gives a time constant of T / (2 pi) ms on the power.
    struct Case
    {
        float attackMs, releaseMs;
    };

    for (const auto& c : { Case { 50.0f, 200.0f }, Case { 5.0f, 2000.0f } })
    {
        EnvelopeFollower follower;
        follower.setAttack (c.attackMs);
        follower.setRelease (c.releaseMs);
        follower.prepareToPlay (44100.0);

        const auto samplesFor = [] (float ms)
        { return (int) std::lround (44100.0 * ms / 1000.0 / (2.0 * dsptest::pi)); };
        const int rise = samplesFor (c.attackMs), fall = samplesFor (c.releaseMs);

        float level = 0.0f;
        for (int i = 0; i < rise; ++i)
            level = follower.process (1.0f);
        // After one time constant of rise from zero, the power reaches 1 - e^-1, about 0.632.
        EXPECT_NEAR (level * level, 1.0f - std::exp (-1.0f), 0.01f) << c.attackMs << " ms attack";

        // Twenty more time constants bring the power to full level, so the release starts from
        // about 1.
        for (int i = 0; i < 20 * rise; ++i)
            follower.process (1.0f);
        for (int i = 0; i < fall; ++i)
            level = follower.process (0.0f);
        // After one time constant of fall, the power is e^-1, about 0.368 of its start.
        EXPECT_NEAR (level * level, std::exp (-1.0f), 0.01f) << c.releaseMs << " ms release";
    }
}

TEST (EnvelopeFollower, ExpanderLowersEachDbBelowTheThresholdByNineMore)
{
    struct Case
    {
        float thresholdDb, inputDb, expectedGainDb;
    };
    const Case cases[] = {
        { -20.0f, -30.0f, -90.0f }, { -20.0f, -25.0f, -45.0f }, { -20.0f, -10.0f, 0.0f }, // above the threshold
        { 20.0f, 0.0f, -180.0f },                                                         // the highest threshold
        { -40.0f, -50.0f, -90.0f }, // the lowest threshold that still expands
        { -41.0f, -80.0f, 0.0f },   // below -40 dB the expander is off
        { -100.0f, -80.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EnvelopeFollower follower;
        follower.setThreshold (c.thresholdDb);
        follower.prepareToPlay (44100.0);

        float gain = 0.0f;
        const float x = dbToGain (c.inputDb);
        // One second of constant input lets both the level detector and the gain smoother settle.
        for (int i = 0; i < 44100; ++i)
            gain = follower.getExpanderGain (x);
        EXPECT_NEAR (gainToDb (gain), c.expectedGainDb, 0.05f)
            << "threshold " << c.thresholdDb << " input " << c.inputDb;
    }
}

TEST (EnvelopeFollower, ExpanderStaysOpenOnSilenceAndWhenOff)
{
    for (float thresholdDb : { -100.0f, -20.0f })
    {
        EnvelopeFollower follower;
        follower.setThreshold (thresholdDb);
        follower.prepareToPlay (44100.0);

        // Only the gain smoother's start shows: 1 + b0 first, settling back to 1.
        EXPECT_NEAR (follower.getExpanderGain (0.0f), 1.0f + 0.0014227324f, 1.0e-7f);
        float gain = 0.0f;
        // A tenth of a second of silence: the gain may overshoot above 1 but never dips below it.
        for (int i = 0; i < 4410; ++i)
        {
            gain = follower.getExpanderGain (0.0f);
            ASSERT_GE (gain, 1.0f - 1.0e-6f);
        }
        EXPECT_NEAR (gain, 1.0f, 3.0e-5f); // the single-precision smoother settles 1e-5 above 1
    }
}

TEST (EnvelopeFollower, ThresholdChangeTakesEffectAtTheNextStep)
{
    EnvelopeFollower follower;
    follower.prepareToPlay (44100.0);
    const float x = dbToGain (-30.0f);
    for (int i = 0; i < 4410; ++i)
        follower.getExpanderGain (x);

    // The threshold changes after prepareToPlay, with no new prepare. The gain must still reach
    // the same -90 dB as the -20 dB, -30 dB row of the expander table.
    follower.setThreshold (-20.0f);
    float gain = 1.0f;
    for (int i = 0; i < 44100; ++i)
        gain = follower.getExpanderGain (x);
    EXPECT_NEAR (gainToDb (gain), -90.0f, 0.05f);
}

TEST (EnvelopeFollower, PreparingAgainClearsTheStatesAndFollowsANewRate)
{
    EnvelopeFollower fresh, reused;
    fresh.prepareToPlay (44100.0);
    reused.prepareToPlay (44100.0);
    for (int i = 0; i < 100; ++i)
        reused.process (1.0f);

    // Preparing again after 100 unit samples must give output bit-for-bit equal to a follower
    // prepared only once.
    reused.prepareToPlay (44100.0);
    EXPECT_EQ (reused.process (0.5f), fresh.process (0.5f));

    // At 48 kHz the 0.1 ms attack takes exp(-2 pi 1000 / 48000 / 0.1) = 0.27004 of the new square.
    reused.prepareToPlay (48000.0);
    // 6283.1855 is 2 pi times 1000, which converts the 0.1 ms attack from ms to seconds inside the
    // exponent.
    const float c = std::exp (-6283.1855f / 48000.0f / 0.1f);
    EXPECT_NEAR (reused.process (1.0f), std::sqrt ((1.0f - c) * c), 1.0e-6f);
}

TEST (EnvelopeFollower, FlushClearsDecayedAndNonFiniteStates)
{
    EnvelopeFollower follower;
    follower.prepareToPlay (44100.0);

    // A NaN input poisons the smoothed power, so every later output stays NaN until flushDenormals
    // runs.
    follower.process (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isnan (follower.process (0.0f)));
    follower.flushDenormals();
    EXPECT_EQ (follower.process (0.0f), 0.0f);

    // A level that has decayed below 1e-8 in power is cleared to exactly 0.
    follower.process (1.0e-5f);
    // A 1e-5 input adds only a tiny power, which flushDenormals clears to exactly zero.
    follower.flushDenormals();
    EXPECT_EQ (follower.process (0.0f), 0.0f);

    follower.process (1.0f);
    // A unit input leaves the power far above the flush threshold, so it is kept and still decays
    // to a positive output.
    follower.flushDenormals();
    EXPECT_GT (follower.process (0.0f), 0.0f);
}

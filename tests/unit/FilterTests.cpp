/*
 * Tests the one-pole, state-variable and multimode TPT filters. The checks cover silence before
 * prepareToPlay, magnitudes at four test frequencies read from impulse responses, the multimode
 * biquad mode against a double-precision reference, the multimode mix ramps, saturation, and the
 * flushing of tiny and non-finite states. Most multimode tests configure the filter and then call
 * settle(), so the mix ramps do not shape the measured response. Exceptions are the tests that
 * measure the ramps themselves, and the non-finite test, which settles before feeding bad input.
 * Expected decibel values are held to 0.05 dB, except notches, which only have to lie below a
 * floor.
 */
#include "dsp/MultimodeTPTFilter.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/StateVariableTPTFilter.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr float cutoffHz = 1000.0f;
// The impulse response runs to 8192 samples, about 171 ms at 48 kHz.
constexpr int impulseLength = 1 << 13;
constexpr double dbTolerance = 0.05;
// A notch entry only requires the measured magnitude to be below -60 dB.
constexpr double notchFloorDb = -60.0;
const double testFrequencies[] = { 100.0, 1000.0, 3000.0, 12000.0 };

struct ResponseCase
{
    int type;
    double expectedDb[4]; // at testFrequencies; -999 means "deep notch"
};

void expectResponse (const std::vector<float>& response, const ResponseCase& c)
{
    for (int i = 0; i < 4; ++i)
    {
        const double measured = dsptest::magnitudeDb (response, rate, testFrequencies[i]);

        // Any expectation below -900 dB is read as the -999 notch marker rather than a real level.
        if (c.expectedDb[i] < -900.0)
            EXPECT_LT (measured, notchFloorDb) << "type " << c.type << " at " << testFrequencies[i] << " Hz";
        else
            EXPECT_NEAR (measured, c.expectedDb[i], dbTolerance)
                << "type " << c.type << " at " << testFrequencies[i] << " Hz";
    }
}

/** A multimode filter prepared at the test rate whose mix gains already stand at their targets. */
void settle (MultimodeTPTFilter& filter)
{
    filter.processSample (0.0f); // takes up the settings and starts the mix ramps
    filter.resetSmoothers();     // lets the ramps jump to their targets and clears the states
}

/** Reference transposed direct form II biquad in double precision. */
struct ReferenceBiquad
{
    // The a coefficients are normalised so that a0 = 1, with the sign convention y[n] = b0 x + b1
    // x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

    double process (double x)
    {
        // The two states carry the parts of the next outputs already known. For example, the
        // identity case b0 = 1 with everything else 0 gives y = x, and z1 and z2 stay 0.
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

struct BiquadCase
{
    const char* name;
    float b0, b1, b2, a1, a2;
};

// Bilinear-transform designs (cookbook formulas) at 48 kHz.
BiquadCase peaking (const char* name, double f0, double q, double gainDb)
{
    // The cookbook peaking filter: A = 10^(dB/40), for example +9 dB gives A ≈ 1.679. The width
    // comes from alpha = sin(w) / (2Q).
    const double A = std::pow (10.0, gainDb / 40.0), w = 2.0 * dsptest::pi * f0 / rate,
                 alpha = std::sin (w) / (2.0 * q);
    // All five coefficients are divided by a0. For this shape, b1 and a1 come out equal.
    const double a0 = 1.0 + alpha / A;
    return { name,
             (float) ((1.0 + alpha * A) / a0),
             (float) (-2.0 * std::cos (w) / a0),
             (float) ((1.0 - alpha * A) / a0),
             (float) (-2.0 * std::cos (w) / a0),
             (float) ((1.0 - alpha / A) / a0) };
}

BiquadCase resonantLowPass (const char* name, double f0, double q)
{
    // The cookbook low-pass: b0 = b2 = (1 - cos w) / 2 and b1 is twice that, so the DC gain is 1.
    const double w = 2.0 * dsptest::pi * f0 / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    const double a0 = 1.0 + alpha;
    return { name,
             (float) ((1.0 - c) / 2.0 / a0),
             (float) ((1.0 - c) / a0),
             (float) ((1.0 - c) / 2.0 / a0),
             (float) (-2.0 * c / a0),
             (float) ((1.0 - alpha) / a0) };
}

BiquadCase highPass (const char* name, double f0, double q)
{
    // The high-pass mirror of the low-pass: b1 is negative, so the sum of the numerator terms, and
    // with it the DC gain, is 0.
    const double w = 2.0 * dsptest::pi * f0 / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
    const double a0 = 1.0 + alpha;
    return { name,
             (float) ((1.0 + c) / 2.0 / a0),
             (float) (-(1.0 + c) / a0),
             (float) ((1.0 + c) / 2.0 / a0),
             (float) (-2.0 * c / a0),
             (float) ((1.0 - alpha) / a0) };
}
} // namespace

TEST (TptFilters, OutputSilenceAndKeepTheirStateUntilPrepared)
{
    OnePoleTPTFilter onePole;
    StateVariableTPTFilter svf;
    MultimodeTPTFilter multimode;

    // Unprepared filters return 0 and must not build up state from these 100 unit inputs.
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (onePole.processSample (1.0f), 0.0f);
        EXPECT_EQ (svf.processSample (1.0f), 0.0f);
        EXPECT_EQ (multimode.processSample (1.0f), 0.0f);
    }

    // Once prepared, the first step starts from a clear state.
    onePole.prepareToPlay (rate);
    svf.prepareToPlay (rate);
    // After prepareToPlay the first outputs are small, showing that the 100 unprepared steps left
    // no charged state.
    EXPECT_GT (onePole.processSample (1.0f), 0.0f);
    EXPECT_LT (onePole.processSample (1.0f), 0.1f);
    EXPECT_LT (svf.processSample (1.0f), 0.01f);
}

TEST (TptFilters, OnePoleResponsesHaveTheirMagnitudesInDb)
{
    const ResponseCase cases[] = {
        { OnePoleTPTFilter::lowPass, { -0.04, -3.01, -10.09, -23.69 } },
        { OnePoleTPTFilter::highPass, { -20.06, -3.01, -0.45, -0.02 } },
        { OnePoleTPTFilter::allPass, { 0.0, 0.0, 0.0, 0.0 } },
        { 7, { 0.0, 0.0, 0.0, 0.0 } }, // any other type is the all-pass
    };

    for (const auto& c : cases)
    {
        OnePoleTPTFilter filter;
        filter.prepareToPlay (rate);
        // Type and cutoff are set after prepareToPlay. The low-pass and high-pass rows are both
        // -3.01 dB at the 1 kHz cutoff.
        filter.setType (c.type);
        filter.setCutoff (cutoffHz);
        expectResponse (dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength),
                        c);
    }
}

TEST (TptFilters, OnePoleLowPassFollowsAConstantInputWhileHighPassDecays)
{
    OnePoleTPTFilter lowPass, highPass, allPass;
    for (auto* f : { &lowPass, &highPass, &allPass })
        f->prepareToPlay (44100.0);
    // The low-pass filter is not given a type, so it relies on the default. The cutoff is also
    // left at its default.
    highPass.setType (OnePoleTPTFilter::highPass);
    allPass.setType (OnePoleTPTFilter::allPass);

    // At 200 Hz and 44.1 kHz the first step of a unit input is G = g / (1 + g) = 0.014048380.
    EXPECT_NEAR (lowPass.processSample (1.0f), 0.014048380f, 1.0e-7f);

    float lp = 0.0f, hp = 0.0f, ap = 0.0f;
    // 4410 samples is 100 ms, about 126 time constants at 200 Hz, so every output has settled on
    // its DC value.
    for (int i = 0; i < 4410; ++i)
    {
        lp = lowPass.processSample (1.0f);
        hp = highPass.processSample (1.0f);
        ap = allPass.processSample (1.0f);
    }
    EXPECT_NEAR (lp, 1.0f, 1.0e-4f);
    // The high-pass loses DC entirely, while the all-pass passes it at unity.
    EXPECT_NEAR (hp, 0.0f, 1.0e-4f);
    EXPECT_NEAR (ap, 1.0f, 1.0e-4f);
}

TEST (TptFilters, StateVariableResponsesHaveTheirMagnitudesInDb)
{
    const ResponseCase cases[] = {
        { StateVariableTPTFilter::lowPass, { -0.00, -3.01, -19.34, -47.34 } },
        { StateVariableTPTFilter::bandPass, { -20.01, -3.01, -9.69, -23.67 } },
        { StateVariableTPTFilter::highPass, { -40.03, -3.01, -0.05, -0.00 } },
    };

    for (const auto& c : cases)
    {
        StateVariableTPTFilter filter;
        filter.prepareToPlay (rate);
        filter.setType (c.type);
        filter.setCutoff (cutoffHz);
        // A Q of 1/sqrt 2 gives -3.01 dB at the cutoff for the low-pass, band-pass and high-pass
        // rows.
        filter.setQ (0.70710677f);
        expectResponse (dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength),
                        c);
    }
}

TEST (TptFilters, StateVariableQRaisesTheResonancePeak)
{
    StateVariableTPTFilter filter;
    filter.prepareToPlay (rate);
    filter.setCutoff (cutoffHz);
    filter.setQ (4.0f);
    const auto response = dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength);
    // No type is set here. The magnitude at the cutoff is required to be Q, that is 20 log10 4 ≈
    // 12.04 dB.
    EXPECT_NEAR (dsptest::magnitudeDb (response, rate, cutoffHz), 20.0 * std::log10 (4.0), dbTolerance);
}

TEST (TptFilters, MultimodeNineResponsesHaveTheirMagnitudesInDb)
{
    // Cutoff 1 kHz, Q 1/sqrt 2, gain 4 (+12.04 dB) for bell, shelves and tilt.
    const ResponseCase cases[] = {
        { MultimodeTPTFilter::lowPass, { -0.00, -3.01, -19.34, -47.34 } },
        { MultimodeTPTFilter::bandPass, { -17.00, 0.00, -6.68, -20.66 } },
        { MultimodeTPTFilter::highPass, { -40.03, -3.01, -0.05, -0.00 } },
        { MultimodeTPTFilter::bell, { 0.32, 12.04, 2.92, 0.14 } },
        { MultimodeTPTFilter::lowShelf, { 12.04, 6.02, 0.19, 0.00 } },
        { MultimodeTPTFilter::highShelf, { 0.00, 6.02, 11.85, 12.04 } },
        { MultimodeTPTFilter::notch, { -0.09, -999.0, -1.05, -0.04 } },
        { MultimodeTPTFilter::allPass, { 0.00, 0.00, 0.00, 0.00 } },
        { MultimodeTPTFilter::tilt, { -12.03, 0.00, 11.29, 12.04 } },
    };

    for (const auto& c : cases)
    {
        MultimodeTPTFilter filter;
        filter.prepareToPlay (rate);
        // The gain is set before the type and cutoff; settle() then brings every setting into
        // effect at once.
        filter.setGain (4.0f);
        filter.setType (c.type);
        filter.setCutoff (cutoffHz);
        filter.setQ (0.7071067811865475);
        settle (filter);
        expectResponse (dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength),
                        c);
    }
}

TEST (TptFilters, MultimodeGainDefaultsToUnityForBellShelfAndTilt)
{
    // Without setGain, the gain stays 1, so these four gain-based modes must be flat at 0 dB
    // everywhere.
    for (int type : { MultimodeTPTFilter::bell, MultimodeTPTFilter::lowShelf, MultimodeTPTFilter::highShelf,
                      MultimodeTPTFilter::tilt })
    {
        MultimodeTPTFilter filter;
        filter.prepareToPlay (rate);
        filter.setType (type);
        filter.setCutoff (cutoffHz);
        settle (filter);
        const auto response =
            dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength);
        for (double f : testFrequencies)
            EXPECT_NEAR (dsptest::magnitudeDb (response, rate, f), 0.0, dbTolerance) << "type " << type << " at " << f;
    }
}

TEST (TptFilters, MultimodeBiquadModeReproducesTheGivenBiquad)
{
    const BiquadCase cases[] = {
        { "identity", 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { "half gain", 0.5f, 0.0f, 0.0f, 0.0f, 0.0f },
        resonantLowPass ("resonant low-pass 2 kHz Q 4", 2000.0, 4.0),
        resonantLowPass ("low-pass 200 Hz Q 0.5", 200.0, 0.5),
        highPass ("high-pass 5 kHz Q 1", 5000.0, 1.0),
        peaking ("peak +9 dB at 500 Hz", 500.0, 2.0, 9.0),
        peaking ("dip -12 dB at 8 kHz", 8000.0, 0.7, -12.0),
    };
    // The same fixed-seed noise feeds every case, so the comparison is repeatable.
    const auto input = dsptest::noise (4096, 1234u);

    for (const auto& c : cases)
    {
        MultimodeTPTFilter filter;
        filter.prepareToPlay (rate);
        filter.setBiquadCoefficients (c.b0, c.b1, c.b2, c.a1, c.a2);
        settle (filter);
        // The reference takes the same float coefficients, so the design's rounding cannot count
        // as filter error.
        ReferenceBiquad reference { c.b0, c.b1, c.b2, c.a1, c.a2 };

        double maxError = 0.0;
        for (float x : input)
            maxError = std::max (maxError, std::abs ((double) filter.processSample (x) - reference.process (x)));
        EXPECT_LT (maxError, 2.0e-4) << c.name;

        // The same biquad seen as a magnitude response: no extra resonance peak.
        MultimodeTPTFilter fresh;
        fresh.prepareToPlay (rate);
        fresh.setBiquadCoefficients (c.b0, c.b1, c.b2, c.a1, c.a2);
        settle (fresh);
        ReferenceBiquad freshReference { c.b0, c.b1, c.b2, c.a1, c.a2 };
        const auto measured =
            dsptest::impulseResponse ([&] (float x) { return fresh.processSample (x); }, impulseLength);
        const auto expected =
            dsptest::impulseResponse ([&] (float x) { return (float) freshReference.process (x); }, impulseLength);
        for (double f : { 100.0, 500.0, 2000.0, 8000.0 })
            EXPECT_NEAR (dsptest::magnitudeDb (measured, rate, f), dsptest::magnitudeDb (expected, rate, f), 0.01)
                << c.name << " at " << f;
    }
}

TEST (TptFilters, MultimodeBiquadWithBothEndsNegativeFollowsTheUnstableBiquad)
{
    // p = 1 + a1 + a2 < 0 and q = 1 - a1 + a2 < 0: a pole outside the unit circle; the step must still
    // be that biquad for its first samples.
    const BiquadCase c { "unstable", 0.3f, 0.2f, 0.1f, 0.5f, -2.0f };
    MultimodeTPTFilter filter;
    filter.prepareToPlay (rate);
    filter.setBiquadCoefficients (c.b0, c.b1, c.b2, c.a1, c.a2);
    settle (filter);
    ReferenceBiquad reference { c.b0, c.b1, c.b2, c.a1, c.a2 };

    for (int i = 0; i < 20; ++i)
    {
        const double expected = reference.process (i == 0 ? 1.0 : 0.0);
        // The tolerance scales with the expected value, since the output of an unstable pole grows
        // sample by sample.
        EXPECT_NEAR (filter.processSample (i == 0 ? 1.0f : 0.0f), expected,
                     1.0e-4 * std::max (1.0, std::abs (expected)))
            << "sample " << i;
    }
}

TEST (TptFilters, MultimodeBiquadWithoutStateVariableFormHoldsItsSecondState)
{
    struct Case
    {
        const char* name;
        float a1, a2;
    };
    // With p = 1 + a1 + a2 and q = 1 - a1 + a2, each case has p or q equal to zero, or p and q of
    // opposite signs.
    const Case cases[] = {
        { "p = 4, q = -2", 3.0f, 0.0f },
        { "p = 0, q = 4", -2.0f, 1.0f },
        { "p = 0, q = 0", 0.0f, -1.0f },
        { "p = -2, q = 4", -3.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        MultimodeTPTFilter filter;
        filter.prepareToPlay (rate);
        filter.setBiquadCoefficients (1.0f, 0.0f, 0.0f, c.a1, c.a2);
        settle (filter);

        // The state starts at 0 and is held there whatever the input: silence, never NaN.
        for (float x : { 1.0f, -3.0f, 0.5f, 2.0f })
            EXPECT_EQ (filter.processSample (x), 0.0f) << c.name;
    }
}

TEST (TptFilters, MultimodeFadesInOverTheMixRampAfterPreparing)
{
    struct Case
    {
        double sampleRate;
        int rampLength;
    };

    // The ramp lengths are 50 ms at each rate: 2205 samples at 44.1 kHz and 2400 at 48 kHz.
    for (const auto& c : { Case { 44100.0, 2205 }, Case { 48000.0, 2400 } })
    {
        MultimodeTPTFilter filter; // identity biquad: the output is the input times the ramp's progress
        filter.prepareToPlay (c.sampleRate);
        filter.setBiquadCoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);

        std::vector<float> out;
        for (int i = 0; i < c.rampLength + 10; ++i)
            out.push_back (filter.processSample (1.0f));

        // The output at sample i is (i + 1) / rampLength. At 48 kHz, sample 0 is about 0.00042 and
        // sample 1200 is about 0.5004.
        for (int i : { 0, 1, c.rampLength / 2, c.rampLength - 2 })
            EXPECT_NEAR (out[(size_t) i], (float) (i + 1) / (float) c.rampLength, 1.0e-4f) << "sample " << i;
        // One sample before the end the ramp must still be short of 1 by more than half a step, so
        // it cannot finish early.
        EXPECT_LT (out[(size_t) c.rampLength - 2], 1.0f - 0.5f / (float) c.rampLength);
        EXPECT_NEAR (out[(size_t) c.rampLength - 1], 1.0f, 1.0e-5f);
        EXPECT_NEAR (out.back(), 1.0f, 1.0e-5f);
    }
}

TEST (TptFilters, MultimodeMixChangeReachesItsNewValueAfterTheRamp)
{
    MultimodeTPTFilter filter;
    filter.prepareToPlay (48000.0);
    filter.setBiquadCoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    settle (filter);
    EXPECT_FLOAT_EQ (filter.processSample (1.0f), 1.0f);

    filter.setBiquadCoefficients (0.5f, 0.0f, 0.0f, 0.0f, 0.0f);
    float y = 0.0f;
    // At 48 kHz the change from b0 = 1 to b0 = 0.5 takes 2400 samples: after 2399 samples the
    // output is still above 0.5, and the next sample lands on it.
    for (int i = 0; i < 2399; ++i)
        y = filter.processSample (1.0f);
    EXPECT_GT (y, 0.5f + 1.0e-5f);
    EXPECT_NEAR (filter.processSample (1.0f), 0.5f, 1.0e-5f);
}

TEST (TptFilters, MultimodeLeavesBiquadModeWhenATypeSettingChanges)
{
    MultimodeTPTFilter filter;
    filter.prepareToPlay (rate);
    filter.setBiquadCoefficients (1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // Calling setType after setBiquadCoefficients switches back to type mode. The 12 kHz value
    // then matches the low-pass row of the nine-mode table.
    filter.setType (MultimodeTPTFilter::lowPass);
    filter.setCutoff (cutoffHz);
    settle (filter);
    const auto response = dsptest::impulseResponse ([&] (float x) { return filter.processSample (x); }, impulseLength);
    EXPECT_NEAR (dsptest::magnitudeDb (response, rate, 12000.0), -47.34, dbTolerance);
}

TEST (TptFilters, MultimodeSaturationBoundsTheStatesFromTheNextUpdateOn)
{
    MultimodeTPTFilter filter;
    filter.prepareToPlay (rate);
    filter.setCutoff (cutoffHz);
    settle (filter);

    float y = 0.0f;
    // Without saturation, a DC input of 10 passes the default response at full level.
    for (int i = 0; i < 2000; ++i)
        y = filter.processSample (10.0f);
    EXPECT_NEAR (y, 10.0f, 1.0e-3f);

    // Saturation is switched on after the filter has settled. Per the test name it bounds the
    // states from the next update on, and with it the output falls below 2.
    filter.enableSaturation();
    for (int i = 0; i < 2000; ++i)
        y = filter.processSample (10.0f);
    EXPECT_LT (y, 2.0f); // the low-pass output is the saturated second state plus one step
}

TEST (TptFilters, FlushClearsTinyStatesButKeepsLargerOnes)
{
    struct Case
    {
        float state;
        bool kept;
    };

    // The flush threshold lies between 1e-8 and 2e-8 in size: ±1e-8 is cleared and ±2e-8 is kept,
    // for either sign.
    for (const auto& c :
         { Case { 1.0e-8f, false }, Case { -1.0e-8f, false }, Case { 2.0e-8f, true }, Case { -2.0e-8f, true } })
    {
        OnePoleTPTFilter filter;
        filter.prepareToPlay (rate);
        filter.setState (c.state);
        filter.flushDenormals();
        const float y = filter.processSample (0.0f); // the low-pass output of a held state is nonzero
        if (c.kept)
            EXPECT_NE (y, 0.0f) << c.state;
        else
            EXPECT_EQ (y, 0.0f) << c.state;
    }
}

TEST (TptFilters, NonFiniteInputDoesNotLatchPastTheFlush)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        OnePoleTPTFilter onePole;
        StateVariableTPTFilter svf;
        MultimodeTPTFilter multimode;
        onePole.prepareToPlay (rate);
        svf.prepareToPlay (rate);
        multimode.prepareToPlay (rate);
        // The multimode filter is settled, so its mix ramp does not hide the bad value.
        settle (multimode);

        onePole.processSample (bad);
        svf.processSample (bad);
        multimode.processSample (bad);
        // Only the one-pole output is checked before the flush, to show that the bad value has
        // latched into its state.
        EXPECT_FALSE (std::isfinite (onePole.processSample (0.0f)));

        onePole.flushDenormals();
        svf.flushDenormals();
        multimode.flushDenormals();
        EXPECT_EQ (onePole.processSample (0.0f), 0.0f);
        EXPECT_EQ (svf.processSample (0.0f), 0.0f);
        EXPECT_EQ (multimode.processSample (0.0f), 0.0f);
    }
}

/*
 * Checks the saturation algorithms (the rational curve, hard and soft clippers, bitcrusher and
 * tube drive) against curves and models written here in double precision. The helpers build an
 * algorithm, set its own parameters from text in index order, prepare it, and feed samples through
 * the stereo path, reading back the left channel. The bitcrusher tests compare its output with
 * words from the crushedLevels table, and with a transparent crusher fed a signal that the test
 * holds and requantises itself. The tube tests run ReferenceTube sample by sample alongside the
 * effect. Further tests check that mono calls match the left channel, that outputs stay finite and
 * bounded at every rate, and when end of block flushes the tone filter.
 */
#include "dsp/algorithms/BitcrusherEffect.h"
#include "dsp/algorithms/HardClipperEffect.h"
#include "dsp/algorithms/SaturateRational.h"
#include "dsp/algorithms/SoftClipperEffect.h"
#include "dsp/algorithms/TubeDriveEffect.h"
#include "parameters/CustomAudioParameterFloat.h"
#include "unit/AlgorithmTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Sample rate for every test that does not loop over rates; the tube's 50 ms ramp is 2400 calls at
// this rate.
constexpr double rate = 48000.0;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The curves, written from their definitions in double precision.
double rationalCurve (double x)
{
    // Doubles the input and applies an odd rational function. For x = 0.5, v = l = 1, giving (1 +
    // 3 + 6) / (1 + 3 + 6 + 12) = 10/22. Near 0 it is v·6/12 = x, so the slope there is 1. For
    // large l it tends to v·l²/l³ = ±1.
    const double v = 2.0 * x, l = std::abs (v);
    return v * (l * l + 3.0 * l + 6.0) / (l * l * l + 3.0 * l * l + 6.0 * l + 12.0);
}

double crusherShape (double x)
{
    // With k = 40/81 the curve is odd, maps ±1 to ±1, and has slope 1 + k ≈ 1.494 at 0, which is
    // about +3.49 dB for quiet signals.
    const double k = 40.0 / 81.0;
    return (k + 1.0) * x / (k * std::abs (x) + 1.0);
}

/** Magnitude in dB of a first-order bilinear (pre-warped) low- or high-pass. */
double onePoleDb (bool highPass, double cutoff, double frequency, double sampleRate)
{
    // Ratio of the pre-warped test frequency to the pre-warped cutoff. The low-pass magnitude is
    // 1/sqrt(1 + r²) and the high-pass magnitude is r/sqrt(1 + r²), so both are -3.01 dB at r = 1.
    const double ratio = std::tan (dsptest::pi * frequency / sampleRate) / std::tan (dsptest::pi * cutoff / sampleRate);
    const double magnitude = (highPass ? ratio : 1.0) / std::sqrt (1.0 + ratio * ratio);
    return 20.0 * std::log10 (magnitude);
}

template <typename Algorithm>
std::unique_ptr<Algorithm> prepared (double sampleRate, std::initializer_list<const char*> ownValues = {})
{
    // Own parameters are set before prepareToPlay with a block size of 512; an empty list leaves
    // every parameter at its initial value.
    auto algorithm = std::make_unique<Algorithm>();
    int index = 0;

    // The nth string goes to own parameter n, so callers list the parameters in index order and
    // may stop early.
    for (auto* text : ownValues)
        algotest::setOwn (*algorithm, index++, text);

    algorithm->prepareToPlay (sampleRate, 512);
    return algorithm;
}

float stereoLeft (AbstractEffect& algorithm, float x)
{
    // The same sample goes into both channels, so any output difference comes from the channel's
    // own state.
    float left = x, right = x;
    algorithm.processStereoSample (left, right);
    return left;
}

/** Output after a constant input has held long enough for every hold and filter to settle. */
float settledOutput (AbstractEffect& algorithm, float x)
{
    float y = 0.0f;

    // 2000 calls is ten times the longest hold used here (200 calls) and about 42 ms at 48 kHz.
    for (int i = 0; i < 2000; ++i)
        y = stereoLeft (algorithm, x);

    return y;
}
} // namespace

TEST (SaturationTests, RationalCurveValuesOddnessSlopeAndLimits)
{
    for (float x : { 0.0f, 0.05f, 0.25f, 0.5f, 1.0f, 1.7f, 3.0f, 10.0f, 100.0f })
    {
        EXPECT_NEAR (saturateRational (x), rationalCurve (x), 1.0e-6) << x;
        // Exact equality: the negative half must be the mirror of the positive half bit for bit,
        // not merely close.
        EXPECT_EQ (saturateRational (-x), -saturateRational (x)) << x;
    }

    EXPECT_NEAR (saturateRational (0.5f), 10.0 / 22.0, 1.0e-7);

    const float h = 1.0e-4f;
    // Central difference with h = 1e-4 estimates the slope at 0, which the curve puts at exactly
    // 1.
    EXPECT_NEAR ((saturateRational (h) - saturateRational (-h)) / (2.0f * h), 1.0, 1.0e-4);

    for (float x : { 1.0e3f, 1.0e6f })
    {
        EXPECT_NEAR (saturateRational (x), 1.0, 2.0e-3) << x;
        EXPECT_NEAR (saturateRational (-x), -1.0, 2.0e-3) << x;
        // The curve may approach ±1 within 2e-3 but must never pass it, even at 1e6.
        EXPECT_LE (std::abs (saturateRational (x)), 1.0f) << x;
    }
}

TEST (SaturationTests, NamesAndOwnParameters)
{
    HardClipperEffect hard;
    SoftClipperEffect soft;
    BitcrusherEffect crusher;
    TubeDriveEffect tube;

    EXPECT_EQ (hard.getName(), "Hard Clip");
    EXPECT_EQ (soft.getName(), "Soft Clip");
    EXPECT_EQ (crusher.getName(), "Bitcrusher");
    EXPECT_EQ (tube.getName(), "Tube");
    // The clippers have no own parameters; the crusher and tube rows below index into theirs.
    EXPECT_EQ (hard.getParameters().size(), 0);
    EXPECT_EQ (soft.getParameters().size(), 0);

    struct Row
    {
        AbstractEffect* algorithm;
        int index;
        const char *id, *name;
        // hostDefault is the value the host resets to, and initial is the value at construction;
        // for DEPTH these differ (50 against 0).
        float low, high, hostDefault, initial;
        const char *label, *initialText;
    };

    const Row rows[] = {
        { &crusher, 0, "DEPTH", "Depth", 0.0f, 100.0f, 50.0f, 0.0f, "%", "0.00" },
        { &crusher, 1, "SRATE", "Rate", 0.0f, 100.0f, 50.0f, 0.0f, "%", "0.00" },
        { &crusher, 2, "TONE", "Tone", 0.0f, 100.0f, 50.0f, 50.0f, "%", "50.00" },
        { &tube, 0, "DRV", "Drive", 0.0f, 20.0f, 0.0f, 0.0f, "dB", "0.00" },
        { &tube, 1, "TONE", "Tone", 0.0f, 100.0f, 50.0f, 50.0f, "%", "50.00" },
    };

    EXPECT_EQ (crusher.getParameters().size(), 3);
    EXPECT_EQ (tube.getParameters().size(), 2);

    for (const auto& row : rows)
    {
        auto* p = dynamic_cast<juce::CustomAudioParameterFloat*> (row.algorithm->getParameters()[row.index]);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->range.start, row.low) << row.id;
        EXPECT_EQ (p->range.end, row.high) << row.id;
        // The default is normalised to 0..1: TONE gives 50/100 = 0.5 and DRV gives 0/20 = 0.
        EXPECT_FLOAT_EQ (p->getDefaultValue(), (row.hostDefault - row.low) / (row.high - row.low)) << row.id;
        EXPECT_EQ (p->value.load(), row.initial) << row.id;
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getCurrentValueAsText(), row.initialText);
        EXPECT_EQ (p->wrapperType, juce::AudioProcessor::wrapperType_Undefined);

        // The flag is cleared first so that only the setValue below can raise it.
        row.algorithm->needsUpdate = false;
        // A normalised 0.25 differs from every row's initial normalised value (0 or 0.5), so the
        // call is a real change.
        p->setValue (0.25f);
        EXPECT_TRUE (row.algorithm->needsUpdate.load()) << row.id << ": a change must flag an update";
    }
}

TEST (SaturationTests, HardAndSoftClipCurves)
{
    HardClipperEffect hard;
    SoftClipperEffect soft;

    struct Row
    {
        float x, hard;
    };

    // Hard-clip targets: inputs outside ±1 go to ±1, and NaN goes to -1 on both channels.
    const Row rows[] = { { 1.5f, 1.0f },   { -2.0f, -1.0f }, { 0.3f, 0.3f },   { 1.0f, 1.0f },  { -1.0f, -1.0f },
                         { -0.7f, -0.7f }, { 0.0f, 0.0f },   { inf, 1.0f },    { -inf, -1.0f }, { notANumber, -1.0f },
                         { 15.85f, 1.0f }, { 0.5f, 0.5f },   { -0.5f, -0.5f }, { 4.0f, 1.0f } };

    for (const auto& row : rows)
    {
        // The right channel gets the negated input; a negated NaN is still NaN, so that channel
        // also expects -1.
        float left = row.x, right = -row.x, mono = row.x;
        hard.processStereoSample (left, right);
        hard.processMonoSample (mono);
        EXPECT_EQ (left, row.hard) << row.x;
        EXPECT_EQ (mono, row.hard) << row.x;
        EXPECT_EQ (right, std::isnan (row.x) ? -1.0f : -row.hard) << row.x;

        // The soft clipper is checked only on finite inputs, against the rational curve.
        if (! std::isfinite (row.x))
            continue;

        left = row.x, right = -row.x, mono = row.x;
        soft.processStereoSample (left, right);
        soft.processMonoSample (mono);
        EXPECT_NEAR (left, rationalCurve (row.x), 1.0e-6) << row.x;
        EXPECT_NEAR (right, -rationalCurve (row.x), 1.0e-6) << row.x;
        // Mono and stereo-left must agree exactly, not within tolerance.
        EXPECT_EQ (mono, left) << row.x;
    }
}

namespace
{
/** A constant input and the 16-bit word the crusher must hold for it: the magnitude of the word
    with its low bits cleared, the sign put back. Each depth has a row just under a step, which
    must give 0, and one just over it, which must give one step and no more. */
struct CrushedLevel
{
    const char* depth;
    float x;
    int word;
};

// The words are x·32767 truncated toward 0 (2e-4 gives 6.55, so word 6), then magnitude-masked.
// For 0.3 the word is 9830; clearing 3 bits gives 9824, clearing 7 gives 76·128 = 9728, and with
// 14 bits 24575 (0.75) keeps 16384 while 16055 (0.49) falls to 0.
const CrushedLevel crushedLevels[] = {
    { "27", 0.3f, 9830 },      // 1 bit dropped; 9830 is even
    { "27", -0.3f, -9830 },    //
    { "27", 1.0e-4f, 2 },      // word 3
    { "27", -1.0e-4f, -2 },    //
    { "50", 0.3f, 9824 },      // 3 bits
    { "50", -0.3f, -9824 },    //
    { "50", 2.0e-4f, 0 },      // word 6
    { "50", -2.0e-4f, 0 },     //
    { "50", 4.5e-4f, 8 },      // word 14
    { "50", -4.5e-4f, -8 },    //
    { "75", 0.3f, 9728 },      // 7 bits
    { "75", -0.3f, -9728 },    //
    { "75", 0.0035f, 0 },      // word 114
    { "75", -0.0035f, 0 },     //
    { "75", 0.006f, 128 },     // word 196
    { "75", -0.006f, -128 },   //
    { "100", 0.3f, 0 },        // 14 bits: three levels
    { "100", -0.3f, 0 },       //
    { "100", 0.49f, 0 },       //
    { "100", -0.49f, 0 },      //
    { "100", 0.75f, 16384 },   //
    { "100", -0.75f, -16384 }, //
    { "100", 1.0f, 16384 },    //
    { "100", -1.0f, -16384 },  //
    { "100", 2.0f, 16384 },    // clamped to 1 first
    { "100", -2.0f, -16384 },  //
};

double levelOfWord (int word)
{
    // Full scale is 32767, so a word maps back to a level in -1..1.
    return word / 32767.0;
}
} // namespace

TEST (SaturationTests, BitcrusherLevelsOfAConstantInput)
{
    // Depth 0 (initial): clamped, shaped once, through the transparent-at-DC tone filter.
    for (float x : { 0.0f, 0.1f, 0.5f, -0.5f, 0.9f, 1.0f, 2.0f, -3.0f, 15.85f })
    {
        // A fresh crusher for each input, so no held value or filter state carries over from the
        // previous one.
        auto crusher = prepared<BitcrusherEffect> (rate);
        // At depth 0, 2.0 is clamped to 1 and shaped to exactly 1, and -3.0 gives -1.
        EXPECT_NEAR (settledOutput (*crusher, x), crusherShape (juce::jlimit (-1.0f, 1.0f, x)), 1.0e-5) << x;
    }

    // Below about 26.7 % no bit is dropped yet: shaped once.
    {
        auto crusher = prepared<BitcrusherEffect> (rate, { "26" });
        // At depth 26 nothing is masked yet, so the output is the input shaped only once.
        EXPECT_NEAR (settledOutput (*crusher, 0.3f), crusherShape (0.3f), 1.0e-5);
    }

    // Above it, the held word is shaped twice.
    for (const auto& row : crushedLevels)
    {
        auto crusher = prepared<BitcrusherEffect> (rate, { row.depth });
        // The held word's level is shaped twice, matching the requantisation model in the next
        // test, where crusherShape is applied before a transparent crusher shapes again.
        EXPECT_NEAR (settledOutput (*crusher, row.x), crusherShape (crusherShape (levelOfWord (row.word))), 1.0e-5)
            << row.depth << " % at " << row.x;
    }
}

TEST (SaturationTests, BitcrusherRequantisationPeriodAndHoldLength)
{
    // The crusher's output must equal that of a transparent crusher (depth 0, rate 0, the same
    // tone filter) fed the signal the test holds itself. The input changes at every call, taking
    // the values of the table of levels, so the word held at each requantisation shows which call
    // it was taken from.
    struct Row
    {
        const char *depth, *rateText;
        // bitsDropped sets the requantisation period (bitsDropped + 1 calls), and holdLength is
        // the latch period.
        int bitsDropped, holdLength;
    };

    // Rate text maps to hold length: 0 gives 1 call, 30 gives 18, 50 gives 50 and 100 gives 200.
    // Depth 50 drops 3 bits (every 4 calls) and depth 100 drops 14 (every 15 calls).
    const Row rows[] = { { "0", "30", 0, 18 },  { "0", "50", 0, 50 },  { "0", "100", 0, 200 },
                         { "100", "0", 14, 1 }, { "50", "30", 3, 18 }, { "100", "100", 14, 200 } };

    for (const auto& row : rows)
    {
        // Depth 0 has no table rows; the fallback below gives it inputs whose word is never used.
        std::vector<CrushedLevel> levels;
        for (const auto& level : crushedLevels)
            if (juce::String (level.depth) == row.depth)
                levels.push_back (level);
        if (levels.empty()) // nothing is requantised: any inputs will do
            for (float x : { 0.45f, -0.8f, 0.2f, 0.61f, -0.07f })
                levels.push_back ({ row.depth, x, 0 });

        auto crusher = prepared<BitcrusherEffect> (rate, { row.depth, row.rateText });
        // Depth 0, rate 0 and the same default tone leave only the shaping and the tone filter,
        // which are applied to the model's latched value.
        auto transparent = prepared<BitcrusherEffect> (rate);
        // The counters start at 0, so the first requantisation lands on call bitsDropped + 1 and
        // the first latch on call holdLength (18, 36, … for a hold of 18).
        int quantiseCount = 0, holdCount = 0;
        // Until the first latch the model feeds 0 into the transparent crusher.
        float held = 0.0f, latched = 0.0f;
        double worst = 0.0, loudest = 0.0;

        for (int i = 0; i < 3000; ++i)
        {
            // The index i·7 + i/11 changes the level on every call and shifts the pattern every 11
            // calls, so a word held from the wrong call gives a different value.
            const auto& level = levels[(size_t) (i * 7 + i / 11) % levels.size()];
            float u = level.x;

            if (row.bitsDropped > 0)
            {
                if (++quantiseCount == row.bitsDropped + 1)
                {
                    quantiseCount = 0;
                    held = (float) levelOfWord (level.word);
                }

                // When bits are dropped, the model shapes the held level once here and the
                // transparent crusher shapes it again. Otherwise the raw input is latched and
                // shaped only once.
                u = (float) crusherShape (held);
            }

            if (++holdCount == row.holdLength)
            {
                holdCount = 0;
                latched = u;
            }

            float expected = latched;
            transparent->processMonoSample (expected);
            // The real crusher gets the raw input; only the expected path goes through the model.
            worst = std::max (worst, (double) std::abs (stereoLeft (*crusher, level.x) - expected));
            loudest = std::max (loudest, (double) std::abs (expected));
        }

        // Without this check, a crusher stuck at 0 would match a model stuck at 0.
        EXPECT_GT (loudest, 0.1) << row.depth << " / " << row.rateText;
        EXPECT_LT (worst, 1.0e-6) << row.depth << " / " << row.rateText;
    }
}

TEST (SaturationTests, BitcrusherKeepsSilenceSilentAndAddsNoOffset)
{
    // What is left of a decaying echo, less than a step either side of 0, must come out as silence,
    // or a feedback loop through the crusher holds a buzz for ever. A step is 2/32767 (-84 dBFS) at
    // depth 27 %, 8/32767 at 50 %, 128/32767 at 75 % and 16384/32767 at 100 %.
    struct Row
    {
        const char* depth;
        std::vector<float> magnitudes;
    };

    // Each magnitude is just under one step: 6e-5 against 2/32767 ≈ 6.1e-5, 2.4e-4 against 8/32767
    // ≈ 2.44e-4, 3.8e-3 against 128/32767 ≈ 3.9e-3, and 0.49 against 16384/32767 ≈ 0.5.
    const Row rows[] = {
        { "27", { 1.0e-7f, 3.0e-5f, 6.0e-5f } },
        { "50", { 1.0e-5f, 1.0e-4f, 2.4e-4f } },
        { "75", { 1.0e-4f, 1.9e-3f, 3.8e-3f } },
        { "100", { 1.0e-4f, 0.24f, 0.49f } },
    };

    for (const auto& row : rows)
        for (float magnitude : row.magnitudes)
            for (float x : { magnitude, -magnitude })
            {
                auto crusher = prepared<BitcrusherEffect> (rate, { row.depth });
                float loudest = 0.0f;

                for (int i = 0; i < 2000; ++i)
                    loudest = std::max (loudest, std::abs (stereoLeft (*crusher, x)));

                // The output is the maximum over all 2000 calls, so every single output must be
                // exactly 0, not just the settled one.
                EXPECT_EQ (loudest, 0.0f) << row.depth << " % at " << x;
            }

    // A wave and its negation come out negated, so a crushed wave is centred on 0. Every
    // requantisation period (2, 4, 8 or 15 calls at these depths) divides the half-period of the
    // 720-call wave, so the values held in each half mirror those of the other; only the value held
    // across the end of the run is left over, hence its length.
    for (const char* depth : { "27", "50", "75", "100" })
    {
        auto crusher = prepared<BitcrusherEffect> (rate, { depth });
        auto mirrored = prepared<BitcrusherEffect> (rate, { depth });
        double sum = 0.0, sumOfSquares = 0.0;
        // 300 periods of 720 calls is 216000 calls; the half-period of 360 divides by 2, 4, 8 and
        // 15.
        constexpr int period = 720, length = 300 * period;

        for (int i = 0; i < length; ++i)
        {
            // The second half of each period exactly the negated first.
            const int phase = i % period, half = period / 2;
            // phase % half maps the second half onto the first, and the factor flips its sign, so
            // the second half is the exact negation of the first.
            const float x = (phase < half ? 0.9f : -0.9f) * (float) std::sin (dsptest::pi * (phase % half) / half);
            const float y = stereoLeft (*crusher, x);
            // ASSERT stops at the first call where the mirrored crusher's output is not exactly
            // -y.
            ASSERT_EQ (stereoLeft (*mirrored, -x), -y) << depth << " % at " << i;
            sum += y;
            sumOfSquares += (double) y * y;
        }

        EXPECT_GT (sumOfSquares, 0.0) << depth;
        // The mean is taken over the whole run, so the value left over at the end contributes at
        // most about 1/216000 of a sample.
        EXPECT_LT (std::abs (sum / length), 1.0e-6) << depth << " %: offset";
    }
}

TEST (SaturationTests, BitcrusherShorterHoldTakesEffectInTheMiddleOfAHold)
{
    // Depth 0 and rate 100 give a 200-call hold with no requantisation.
    auto crusher = prepared<BitcrusherEffect> (rate, { "0", "100" });

    for (int i = 0; i < 250; ++i) // 50 calls into the second 200-call hold
        stereoLeft (*crusher, 0.0f);

    // The hold becomes 1 call while the running count stands at 50. The output must still settle
    // on the new shaped input, so the running hold cannot keep the old value for good.
    algotest::setOwn (*crusher, 1, "0");
    EXPECT_NEAR (settledOutput (*crusher, 0.5f), crusherShape (0.5), 1.0e-5);
}

TEST (SaturationTests, BitcrusherToneResponse)
{
    // A quiet sine stays on the shaping curve's slope at 0, 1 + 40/81.
    const double shapeGainDb = 20.0 * std::log10 (1.0 + 40.0 / 81.0);
    // The frequencies span both sides of every cutoff in the rows below.
    const double frequencies[] = { 100.0, 1000.0, 5000.0 };

    struct Row
    {
        double sampleRate;
        const char* tone;
        bool highPass;
        double cutoff;
    };

    // Tone below 50 is a low-pass rising to 20 kHz at 50, and just above 50 it switches to a
    // high-pass starting at 20 Hz. Tone 25 gives 2587.5 Hz and tone 75 gives 1017.5 Hz.
    const Row rows[] = {
        { rate, "0", false, 100.0 },       { rate, "25", false, 2587.5 },     { rate, "50", false, 20000.0 },
        { rate, "50.01", true, 20.0 },     { rate, "75", true, 1017.5 },      { rate, "100", true, 8000.0 },
        { 96000.0, "50", false, 20000.0 }, { 44100.0, "50", false, 20000.0 },
    };

    for (const auto& row : rows)
    {
        // Depth and rate 0 leave only the shaping and the tone filter.
        auto crusher = prepared<BitcrusherEffect> (row.sampleRate, { "0", "0", row.tone });

        for (double f : frequencies)
        {
            const double expected = shapeGainDb + onePoleDb (row.highPass, row.cutoff, f, row.sampleRate);
            // An amplitude of 1e-4 keeps the shaping on its slope at 0, so the two gains simply
            // add in dB.
            EXPECT_NEAR (algotest::monoSineGainDb (*crusher, row.sampleRate, f, 1.0e-4f), expected, 0.02)
                << "tone " << row.tone << " at " << f << " Hz, " << row.sampleRate << " Hz";
        }
    }

    // Below 40 kHz the 20 kHz low-pass cannot be had: it stops just short of half the rate, so the
    // audible band passes flat instead of the filter running away.
    for (double sampleRate : { 22050.0, 32000.0 })
    {
        // The default tone (50) is the 20 kHz low-pass that these rates cannot reach.
        auto crusher = prepared<BitcrusherEffect> (sampleRate);

        for (double f : frequencies)
            EXPECT_NEAR (algotest::monoSineGainDb (*crusher, sampleRate, f, 1.0e-4f), shapeGainDb, 0.05)
                << f << " Hz at " << sampleRate << " Hz";
    }
}

namespace
{
/** The tube stage of one channel, straight from its equations, in double precision. */
struct ReferenceTube
{
    // The input gain is 10^(drive/20). The output gain is 0.005·max(10^((12 - drive)/20), 1):
    // drive 0 gives about 0.0199, and drive 12 or more gives 0.005. The ramp lasts
    // floor(0.05·rate) calls, which is 2400 at 48 kHz.
    ReferenceTube (double sampleRate, double driveDb, bool toneHighPass, double toneCutoff)
        : period (1.0 / sampleRate),
          inputTarget (std::pow (10.0, driveDb * 0.05)),
          outputTarget (0.005 * std::max (std::pow (10.0, (12.0 - driveDb) * 0.05), 1.0)),
          rampLength ((int) std::floor (0.05 * sampleRate)),
          highPass (toneHighPass)
    {
        // b0 and a form a first-order bilinear high-pass at 30 Hz with its zero at DC, applied to
        // the clamped b.
        const double g = std::tan (dsptest::pi * 30.0 / sampleRate);
        b0 = 1.0 / (g + 1.0);
        a = (g - 1.0) * b0;
        const double t = std::tan (dsptest::pi * toneCutoff / sampleRate);
        // toneG is the one-pole gain in the same pre-warped form as the high-pass, used by the
        // low-pass and high-pass split at the end of process.
        toneG = t / (1.0 + t);
    }

    double process (double x)
    {
        ++calls; // both gains ramp up from 0 over 50 ms at the start
        // The ramp is calls/rampLength until the length is reached: at 48 kHz call 1200 gives 0.5,
        // and call 2400 onwards gives 1.
        const double ramp = calls >= rampLength ? 1.0 : (double) calls / rampLength;
        const double gi = inputTarget * ramp, go = outputTarget * ramp;

        const double m = p + q;
        // u is a half-step estimate of v, and the full step on the next line uses it (a midpoint
        // step). The step size is period·1e5, which is about 2.08 at 48 kHz.
        const double u = v + (m - 0.001 * v) * period * 100000.0 * 0.5;
        const double vNext = v + (m - 0.001 * u) * period * 100000.0;
        const double o = x * gi - vNext;
        double w = 200.0 - 100.0 * rationalCurve (0.5 * o + 0.75);

        // Positive o lowers w by 0.6 % per unit of o before the clamp.
        if (o > 0.0)
            w *= 1.0 - 0.006 * o;

        // b is clamped to 0..300, so p stays within 0..0.003.
        const double b = std::min (std::max (w, 0.0), 300.0);
        p = (300.0 - b) * 1.0e-5;
        v = vNext;
        const double o3 = o * o * o;
        const double poly = (8.42395e-6 - 9.449697e-12 * o3) * o3 + 0.02942225 * o - 0.22971919 - 0.0006697137 * o * o;
        // q is nonzero only while o is above -0.25109684; below that it is 0.
        q = o > -0.25109684 ? (o - poly) * 5.0e-6 : 0.0;

        const double y = b * b0 + z;
        // This gives y[n] = b0·(b[n] - b[n-1]) - a·y[n-1], the 30 Hz high-pass.
        z = -b * b0 - y * a;

        const double in = y * go, step = (in - s) * toneG, low = step + s;
        s = low + step;
        // low is the one-pole low-pass of in, and in - low is its high-pass complement.
        return highPass ? in - low : low;
    }

    double period, inputTarget, outputTarget;
    int rampLength, calls = 0;
    bool highPass;
    double b0, a, toneG;
    // The comparison starts at the first call, so these starting values must equal the effect's
    // own initial state.
    double v = 1.1655266, p = 0.001165505, q = 0.0, z = -183.0605, s = 0.0;
};
} // namespace

TEST (SaturationTests, TubeFollowsItsStageEquations)
{
    struct Row
    {
        const char *drive, *tone;
        double driveDb;
        bool highPass;
        double toneCutoff, amplitude;
    };

    // Drive and tone are given as text for the effect and as numbers for the model; the cutoffs
    // match those of the crusher's tone table.
    const Row rows[] = {
        { "0", "50", 0.0, false, 20000.0, 0.5 },   { "6", "50", 6.0, false, 20000.0, 0.5 },
        { "12", "50", 12.0, false, 20000.0, 0.5 }, { "20", "50", 20.0, false, 20000.0, 0.5 },
        { "20", "50", 20.0, false, 20000.0, 4.0 }, { "6", "25", 6.0, false, 2587.5, 1.0 },
        { "6", "75", 6.0, true, 1017.5, 1.0 },     { "0", "100", 0.0, true, 8000.0, 2.0 },
    };

    for (const auto& row : rows)
    {
        auto tube = prepared<TubeDriveEffect> (rate, { row.drive, row.tone });
        ReferenceTube reference (rate, row.driveDb, row.highPass, row.toneCutoff);
        double worst = 0.0, peak = 0.0;

        // Half a second: 24000 calls at 48 kHz.
        for (int i = 0; i < (int) rate / 2; ++i)
        {
            // Silence for the first 2400 samples, the whole of the 50 ms gain ramp at 48 kHz, then
            // a 220 Hz sine.
            const double x = i < 2400 ? 0.0 : row.amplitude * std::sin (2.0 * dsptest::pi * 220.0 * i / rate);
            const double expected = reference.process (x);
            worst = std::max (worst, std::abs (stereoLeft (*tube, (float) x) - expected));
            peak = std::max (peak, std::abs (expected));
        }

        EXPECT_GT (peak, 1.0e-3) << row.drive << " dB, tone " << row.tone;
        // The tolerance scales with each row's peak, so quiet and loud settings are held to the
        // same relative error.
        EXPECT_LT (worst, 1.0e-3 * peak) << row.drive << " dB, tone " << row.tone << ", peak " << peak;
    }
}

TEST (SaturationTests, TubeRestsAtZeroAndInvertsASmallStep)
{
    // Mean of the first eight samples after a step: the stage rings for a few samples around it.
    const auto stepResponse = [] (AbstractEffect& tube, float step)
    {
        float sum = 0.0f;

        for (int i = 0; i < 8; ++i)
            sum += stereoLeft (tube, step);

        return sum / 8.0f;
    };

    for (double sampleRate : { 44100.0, 48000.0 })
    {
        auto tube = prepared<TubeDriveEffect> (sampleRate);
        float worstRest = 0.0f;

        // One second of silence: the output must stay within 1e-4 of 0 throughout, not only at the
        // end.
        for (int i = 0; i < (int) sampleRate; ++i)
            worstRest = std::max (worstRest, std::abs (stereoLeft (*tube, 0.0f)));

        EXPECT_LT (worstRest, 1.0e-4f) << sampleRate;
        // A 0.01 step comes out inverted, at about -0.0096.
        EXPECT_NEAR (stepResponse (*tube, 0.01f), -0.0096f, 0.0005f) << sampleRate;

        // A not-a-number sample gives no current for one sample and leaves nothing behind.
        stereoLeft (*tube, notANumber);
        float y = 0.0f;

        for (int i = 0; i < (int) sampleRate; ++i)
            y = stereoLeft (*tube, 0.0f);

        EXPECT_LT (std::abs (y), 1.0e-4f) << sampleRate; // false for a NaN too
        EXPECT_NEAR (stepResponse (*tube, 0.01f), -0.0096f, 0.0005f) << sampleRate << ", after a NaN";
    }
}

TEST (SaturationTests, MonoPathIsTheLeftChannelAndLeavesTheRightAlone)
{
    struct Row
    {
        const char* what;
        std::function<std::unique_ptr<AbstractEffect>()> make;
    };

    // 36 mono calls keep the shared counters in step for a requantisation every 4 and a hold of 18.
    const Row rows[] = {
        { "crusher", [] { return prepared<BitcrusherEffect> (rate); } },
        { "crusher 50/30",
          [] {
              // Depth 50 requantises every 4 calls and rate 30 holds for 18; 36 is the least
              // common multiple of 4 and 18.
              return prepared<BitcrusherEffect> (rate, { "50", "30", "30" });
          } },
        { "tube",
          [] {
              return prepared<TubeDriveEffect> (rate, { "6", "40" });
          } },
    };
    // 4000 calls before the mono burst and 2000 after it.
    constexpr int before = 4000, monoCalls = 36, after = 2000;

    for (const auto& row : rows)
    {
        // The uninterrupted stereo instance is the reference. The interrupted one gets the mono
        // burst, and the mono-only one is compared only before the burst.
        auto stereo = row.make(), interrupted = row.make(), mono = row.make();

        for (int i = 0; i < before + after; ++i)
        {
            const float x = 0.6f * (float) std::sin (0.013 * i), r = 0.4f * (float) std::sin (0.031 * i);

            if (i == before)
                for (int j = 0; j < monoCalls; ++j)
                {
                    float sample = 0.9f;
                    interrupted->processMonoSample (sample);
                }

            float left = x, right = r, left2 = x, right2 = r, single = x;
            stereo->processStereoSample (left, right);
            interrupted->processStereoSample (left2, right2);

            if (i < before)
            {
                mono->processMonoSample (single);
                // Mono output must equal stereo left exactly while both have seen the same input.
                ASSERT_EQ (single, left) << row.what << " at " << i;
            }
            else
            {
                // After the burst only the right channel must match; the left channel's state was
                // moved by the mono calls.
                ASSERT_EQ (right2, right) << row.what << " at " << i;
            }
        }
    }
}

TEST (SaturationTests, FiniteAtEveryRateLoudAndSilent)
{
    struct Row
    {
        const char* what;
        std::function<std::unique_ptr<AbstractEffect> (double)> make;
    };

    const Row rows[] = {
        { "hard clip", [] (double r) { return prepared<HardClipperEffect> (r); } },
        { "soft clip", [] (double r) { return prepared<SoftClipperEffect> (r); } },
        { "crusher", [] (double r) { return prepared<BitcrusherEffect> (r); } },
        { "crusher full",
          [] (double r) {
              return prepared<BitcrusherEffect> (r, { "100", "100", "0" });
          } },
        { "crusher bright",
          [] (double r) {
              return prepared<BitcrusherEffect> (r, { "50", "50", "100" });
          } },
        { "tube", [] (double r) { return prepared<TubeDriveEffect> (r); } },
        { "tube dark",
          [] (double r) {
              return prepared<TubeDriveEffect> (r, { "20", "0" });
          } },
        { "tube bright",
          [] (double r) {
              return prepared<TubeDriveEffect> (r, { "20", "100" });
          } },
    };

    // About 15.85, or +24 dB: the same level as the 15.85 inputs in the earlier tests.
    const float loud = std::pow (10.0f, 24.0f / 20.0f);
    const auto noise = dsptest::noise (4096, 7);

    for (double sampleRate : algotest::sampleRates)
        for (const auto& row : rows)
        {
            auto algorithm = row.make (sampleRate);
            // A quarter second of loud input, then a quarter second of silence to catch any state
            // that does not decay.
            const int length = (int) (0.25 * sampleRate);
            float worst = 0.0f;

            for (int i = 0; i < 2 * length; ++i)
            {
                const float x =
                    i < length ? loud * (0.7f * (float) std::sin (0.05 * i) + 0.3f * noise[(size_t) i % 4096]) : 0.0f;
                float left = x, right = -x, single = x;
                algorithm->processStereoSample (left, right);
                // Stereo and mono calls are interleaved on one instance, which stresses any state
                // they share.
                algorithm->processMonoSample (single);
                worst = std::max ({ worst, std::abs (left), std::abs (right), std::abs (single) });

                // End of block is signalled every 512 calls.
                if (i % 512 == 511)
                    algorithm->processEndOfBlock();
            }

            EXPECT_TRUE (std::isfinite (worst)) << row.what << " at " << sampleRate << " Hz";
            // Any NaN makes the maximum fail the finite check; anything finite must stay below
            // 100.
            EXPECT_LT (worst, 100.0f) << row.what << " at " << sampleRate << " Hz";
        }
}

TEST (SaturationTests, BitcrusherEndOfBlockFlushesOnlyDecayedToneStates)
{
    struct Row
    {
        const char* tone;
        float level;
        bool flushed;
    };

    // The shaping curve lifts its input by 1 + 40/81: 6e-9 rests at 9e-9, 1e-6 at 1.5e-6.
    const Row rows[] = { { "0", 6.0e-9f, true },
                         { "100", 6.0e-9f, true },
                         { "0", 1.0e-6f, false },
                         { "100", 1.0e-6f, false },
                         { "50", -6.0e-9f, true } };

    for (const auto& row : rows)
    {
        // Depth and rate 0 leave the shaping and the tone filter alone.
        auto crusher = prepared<BitcrusherEffect> (rate, { "0", "0", row.tone });

        // One second of a constant level lets the tone filter's state settle at the shaped level.
        for (int i = 0; i < (int) rate; ++i)
        {
            float left = row.level, right = row.level;
            crusher->processStereoSample (left, right);
        }

        // One flush, then a single silent sample: a flushed state gives exactly 0, and a kept one
        // gives its residue.
        crusher->processEndOfBlock();
        float left = 0.0f, right = 0.0f;
        crusher->processStereoSample (left, right);

        // 9e-9 must be flushed and 1.5e-6 must be kept, so the flush threshold lies between them;
        // the negative row checks that the threshold works on magnitude.
        EXPECT_EQ (left == 0.0f, row.flushed) << "tone " << row.tone << ", level " << row.level << ": " << left;
        EXPECT_EQ (right == 0.0f, row.flushed) << "tone " << row.tone << ", level " << row.level << ": " << right;
    }
}

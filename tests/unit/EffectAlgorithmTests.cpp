/*
 * Unit tests that pin five effect algorithms (a cut filter pair, wide and narrow shelf pairs, a
 * phaser and a tremolo) to closed-form expectations. Each case builds a fresh algorithm through a
 * factory, types its own parameters as text and only then prepares it, so the prepared state
 * reflects those settings. Filter and phaser cases measure an impulse response's magnitude at
 * fixed probe frequencies against bilinear-transform formulas computed by the helpers in the
 * anonymous namespace. Other tests drive samples directly to check parameter metadata, tremolo
 * swing, mono/stereo independence, normalised frequency modulation, and bounded output that decays
 * to exact zero at every rate in algotest::sampleRates.
 */
#include "dsp/algorithms/DualLPHPFilter.h"
#include "dsp/algorithms/DualLSHSFilter.h"
#include "dsp/algorithms/StdPhaserEffect.h"
#include "dsp/algorithms/StdTremoloEffect.h"
#include "unit/AlgorithmTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Factory = std::function<std::unique_ptr<AbstractEffect>()>;
using Settings = std::vector<std::pair<int, juce::String>>; // own parameter index, typed text
using cd = std::complex<double>;

// Each factory returns a new instance, so every case starts from initial values; the shelf flag
// picks the ±12 dB (true) or ±6 dB (false) gain range checked in the metadata test.
const Factory makeCut = [] { return std::make_unique<DualLPHPFilter>(); };
const Factory makeWideShelves = [] { return std::make_unique<DualLSHSFilter> (true); };
const Factory makeNarrowShelves = [] { return std::make_unique<DualLSHSFilter> (false); };
const Factory makePhaser = [] { return std::make_unique<StdPhaserEffect>(); };
const Factory makeTremolo = [] { return std::make_unique<StdTremoloEffect>(); };

// Used both as the prepared block size and as the buffer length in the stability test.
constexpr int blockSize = 512;
// 32768 samples of impulse response are handed to magnitudeDb for every frequency probe.
constexpr int impulseLength = 1 << 15;
// Allowed gap in dB between a measured magnitude and the ideal one.
constexpr double dbTolerance = 0.05;
// Where the ideal response is this low, float rounding dominates: only "this low or lower" is checked.
constexpr double deepStopDb = -50.0;
// About 15.85 in linear amplitude, so the stability test drives inputs well past full scale.
const double loudLevel = std::pow (10.0, 24.0 / 20.0); // +24 dBFS
// Corner frequencies of the six all-pass stages in the phaser model; phaserChain and
// chainPhaseCrossing both read them.
const double phaserBaseHz[] = { 160.0, 330.0, 480.0, 980.0, 1600.0, 2600.0 };

// Settings must be applied before prepareToPlay; each pair is the algorithm's own parameter index
// and the text typed into it.
std::unique_ptr<AbstractEffect> make (const Factory& factory, const Settings& settings, double rate)
{
    auto algorithm = factory();
    for (const auto& [index, text] : settings)
        algotest::setOwn (*algorithm, index, text);
    algorithm->prepareToPlay (rate, blockSize);
    return algorithm;
}

/** Zeros through the mono path, so that the first update has run and its gain ramps have finished. */
void settle (AbstractEffect& algorithm, double rate, double seconds = 0.2)
{
    // The count truncates: the default 0.2 s at 44100 Hz is 8820 zero samples.
    for (int i = 0; i < (int) (seconds * rate); ++i)
    {
        float x = 0.0f;
        algorithm.processMonoSample (x);
    }
}

/** Frequency axis of a bilinear-transformed analog prototype normalised to its cutoff fc. */
double warped (double f, double fc, double rate)
{
    // Returns 1 at f == fc and grows without bound as f nears rate / 2, matching the prewarped
    // analog frequency.
    return std::tan (dsptest::pi * f / rate) / std::tan (dsptest::pi * fc / rate);
}

double db (double power)
{
    // Power, not amplitude: a power of 0.5 gives -3.01 dB.
    return 10.0 * std::log10 (power);
}

void expectMagnitudes (const std::vector<float>& response, double rate,
                       const std::function<double (double)>& expectedDb, const std::string& context)
{
    for (double f : { 10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 8000.0, 12000.0, 16000.0, 20000.0 })
    {
        // Probes near or above Nyquist are skipped; at 22050 Hz the limit is 9922.5 Hz, so 12 kHz
        // and up are not checked.
        if (f > 0.45 * rate)
            continue;

        const double expected = expectedDb (f), measured = dsptest::magnitudeDb (response, rate, f);

        // Ideal values below -50 dB, including the -inf of an exact phaser notch, only need to
        // stay under -49 dB.
        if (expected < deepStopDb)
            EXPECT_LT (measured, deepStopDb + 1.0) << context << " at " << f << " Hz";
        else
            EXPECT_NEAR (measured, expected, dbTolerance) << context << " at " << f << " Hz";
    }
}

/** |H|^2 of the Butterworth high-pass (order 1 or 2) at lowHz followed by the low-pass at highHz. */
double cutPower (double f, double lowHz, double highHz, int order, double rate)
{
    // With order n, l = warped^(2n) and the high-pass power is l / (1 + l); at f == lowHz, l = 1
    // and the power is 0.5, i.e. -3.01 dB. The low-pass term works the same way from highHz.
    const double l = std::pow (warped (f, lowHz, rate), 2 * order), h = std::pow (warped (f, highHz, rate), 2 * order);
    return l / (1.0 + l) * 1.0 / (1.0 + h);
}

/** |H|^2 of the second-order Butterworth low shelf and high shelf with half their dB gain at the corner. */
double shelvesPower (double f, double lowHz, double lowDb, double highHz, double highDb, double rate)
{
    // A q of 1/sqrt(2) gives the Butterworth shape for both shelves.
    const double q = 1.0 / std::sqrt (2.0);
    // A = 10^(dB/40) is the amplitude at the corner: at s = j the low shelf's numerator and
    // denominator have equal magnitude, leaving |low| = aL, half the dB gain, e.g. 6 dB for a 12
    // dB shelf; at DC it reaches aL^2, the full gain.
    const double aL = std::pow (10.0, lowDb / 40.0), aH = std::pow (10.0, highDb / 40.0);
    const cd sL (0.0, warped (f, lowHz, rate)), sH (0.0, warped (f, highHz, rate));
    const cd low = aL * (sL * sL + std::sqrt (aL) / q * sL + aL) / (aL * sL * sL + std::sqrt (aL) / q * sL + 1.0);
    // The high shelf mirrors it: unity at DC, aH^2 as s grows, aH at its corner.
    const cd high = aH * (aH * sH * sH + std::sqrt (aH) / q * sH + 1.0) / (sH * sH + std::sqrt (aH) / q * sH + aH);
    // The two shelves are cascaded, so the squared magnitude of their product is the total power.
    return std::norm (low * high);
}

/** Six first-order all-pass stages (1 - s) / (1 + s) at the phaser's base frequencies. */
cd phaserChain (double f, double rate)
{
    // Every stage has unit magnitude, so the chain only shifts phase, by -2 atan(warped) per
    // stage: -pi/2 at each stage's own base frequency.
    cd a (1.0, 0.0);
    for (double fi : phaserBaseHz)
    {
        const cd s (0.0, warped (f, fi, rate));
        a *= (1.0 - s) / (1.0 + s);
    }
    return a;
}

/** The phaser with its sweep stopped: dry + wet x chain, the chain output fed back one sample later. */
double phaserDb (double f, double feedbackGain, double wet, double rate)
{
    // zInv is the one-sample delay e^(-jw); the wet path is a / (1 - g z^-1 a), mixed with (1 -
    // wet) of the dry signal.
    const cd a = phaserChain (f, rate), zInv = std::polar (1.0, -2.0 * dsptest::pi * f / rate);
    // With no feedback and wet 0.5, a chain phase of -pi gives 0.5 - 0.5 = 0, an exact notch whose
    // -inf dB the deep-stop branch absorbs.
    return db (std::norm ((1.0 - wet) + wet * a / (1.0 - feedbackGain * zInv * a)));
}

/** The frequency below rate/2 where the all-pass chain's phase reaches -phase (unwrapped), by bisection. */
double chainPhaseCrossing (double phase, double rate)
{
    // Returns the lag as a positive sum of 2 atan terms; each rises with f, so the sum is
    // monotonic and tends to 6 pi at Nyquist, giving crossings at pi, 3 pi and 5 pi.
    auto unwrappedPhase = [rate] (double f)
    {
        double sum = 0.0;
        for (double fi : phaserBaseHz)
            sum += 2.0 * std::atan (warped (f, fi, rate));
        return sum;
    };

    // Bisection uses the geometric midpoint because the search spans decades; 100 steps converge
    // far beyond double precision.
    double lo = 1.0, hi = 0.499 * rate;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        (unwrappedPhase (mid) < phase ? lo : hi) = mid;
    }
    return lo;
}
} // namespace

// Checks each algorithm's name, parameter order and text for ID, name, label, range ends, host
// default and initial value, and that every parameter change raises needsUpdate.
TEST (EffectAlgorithms, OwnParametersInOrderWithNamesRangesDefaultsAndInitialValues)
{
    struct Row
    {
        const char *id, *name, *label, *minText, *maxText, *hostDefault, *initial;
    };
    struct Case
    {
        Factory factory;
        const char* algorithmName;
        std::vector<Row> rows;
    };

    // For the frequency parameters the host default (1000) differs from the initial value the
    // algorithm starts at (20 or 20000).
    const Row lowCut { "LOWC", "Low Cut", "Hz", "20.000", "20000.000", "1000.000", "20.000" };
    const Row highCut { "HIGHC", "High Cut", "Hz", "20.000", "20000.000", "1000.000", "20000.000" };
    const Row lowFreq { "LOWC", "Low Freq", "Hz", "20.000", "20000.000", "1000.000", "20.000" };
    const Row highFreq { "HIGHC", "High Freq", "Hz", "20.000", "20000.000", "1000.000", "20000.000" };

    // Both shelf variants share one name and differ only in their gain range.
    const Case cases[] = {
        { makeCut,
          "Low/High Cut",
          { lowCut, highCut, { "ATT", "Attenuation", "", "6 dB/oct", "12 dB/oct", "12 dB/oct", "12 dB/oct" } } },
        { makeWideShelves,
          "Low/High Sh.",
          { lowFreq,
            { "LOWG", "Low Gain", "dB", "-12.00", "12.00", "0.00", "0.00" },
            highFreq,
            { "HIGHG", "High Gain", "dB", "-12.00", "12.00", "0.00", "0.00" } } },
        { makeNarrowShelves,
          "Low/High Sh.",
          { lowFreq,
            { "LOWG", "Low Gain", "dB", "-6.00", "6.00", "0.00", "0.00" },
            highFreq,
            { "HIGHG", "High Gain", "dB", "-6.00", "6.00", "0.00", "0.00" } } },
        { makePhaser,
          "Phaser",
          { { "AMT", "Amount", "%", "0.00", "100.00", "50.00", "50.00" },
            { "RATE", "Rate", "Hz", "0.050", "20.000", "1.000", "1.000" },
            { "FEED", "Feedback", "%", "0.00", "100.00", "50.00", "0.00" },
            { "MIX", "Dry/Wet", "%", "0.00", "100.00", "50.00", "50.00" } } },
        { makeTremolo,
          "Tremolo",
          { { "AMT", "Amount", "%", "0.00", "100.00", "50.00", "50.00" },
            { "RATE", "Rate", "Hz", "0.100", "10.000", "1.000", "1.000" } } },
    };

    for (const auto& c : cases)
    {
        const auto algorithm = c.factory();
        EXPECT_EQ (algorithm->getName(), c.algorithmName);
        // A freshly built algorithm must already want an update.
        EXPECT_TRUE (algorithm->needsUpdate.load());

        const auto& parameters = algorithm->getParameters();
        // ASSERT rather than EXPECT, so the row loop never indexes past the parameter list.
        ASSERT_EQ (parameters.size(), (int) c.rows.size()) << c.algorithmName;

        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            const auto& row = c.rows[i];
            auto* p = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameters[(int) i]);
            // A parameter of another type stops this case instead of dereferencing null.
            ASSERT_NE (p, nullptr);
            const auto context = juce::String (c.algorithmName) + " " + row.id;

            EXPECT_EQ (p->paramID, row.id) << context;
            EXPECT_EQ (p->getName (100), row.name) << context;
            EXPECT_EQ (p->getLabel(), row.label) << context;
            EXPECT_FALSE (p->isMetaParameter()) << context;
            EXPECT_EQ (p->getText (0.0f, 100), row.minText) << context;
            EXPECT_EQ (p->getText (1.0f, 100), row.maxText) << context;
            EXPECT_EQ (p->getText (p->getDefaultValue(), 100), row.hostDefault) << context;
            EXPECT_EQ (p->getText (p->getValue(), 100), row.initial) << context;

            // Every own parameter's change asks for an update before the next sample.
            algorithm->needsUpdate = false;
            // Writing back the unchanged value must still raise the flag.
            p->setValue (p->getValue());
            EXPECT_TRUE (algorithm->needsUpdate.load()) << context;
        }
    }
}

TEST (EffectAlgorithms, CutFiltersFollowTheButterworthResponsesOfTheirSlope)
{
    struct Case
    {
        double rate;
        const char *lowCut, *highCut, *slope;
        double lowHz, highHz; // the cutoffs in force
    };

    const Case cases[] = {
        { 44100.0, "20", "20000", "12 dB/oct", 20.0, 20000.0 }, // initial values
        { 44100.0, "200", "5000", "6 dB/oct", 200.0, 5000.0 },
        { 48000.0, "100", "2000", "12 dB/oct", 100.0, 2000.0 },
        { 48000.0, "3000", "300", "12 dB/oct", 3000.0, 300.0 }, // crossed: everything attenuated
        // Held just below half the rate, where the filters would turn unstable.
        { 32000.0, "20", "20000", "12 dB/oct", 20.0, 0.49 * 32000.0 },
        { 22050.0, "20000", "20000", "6 dB/oct", 0.49 * 22050.0, 0.49 * 22050.0 },
        { 22050.0, "1000", "20000", "12 dB/oct", 1000.0, 0.49 * 22050.0 },
    };

    for (const auto& c : cases)
    {
        // Any slope text other than "6 dB/oct" is modelled as second order.
        const int order = juce::String (c.slope) == "6 dB/oct" ? 1 : 2;
        // Indices 0, 1 and 2 are low cut, high cut and slope, in the order the metadata test
        // fixes.
        auto cut = make (makeCut, { { 0, c.lowCut }, { 1, c.highCut }, { 2, c.slope } }, c.rate);
        expectMagnitudes (
            algotest::monoImpulseResponse (*cut, impulseLength), c.rate,
            [&] (double f) { return db (cutPower (f, c.lowHz, c.highHz, order, c.rate)); },
            juce::String (c.rate).toStdString() + " Hz, " + c.lowCut + "/" + c.highCut + " " + c.slope);
    }
}

TEST (EffectAlgorithms, ShelvesBoostOrCutByTheirGainWithHalfOfItAtTheCorner)
{
    struct Case
    {
        Factory factory;
        double rate;
        const char *lowHz, *lowDb, *highHz, *highDb;
    };

    const Case cases[] = {
        { makeWideShelves, 44100.0, "20", "0", "20000", "0" }, // initial values: flat
        { makeWideShelves, 44100.0, "200", "12", "5000", "-12" },
        { makeWideShelves, 48000.0, "1000", "-12", "1000", "12" },
        { makeNarrowShelves, 44100.0, "100", "6", "8000", "6" },
        { makeNarrowShelves, 48000.0, "500", "-3", "2000", "-6" },
        { makeNarrowShelves, 96000.0, "50", "-6", "20000", "4.5" },
    };

    for (const auto& c : cases)
    {
        auto shelves = make (c.factory, { { 0, c.lowHz }, { 1, c.lowDb }, { 2, c.highHz }, { 3, c.highDb } }, c.rate);
        // Settling lets the gain ramps finish, so the impulse response shows the target shelves
        // only.
        settle (*shelves, c.rate);
        // The expectation is parsed from the same text that was typed, e.g. "4.5" dB for a narrow
        // high shelf.
        const double lowHz = std::atof (c.lowHz), lowDb = std::atof (c.lowDb);
        const double highHz = std::atof (c.highHz), highDb = std::atof (c.highDb);
        expectMagnitudes (
            algotest::monoImpulseResponse (*shelves, impulseLength), c.rate,
            [&] (double f) { return db (shelvesPower (f, lowHz, lowDb, highHz, highDb, c.rate)); },
            std::string (c.lowHz) + " Hz " + c.lowDb + " dB / " + c.highHz + " Hz " + c.highDb + " dB");
    }
}

TEST (EffectAlgorithms, PhaserAtRestHasTheNotchesOfItsAllPassChain)
{
    constexpr double rate = 44100.0;

    struct Case
    {
        const char *feedback, *mix;
        double feedbackGain, wet;
    };

    // Feedback percentages map to model gains as 0.8 x percent: 50 % gives 0.4, 100 % gives 0.8.
    const Case cases[] = {
        { "0", "50", 0.0, 0.5 },  // three deep notches
        { "0", "100", 0.0, 1.0 }, // the all-pass chain alone: flat
        { "0", "0", 0.0, 0.0 },   // dry only
        { "50", "50", 0.4, 0.5 }, { "100", "75", 0.8, 0.75 },
    };

    for (const auto& c : cases)
    {
        // Amount is typed as 0 in every case; the model has no sweep.
        auto phaser = make (makePhaser, { { 0, "0" }, { 2, c.feedback }, { 3, c.mix } }, rate);
        settle (*phaser, rate);
        const auto response = algotest::monoImpulseResponse (*phaser, impulseLength);
        const std::string context = std::string ("feedback ") + c.feedback + " %, mix " + c.mix + " %";

        expectMagnitudes (
            response, rate, [&] (double f) { return phaserDb (f, c.feedbackGain, c.wet, rate); }, context);

        // Where the chain's phase is -pi, -3 pi and -5 pi it cancels the dry half.
        for (double phase : { dsptest::pi, 3.0 * dsptest::pi, 5.0 * dsptest::pi })
        {
            const double f = chainPhaseCrossing (phase, rate), measured = dsptest::magnitudeDb (response, rate, f);

            // Only the no-feedback, half-wet case cancels exactly; every other case is checked
            // against the model at the same frequency.
            if (c.feedbackGain == 0.0 && c.wet == 0.5)
                EXPECT_LT (measured, -40.0) << context << ", notch at " << f << " Hz";
            else
                EXPECT_NEAR (measured, phaserDb (f, c.feedbackGain, c.wet, rate), dbTolerance) << context;
        }
    }
}

TEST (EffectAlgorithms, TremoloSwingsTheGainByItsAmountAtItsRate)
{
    constexpr double rate = 48000.0, window = 2.0;

    struct Case
    {
        const char *amount, *rateHz;
        // Depth is 0.8 x amount, e.g. 25 % gives 0.2.
        double depth, hz; // 0.8 x amount, and the oscillator frequency
    };

    const Case cases[] = {
        { "100", "1", 0.8, 1.0 }, { "50", "1", 0.4, 1.0 },   { "0", "1", 0.0, 1.0 },
        { "100", "4", 0.8, 4.0 }, { "25", "10", 0.2, 10.0 },
    };

    for (const auto& c : cases)
    {
        auto tremolo = make (makeTremolo, { { 0, c.amount }, { 1, c.rateHz } }, rate);

        // A constant input of 1 shows the gain itself.
        auto gainAt = [&]
        {
            float x = 1.0f;
            tremolo->processMonoSample (x);
            return (double) x;
        };

        // Half a second is discarded so the start-up ramp has finished before measuring.
        for (int i = 0; i < (int) (0.5 * rate); ++i)
            gainAt();

        // The sentinels 2.0 and 0.0 lie outside any gain the swing can reach, so the first samples
        // replace them.
        double lowest = 2.0, highest = 0.0, previous = gainAt();
        int upwardCrossings = 0;

        for (int i = 0; i < (int) (window * rate); ++i)
        {
            const double gain = gainAt();
            lowest = std::min (lowest, gain);
            highest = std::max (highest, gain);
            // One upward pass through unity per oscillator cycle: 4 Hz over the 2 s window gives
            // 8, within one; a depth of 0 holds the gain at 1 and counts none.
            upwardCrossings += previous < 1.0 && gain >= 1.0 ? 1 : 0;
            previous = gain;
        }

        // The 50 Hz smoothing low-pass takes a little off the swing at fast rates.
        const double swing = c.depth / std::sqrt (1.0 + std::pow (warped (c.hz, 50.0, rate), 2.0));
        const std::string context = std::string (c.amount) + " % at " + c.rateHz + " Hz";
        EXPECT_NEAR (highest, 1.0 + swing, 1.0e-3) << context;
        EXPECT_NEAR (lowest, 1.0 - swing, 1.0e-3) << context;
        EXPECT_NEAR (upwardCrossings, c.depth > 0.0 ? c.hz * window : 0.0, 1.0) << context;
    }
}

// Feeds identical stereo noise to two instances, inserting a stretch of mono samples into one; the
// right channel must match sample for sample, so mono processing may not disturb right-channel
// state.
TEST (EffectAlgorithms, MonoProcessingLeavesTheRightChannelWhereItWas)
{
    constexpr double rate = 44100.0;
    // Long enough for every gain ramp to finish; the mono stretch is a whole number of the phaser's
    // eight-sample refresh periods, so that its refresh falls on the same samples afterwards.
    constexpr int before = 8192, monoStretch = 1000, after = 4096;

    const std::pair<Factory, Settings> cases[] = {
        { makeCut, { { 0, "200" }, { 1, "3000" } } },
        { makeCut, { { 0, "200" }, { 1, "3000" }, { 2, "6 dB/oct" } } },
        { makeWideShelves, { { 0, "300" }, { 1, "9" }, { 2, "4000" }, { 3, "-9" } } },
        { makePhaser, { { 0, "100" }, { 1, "7" }, { 2, "60" } } },
        { makeTremolo, { { 0, "100" }, { 1, "9" } } },
    };

    // Distinct seeds keep the channels, and the mono stretch, uncorrelated.
    const auto noiseL = dsptest::noise (before + after, 1), noiseR = dsptest::noise (before + after, 2);
    const auto noiseMono = dsptest::noise (monoStretch, 3);

    for (const auto& [factory, settings] : cases)
    {
        auto withMono = make (factory, settings, rate), stereoOnly = make (factory, settings, rate);
        int mismatches = 0;

        for (int i = 0; i < before + after; ++i)
        {
            // The mono stretch runs just before stereo sample `before`, so both instances see the
            // same stereo input afterwards.
            if (i == before)
                for (float x : noiseMono)
                    withMono->processMonoSample (x);

            float l1 = noiseL[(size_t) i], r1 = noiseR[(size_t) i], l2 = l1, r2 = r1;
            withMono->processStereoSample (l1, r1);
            stereoOnly->processStereoSample (l2, r2);
            // Exact float equality; only the right channel is compared, since the mono path may
            // leave its mark on the left.
            mismatches += r1 != r2 ? 1 : 0;
        }

        EXPECT_EQ (mismatches, 0) << withMono->getName();
    }
}

TEST (EffectAlgorithms, FilterSlotModulationMovesTheModulatedFrequencyInNormalisedUnits)
{
    constexpr double rate = 44100.0;
    // One third of the normalised range multiplies the frequency by 10: 1000 Hz + 1/3 gives 10
    // kHz, and 200 Hz + 0.5 gives 200 x 10^1.5, about 6325 Hz.
    const float decade = 1.0f / 3.0f; // the 20 Hz to 20 kHz range spans three decades

    struct Case
    {
        float modulation;
        double cutHighHz;  // the cut filter's high cut, set at 1 kHz
        double shelfLowHz; // the low shelf's frequency, set at 200 Hz
    };

    // A modulation of 0.5 would put the high cut at about 31.6 kHz, so it is held at 20 kHz; -1
    // holds both at 20 Hz.
    const Case cases[] = {
        { 0.0f, 1000.0, 200.0 },  { decade, 10000.0, 2000.0 },
        { -decade, 100.0, 20.0 }, { 0.5f, 20000.0, 20.0 * std::pow (10.0, 2.5) },
        { -1.0f, 20.0, 20.0 }, // held at the range's ends
    };

    for (const auto& c : cases)
    {
        const std::string context = "modulation " + std::to_string (c.modulation);

        auto cut = make (makeCut, { { 0, "20" }, { 1, "1000" } }, rate);
        settle (*cut, rate, 0.01);
        // Forcing the flag makes updateParameters do its work, and it is expected to clear the
        // flag again.
        cut->needsUpdate = true;
        cut->updateParameters (&c.modulation);
        EXPECT_FALSE (cut->needsUpdate.load()) << context;
        expectMagnitudes (
            algotest::monoImpulseResponse (*cut, impulseLength), rate,
            [&] (double f) { return db (cutPower (f, 20.0, c.cutHighHz, 2, rate)); }, "cut, " + context);

        // The high shelf stays where it was set.
        auto shelves = make (makeNarrowShelves, { { 0, "200" }, { 1, "6" }, { 2, "5000" }, { 3, "-6" } }, rate);
        settle (*shelves, rate);
        shelves->needsUpdate = true;
        shelves->updateParameters (&c.modulation);
        EXPECT_FALSE (shelves->needsUpdate.load()) << context;
        expectMagnitudes (
            algotest::monoImpulseResponse (*shelves, impulseLength), rate,
            [&] (double f) { return db (shelvesPower (f, c.shelfLowHz, 6.0, 5000.0, -6.0, rate)); },
            "shelves, " + context);
    }
}

// At every listed rate: a silent block right after preparing must be exactly zero; about one
// second of loud noise must stay finite and under peakGain x loudLevel; then silence must return
// to exact zero within 10 s and stay there.
TEST (EffectAlgorithms, StayFiniteAndBoundedAndDecayToExactZeroAtEveryRate)
{
    struct Case
    {
        Factory factory;
        Settings settings;
        double peakGain; // loudest output allowed, relative to the input's peak
    };

    const Case cases[] = {
        { makeCut, {}, 2.0 },
        { makeCut, { { 0, "20000" }, { 1, "20000" }, { 2, "6 dB/oct" } }, 2.0 },
        { makeCut, { { 0, "20" }, { 1, "20000" }, { 2, "12 dB/oct" } }, 2.0 },
        { makeWideShelves, { { 0, "20" }, { 1, "12" }, { 2, "20000" }, { 3, "12" } }, 8.0 },
        { makeNarrowShelves, { { 0, "20000" }, { 1, "-6" }, { 2, "20000" }, { 3, "6" } }, 4.0 },
        { makePhaser, { { 0, "100" }, { 1, "20" }, { 2, "100" }, { 3, "100" } }, 8.0 },
        { makePhaser, {}, 4.0 },
        // 1.8 once set; its oscillator starts at full swing and ramps to the setting over 50 ms.
        { makeTremolo, { { 0, "100" }, { 1, "10" } }, 2.0 },
    };

    for (double rate : algotest::sampleRates)
    {
        for (const auto& c : cases)
        {
            auto algorithm = make (c.factory, c.settings, rate);
            const auto context = algorithm->getName() + " at " + juce::String (rate) + " Hz";
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            auto silentBlockGivesZero = [&]
            {
                buffer.clear();
                algorithm->processBlock (buffer, midi);
                // Both channels must equal the default (0, 0) range, which holds only when every
                // sample is zero.
                return buffer.findMinMax (0, 0, blockSize) == juce::Range<float>()
                    && buffer.findMinMax (1, 0, blockSize) == juce::Range<float>();
            };

            EXPECT_TRUE (silentBlockGivesZero()) << context;

            const auto noiseL = dsptest::noise (blockSize, 7), noiseR = dsptest::noise (blockSize, 8);
            float peak = 0.0f;
            bool finite = true;

            // Integer division: 44100 / 512 gives 86 blocks, a little under one second, each
            // carrying the same noise block.
            for (int block = 0; block < (int) rate / blockSize; ++block)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, (float) loudLevel * noiseL[(size_t) i]);
                    buffer.setSample (1, i, (float) loudLevel * noiseR[(size_t) i]);
                }

                algorithm->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                        peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                    }
            }

            EXPECT_TRUE (finite) << context;
            EXPECT_LE (peak, c.peakGain * loudLevel) << context;

            // Without the end-of-block flush the slow states would settle on denormal values for good.
            int silentBlocks = 0;
            // The limit is also truncated: 10 x 44100 / 512 gives 861 blocks.
            while (silentBlocks < (int) (10.0 * rate) / blockSize && ! silentBlockGivesZero())
                ++silentBlocks;

            EXPECT_LT (silentBlocks, (int) (10.0 * rate) / blockSize) << context;
            // One more silent block confirms the zero output persists once reached.
            EXPECT_TRUE (silentBlockGivesZero()) << context;
        }
    }
}

#include "dsp/algorithms/AnodeFilter.h"
#include "dsp/algorithms/MonotronFilter.h"
#include "unit/AlgorithmTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int responseLength = 1 << 15;
// Keeps the saturators in their linear region, where both models are linear filters.
constexpr float smallLevel = 1.0e-4f;
// The Anode model's output mix fades in over 50 ms after its first update.
constexpr double settleSeconds = 0.1;
constexpr double dbTolerance = 0.05;
constexpr double peakPositionTolerance = 0.005; // relative
const float plus24dBFS = std::pow (10.0f, 24.0f / 20.0f);

template <class Model>
std::unique_ptr<AbstractEffect> makeModel (double sampleRate, const char* cut, const char* res)
{
    auto model = std::make_unique<Model>();
    model->prepareToPlay (sampleRate, blockSize);
    algotest::setOwn (*model, 0, cut);
    algotest::setOwn (*model, 1, res);
    return model;
}

void runSilence (AbstractEffect& model, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        float x = 0.0f;
        model.processMonoSample (x);
    }
}

/** Mono response to a small impulse, scaled back to unit level, once the settings have settled. */
std::vector<float> smallSignalResponse (AbstractEffect& model, double sampleRate)
{
    runSilence (model, (int) (settleSeconds * sampleRate));

    return dsptest::impulseResponse (
        [&] (float x)
        {
            float y = smallLevel * x;
            model.processMonoSample (y);
            return y / smallLevel;
        },
        responseLength);
}

struct Peak
{
    double hz, db;
};

/** Highest point of the magnitude between two frequencies: a log grid, then a ternary refinement. */
Peak findPeak (const std::vector<float>& response, double sampleRate, double lowHz, double highHz)
{
    const auto db = [&] (double logHz) { return dsptest::magnitudeDb (response, sampleRate, std::exp (logHz)); };
    constexpr int gridPoints = 200;
    const double step = std::log (highHz / lowHz) / gridPoints;
    double best = std::log (lowHz);

    for (int i = 1; i <= gridPoints; ++i)
        if (db (std::log (lowHz) + i * step) > db (best))
            best = std::log (lowHz) + i * step;

    double lo = best - step, hi = best + step;

    for (int i = 0; i < 40; ++i)
    {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        (db (m1) < db (m2) ? lo : hi) = (db (m1) < db (m2) ? m1 : m2);
    }

    const double logHz = 0.5 * (lo + hi);
    return { std::exp (logHz), db (logHz) };
}

struct ResponseCase
{
    const char* cut;
    const char* res;
    double lowDb;       // at 10 Hz
    double cutoffDb;    // at the CUT frequency
    double fourTimesDb; // two octaves above it (or at 0.49 x rate)
    Peak peak;          // hz 0: no peak above 10 Hz
};

void expectResponse (const std::vector<float>& response, const ResponseCase& c)
{
    const double cutHz = juce::String (c.cut).getDoubleValue();
    const auto where = juce::String ("CUT ") + c.cut + " RES " + c.res;

    EXPECT_NEAR (dsptest::magnitudeDb (response, rate, 10.0), c.lowDb, dbTolerance) << where;
    EXPECT_NEAR (dsptest::magnitudeDb (response, rate, cutHz), c.cutoffDb, dbTolerance) << where;
    EXPECT_NEAR (dsptest::magnitudeDb (response, rate, std::min (4.0 * cutHz, 0.49 * rate)), c.fourTimesDb, dbTolerance)
        << where;

    if (c.peak.hz > 0.0)
    {
        const Peak measured = findPeak (response, rate, c.peak.hz / 4.0, std::min (c.peak.hz * 4.0, 0.49 * rate));
        EXPECT_NEAR (measured.hz, c.peak.hz, c.peak.hz * peakPositionTolerance) << where;
        EXPECT_NEAR (measured.db, c.peak.db, dbTolerance) << where;
    }
}
} // namespace

TEST (FilterModels, NamesAndParameters)
{
    MonotronFilter japanese;
    AnodeFilter german;
    EXPECT_EQ (japanese.getName(), "Japanese");
    EXPECT_EQ (german.getName(), "German/Canad.");

    for (AbstractEffect* model : { (AbstractEffect*) &japanese, (AbstractEffect*) &german })
    {
        const auto& parameters = model->getParameters();
        ASSERT_EQ (parameters.size(), 2);

        auto* cut = dynamic_cast<juce::CustomAudioParameterDoubleLog*> (parameters[0]);
        ASSERT_NE (cut, nullptr);
        EXPECT_EQ (cut->paramID, "CUT");
        EXPECT_EQ (cut->getName (100), "Frequency");
        EXPECT_EQ (cut->getLabel(), "Hz");
        EXPECT_DOUBLE_EQ (cut->minValue, 20.0);
        EXPECT_DOUBLE_EQ (cut->maxValue, 20000.0);
        EXPECT_DOUBLE_EQ (cut->hostDefault, 1000.0);
        EXPECT_DOUBLE_EQ (cut->value.load(), 20000.0);
        EXPECT_EQ (cut->wrapperType, juce::AudioProcessor::wrapperType_Undefined);

        auto* res = dynamic_cast<juce::CustomAudioParameterFloat*> (parameters[1]);
        ASSERT_NE (res, nullptr);
        EXPECT_EQ (res->paramID, "RES");
        EXPECT_EQ (res->getName (100), "Resonance");
        EXPECT_EQ (res->getLabel(), "%");
        EXPECT_FLOAT_EQ (res->range.start, 0.0f);
        EXPECT_FLOAT_EQ (res->range.end, 100.0f);
        EXPECT_FLOAT_EQ (res->hostDefault, 50.0f);
        EXPECT_FLOAT_EQ (res->value.load(), 50.0f);

        // Every own parameter flags a coefficient update.
        model->needsUpdate = false;
        cut->setValue (0.5f);
        EXPECT_TRUE (model->needsUpdate.load());
        model->needsUpdate = false;
        res->setValue (0.5f);
        EXPECT_TRUE (model->needsUpdate.load());
    }
}

// Small-signal "Japanese" responses at 48 kHz: the bilinear image (cutoff pre-warped) of
// c' / (s^2 + (3 - c' k) s + 1), where c = 0.9 x 1.3 + 0.15 is the saturator's slope at rest and
// c' = c / (1 + (c - 1) b) its effective value through the loop solved for a slope of 1, with
// b = 0.382 k A1 (1 - A2) of the two section gains. k = 0, 1, 1.5, 2 at 0, 50, 62.5, 75 %.
TEST (MonotronFilter, SmallSignalResponseFollowsItsAnalogPrototype)
{
    const ResponseCase cases[] = {
        { "1000", "0", 2.408, -7.131, -23.580, { 0.0, 0.0 } },
        { "1000", "50", 2.261, -2.361, -22.442, { 0.0, 0.0 } },
        { "1000", "75", 2.114, 9.066, -21.871, { 948.37, 9.291 } },
        { "200", "80", 2.356, 20.642, -21.207, { 199.26, 20.658 } },
        { "5000", "62.5", 1.772, 0.480, -39.851, { 2927.82, 2.262 } },
        { "5000", "75", 1.569, 5.949, -40.019, { 4550.24, 6.364 } },
    };

    for (const auto& c : cases)
    {
        auto model = makeModel<MonotronFilter> (rate, c.cut, c.res);
        expectResponse (smallSignalResponse (*model, rate), c);
    }
}

// Small-signal "German/Canad." responses at 48 kHz: 1.3 (A s^2 + B s + 0.47) / (D s^2 + C s + 1)
// through the bilinear transform with K = 2 x rate, the four coefficients from the cutoff and
// resonance resistances (R1 = 10^(5.5 - 1.5 log10(f / 20)), R2 = 10^(5 - 3 r)).
TEST (AnodeFilter, SmallSignalResponseFollowsItsAnalogPrototype)
{
    const ResponseCase cases[] = {
        { "1000", "0", -4.278, -4.344, -8.216, { 0.0, 0.0 } },
        { "100", "50", -4.234, 0.664, -16.928, { 129.97, 2.635 } },
        { "1000", "50", -4.278, -1.396, -29.332, { 762.20, 8.340 } },
        { "1000", "100", -4.278, -0.811, -31.972, { 773.86, 16.478 } },
        { "5000", "100", -4.279, -13.783, -55.701, { 2569.60, 23.182 } },
        { "20000", "100", -4.279, -39.105, -65.836, { 6838.44, 20.874 } },
    };

    for (const auto& c : cases)
    {
        auto model = makeModel<AnodeFilter> (rate, c.cut, c.res);
        expectResponse (smallSignalResponse (*model, rate), c);
    }
}

namespace
{
template <class Model>
struct FilterModel : public ::testing::Test
{
    using Type = Model;
};

using Models = ::testing::Types<MonotronFilter, AnodeFilter>;

struct ModelNames
{
    template <class T>
    static std::string GetName (int)
    {
        return std::is_same<T, MonotronFilter>::value ? "Japanese" : "German";
    }
};

float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;

    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));

    return worst;
}
} // namespace

TYPED_TEST_SUITE (FilterModel, Models, ModelNames);

// The filter slot's modulation is added to the cutoff's normalised value: 1/3 is one decade.
TYPED_TEST (FilterModel, ModulationMovesTheCutoffOnItsLogScale)
{
    using Model = typename TestFixture::Type;

    struct Case
    {
        const char* cut;
        float modulation;
        const char* sameAs;
    };

    const Case cases[] = {
        { "1000", 1.0f / 3.0f, "10000" },
        { "1000", -1.0f / 3.0f, "100" },
        { "200", -1.0f, "20" },    // held at the bottom of the range
        { "1000", 2.0f, "20000" }, // held at the top of the range
    };
    constexpr float sameResponse = 1.0e-4f;

    for (const auto& c : cases)
    {
        auto modulated = makeModel<Model> (rate, c.cut, "75");
        auto reference = makeModel<Model> (rate, c.sameAs, "75");
        auto unmodulated = makeModel<Model> (rate, c.cut, "75");

        // A delivery takes the pending parameter change with it.
        modulated->updateParameters (&c.modulation);
        EXPECT_FALSE (modulated->needsUpdate.load());

        const auto expected = smallSignalResponse (*reference, rate);
        EXPECT_LT (maxDifference (smallSignalResponse (*modulated, rate), expected), sameResponse)
            << c.cut << " Hz modulated by " << c.modulation;

        // A parameter change recomputes without modulation until the next delivery.
        algotest::setOwn (*modulated, 1, "75");
        EXPECT_LT (maxDifference (smallSignalResponse (*modulated, rate), smallSignalResponse (*unmodulated, rate)),
                   sameResponse);
    }
}

// At 22.05 kHz the top of the cutoff range lies above half the rate: the cutoff stops at 0.49 x rate.
TYPED_TEST (FilterModel, CutoffStaysBelowHalfTheRate)
{
    using Model = typename TestFixture::Type;
    constexpr double lowRate = 22050.0;
    const auto* highestBelowHalfRate = "10804.5"; // 0.49 x 22050

    auto reference = makeModel<Model> (lowRate, highestBelowHalfRate, "50");
    const auto expected = smallSignalResponse (*reference, lowRate);

    auto top = makeModel<Model> (lowRate, "20000", "50");
    EXPECT_LT (maxDifference (smallSignalResponse (*top, lowRate), expected), 1.0e-4f);

    auto modulated = makeModel<Model> (lowRate, "5000", "50");
    const float upTwoDecades = 2.0f / 3.0f;
    modulated->updateParameters (&upTwoDecades);
    EXPECT_LT (maxDifference (smallSignalResponse (*modulated, lowRate), expected), 1.0e-4f);
}

TYPED_TEST (FilterModel, MonoPathLeavesTheRightChannelAlone)
{
    using Model = typename TestFixture::Type;
    const auto left = dsptest::noise (2000, 1), right = dsptest::noise (2000, 2), mono = dsptest::noise (500, 3);

    auto withMono = makeModel<Model> (rate, "1000", "75");
    auto withStereo = makeModel<Model> (rate, "1000", "75");
    auto without = makeModel<Model> (rate, "1000", "75");

    const auto feedStereo = [] (AbstractEffect& model, float l, float r)
    {
        model.processStereoSample (l, r);
        return std::make_pair (l, r);
    };

    for (int i = 0; i < 1000; ++i)
        for (auto* model : { withMono.get(), withStereo.get(), without.get() })
            feedStereo (*model, left[(size_t) i], right[(size_t) i]);

    // The mono path runs the left channel's state.
    for (float x : mono)
    {
        float y = x;
        withMono->processMonoSample (y);
        EXPECT_EQ (y, feedStereo (*withStereo, x, 0.5f).first);
    }

    // ... and leaves the right one as it was.
    for (int i = 1000; i < 2000; ++i)
        EXPECT_EQ (feedStereo (*withMono, left[(size_t) i], right[(size_t) i]).second,
                   feedStereo (*without, left[(size_t) i], right[(size_t) i]).second);
}

// +24 dBFS noise with the cutoff swept over its whole range by the slot's modulation, then silence.
TYPED_TEST (FilterModel, StaysFiniteAndBoundedAtEveryRate)
{
    using Model = typename TestFixture::Type;
    constexpr int deliveryInterval = 8;
    constexpr double sweepHz = 5.0;
    // Saturated states stop cancelling the input, so a loud input may come out somewhat louder.
    constexpr float loudBound = 4.0f;

    for (double sampleRate : algotest::sampleRates)
        for (const char* cut : { "20", "1000", "20000" })
            for (const char* res : { "0", "100" })
            {
                auto model = makeModel<Model> (sampleRate, cut, res);
                const int length = (int) (0.25 * sampleRate);
                const auto noise = dsptest::noise (length, 4);
                float loudest = 0.0f;
                bool finite = true;

                for (int i = 0; i < 2 * length; ++i)
                {
                    if (i % deliveryInterval == 0)
                    {
                        const auto m = (float) std::sin (2.0 * dsptest::pi * sweepHz * i / sampleRate);
                        model->updateParameters (&m);
                    }

                    float l = i < length ? plus24dBFS * noise[(size_t) i] : 0.0f, r = -l;
                    model->processStereoSample (l, r);
                    finite = finite && std::isfinite (l) && std::isfinite (r);
                    loudest = std::max ({ loudest, std::abs (l), std::abs (r) });

                    if (i % blockSize == blockSize - 1)
                        model->processEndOfBlock();
                }

                EXPECT_TRUE (finite) << sampleRate << " Hz, CUT " << cut << " RES " << res;
                EXPECT_LE (loudest, loudBound * plus24dBFS) << sampleRate << " Hz, CUT " << cut << " RES " << res;

                // Silence in gives silence out.
                auto quiet = makeModel<Model> (sampleRate, cut, res);
                float heard = 0.0f;

                for (int i = 0; i < length; ++i)
                {
                    float l = 0.0f, r = 0.0f;
                    quiet->processStereoSample (l, r);
                    heard = std::max ({ heard, std::abs (l), std::abs (r) });
                }

                EXPECT_EQ (heard, 0.0f) << sampleRate << " Hz, CUT " << cut << " RES " << res;
            }
}

TYPED_TEST (FilterModel, EndOfBlockSetsDecayedStatesToZero)
{
    using Model = typename TestFixture::Type;
    auto flushed = makeModel<Model> (rate, "1000", "50");
    auto kept = makeModel<Model> (rate, "1000", "50");

    const auto step = [] (AbstractEffect& model, float x)
    {
        model.processMonoSample (x);
        return x;
    };

    step (*flushed, 1.0f);
    step (*kept, 1.0f);

    // States well above the threshold are left alone.
    for (int i = 0; i < 20; ++i)
        step (*flushed, 0.0f), step (*kept, 0.0f);

    flushed->processEndOfBlock();

    // Decay until a whole window of output stays below 1e-12, far below the flush threshold.
    constexpr int window = 256;
    int quietRun = 0;
    float last = 1.0f;

    for (int i = 0; i < (int) rate && quietRun < window; ++i)
    {
        last = step (*flushed, 0.0f);
        ASSERT_EQ (last, step (*kept, 0.0f));
        quietRun = std::abs (last) < 1.0e-12f ? quietRun + 1 : 0;
    }

    ASSERT_EQ (quietRun, window);
    ASSERT_NE (last, 0.0f);

    flushed->processEndOfBlock();

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (step (*flushed, 0.0f), 0.0f);

    EXPECT_NE (step (*kept, 0.0f), 0.0f);
}

TYPED_TEST (FilterModel, SilentUntilPrepared)
{
    using Model = typename TestFixture::Type;
    Model model;
    float l = 1.0f, r = 1.0f, m = 1.0f;
    model.processStereoSample (l, r);
    model.processMonoSample (m);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
    EXPECT_EQ (m, 0.0f);

    model.prepareToPlay (rate, blockSize);
    const auto response = smallSignalResponse (model, rate);
    EXPECT_GT (dsptest::magnitudeDb (response, rate, 100.0), -6.0);
}

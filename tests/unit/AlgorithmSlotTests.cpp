#include "dsp/EffectSlot.h"
#include "dsp/FilterSlot.h"
#include "dsp/SaturationSlot.h"
#include "parameters/CustomAudioParameterFloat.h"
#include "unit/AlgorithmTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
constexpr int cutIndex = 1; // "Low/High Cut" in the filter slot
constexpr double lowCutHz = 20.0, highCutHz = 1000.0;

/** Exposes the index the audio thread runs, which no caller of a slot may read. */
template <typename Slot>
struct Probed : Slot
{
    using Slot::currentIndex;
};

/** A filter slot whose "Low/High Cut" cuts highs at 1 kHz, prepared at the rate. */
struct CutSlot : FilterSlot
{
    explicit CutSlot (float envelope = 0.0f, float lfoDepth = 0.0f, float lfoHz = 1.0f)
    {
        algotest::setOwn (*getAlgorithm (cutIndex), 1, juce::String (highCutHz));
        setEnvelopeAmount (envelope);
        setLfoAmount (lfoDepth);
        setLfoRate (lfoHz);
        prepareToPlay (rate, blockSize);
    }
};

/** Levels in dB, relative to the input, of a steady sine through the slot's mono path: one per
    window of the given length, from the first sample on. */
std::vector<double> windowLevelsDb (FilterSlot& slot, double hz, double seconds, double windowSeconds,
                                    double sampleRate = rate, float amplitude = 0.25f)
{
    const int window = (int) std::lround (windowSeconds * sampleRate);
    const int total = (int) (seconds * sampleRate) / window * window;
    std::vector<double> levels;
    double in = 0.0, out = 0.0;

    for (int i = 0; i < total; ++i)
    {
        const float x = amplitude * (float) std::sin (2.0 * dsptest::pi * hz * i / sampleRate);
        float y = x;
        slot.processMonoSample (y);
        in += (double) x * x;
        out += (double) y * y;

        if ((i + 1) % window == 0)
        {
            levels.push_back (10.0 * std::log10 (out / in));
            in = out = 0.0;
        }
    }

    return levels;
}

/** Gain at f of the filter slot's "Low/High Cut" with its high cut moved by m in normalised units
    (three decades of the 20 Hz to 20 kHz range per unit, held at the range's ends). */
double movedCutGainDb (double f, double m)
{
    const double n = std::log10 (highCutHz / 20.0) / 3.0 + m;
    return algotest::cutGainDb (f, lowCutHz, juce::jlimit (20.0, 20000.0, 20.0 * std::pow (1000.0, n)), rate);
}
} // namespace

TEST (AlgorithmSlots, ListTheirAlgorithmsInChoiceOrderAndStartAtTheirInitialIndex)
{
    EffectSlot effect;
    FilterSlot filter;
    SaturationSlot saturation;

    struct Case
    {
        AlgorithmSlot* slot;
        const char* names[5];
        int initialIndex;
        float shelfGainDb; // the top of the shelves' gain range, where the slot has them
    };

    const Case cases[] = {
        { &effect, { "No FX", "Low/High Cut", "Low/High Sh.", "Phaser", "Tremolo" }, 0, 12.0f },
        { &filter, { "No FX", "Low/High Cut", "Low/High Sh.", "Japanese", "German/Canad." }, 1, 6.0f },
        { &saturation, { "No FX", "Hard Clip", "Soft Clip", "Bitcrusher", "Tube" }, 1, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names[4]);
        ASSERT_EQ (c.slot->getNumAlgorithms(), 5);

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (c.slot->getAlgorithmName (i), c.names[i]) << i;

        EXPECT_EQ (c.slot->getIndex(), c.initialIndex);
        EXPECT_EQ (c.slot->getRequestedAlgorithm(), c.slot->getAlgorithm (c.initialIndex));

        if (c.shelfGainDb > 0.0f)
        {
            auto* lowGain =
                dynamic_cast<juce::CustomAudioParameterFloat*> (c.slot->getAlgorithm (2)->getParameters()[1]);
            ASSERT_NE (lowGain, nullptr);
            EXPECT_EQ (lowGain->range.start, -c.shelfGainDb);
            EXPECT_EQ (lowGain->range.end, c.shelfGainDb);
        }
    }
}

TEST (AlgorithmSlots, ARequestFadesInOverTenMillisecondsAndEndOfBlockNeedsNoSampleFirst)
{
    // An end-of-block call before any sample runs on the initial algorithm of every slot.
    EffectSlot effect;
    FilterSlot filter;
    effect.processEndOfBlock();
    filter.processEndOfBlock();

    SaturationSlot slot;
    slot.processEndOfBlock();
    slot.prepareToPlay (rate, blockSize);
    const int fade = (int) std::lround (AlgorithmSlot::fadeSeconds * rate);

    struct Step
    {
        int request; // -1: none
        bool endOfBlockFirst;
        float in, from, to; // the output before and after the fade
    };

    const Step steps[] = {
        { -1, false, 2.0f, 1.0f, 1.0f },   // "Hard Clip" from the start
        { 0, false, 2.0f, 1.0f, 2.0f },    // "No FX" passes it
        { 1, false, -3.0f, -3.0f, -1.0f }, // "Hard Clip" limits it again
        { 0, true, 2.0f, 1.0f, 2.0f },     // a request, then an end of block with no sample in between
        { 0, false, 2.0f, 2.0f, 2.0f },    // the index already in force asked for again
        { 1, true, 2.0f, 2.0f, 1.0f },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.request) + " " + juce::String (s.in));

        if (s.request >= 0)
            slot.setIndex (s.request);
        EXPECT_EQ (slot.getIndex(), s.request >= 0 ? s.request : 1);

        if (s.endOfBlockFirst)
            slot.processEndOfBlock();

        // Alternately mono and stereo: both move the fade on, from the old output to the new one
        // without a step larger than the fade's steepest.
        float previous = s.from;
        for (int i = 0; i < fade; ++i)
        {
            float out = s.in, right = -s.in;
            if (i % 2 == 0)
                slot.processMonoSample (out);
            else
            {
                slot.processStereoSample (out, right);
                EXPECT_EQ (right, -out);
            }

            EXPECT_LE (std::abs (out - previous), 1.6f * std::abs (s.to - s.from) / (float) fade + 1.0e-6f) << i;
            previous = out;
        }

        EXPECT_EQ (previous, s.to);
        float left = s.in, right = -s.in;
        slot.processStereoSample (left, right);
        EXPECT_EQ (left, s.to);
        EXPECT_EQ (right, -s.to);
    }
}

TEST (AlgorithmSlots, FilterModulationSettersKeepTheirLimits)
{
    using Setter = void (FilterSlot::*) (float) noexcept;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        Setter set;
        std::atomic<float> FilterSlot::*stored;
        float in, expected;
    };

    const Case cases[] = {
        { &FilterSlot::setLfoRate, &FilterSlot::lfoRate, 0.0f, 0.01f },
        { &FilterSlot::setLfoRate, &FilterSlot::lfoRate, 250.0f, 100.0f },
        { &FilterSlot::setLfoRate, &FilterSlot::lfoRate, 5.0f, 5.0f },
        { &FilterSlot::setLfoRate, &FilterSlot::lfoRate, nan, 0.01f },
        { &FilterSlot::setEnvelopeAmount, &FilterSlot::envelopeAmount, -3.0f, -1.0f },
        { &FilterSlot::setEnvelopeAmount, &FilterSlot::envelopeAmount, 3.0f, 1.0f },
        { &FilterSlot::setEnvelopeAmount, &FilterSlot::envelopeAmount, -0.5f, -0.5f },
        { &FilterSlot::setEnvelopeAmount, &FilterSlot::envelopeAmount, nan, -1.0f },
        { &FilterSlot::setLfoAmount, &FilterSlot::lfoAmount, 1.5f, 1.0f },
        { &FilterSlot::setLfoAmount, &FilterSlot::lfoAmount, -0.5f, 0.0f },
        { &FilterSlot::setLfoAmount, &FilterSlot::lfoAmount, 0.25f, 0.25f },
        { &FilterSlot::setLfoAmount, &FilterSlot::lfoAmount, nan, 0.0f },
    };

    FilterSlot slot;
    for (const auto& c : cases)
    {
        (slot.*c.set) (c.in);
        EXPECT_EQ ((slot.*c.stored).load(), c.expected) << c.in;
    }
}

TEST (AlgorithmSlots, TheEnvelopeMovesTheFilterCutoffByItsAmountAndSign)
{
    // A steady 4 kHz sine two octaves above the 1 kHz high cut. The follower's level lies between
    // the sine's RMS and its peak; the envelope adds twice that, times the amount, to the cutoff's
    // normalised value.
    constexpr double hz = 4000.0;
    constexpr double amplitude = 0.25;
    const double unmodulatedDb = movedCutGainDb (hz, 0.0); // -24.5 dB

    for (float envelope : { 1.0f, 0.0f, -1.0f })
    {
        SCOPED_TRACE (envelope);
        CutSlot slot (envelope);
        windowLevelsDb (slot, hz, 0.5, 0.5); // the follower, the ramp and the smoother settle
        const double measured = windowLevelsDb (slot, hz, 0.5, 0.5)[0];

        const double atRms = movedCutGainDb (hz, 2.0 * envelope * amplitude / std::sqrt (2.0));
        const double atPeak = movedCutGainDb (hz, 2.0 * envelope * amplitude);
        EXPECT_GE (measured, std::min (atRms, atPeak) - 0.05);
        EXPECT_LE (measured, std::max (atRms, atPeak) + 0.05);

        if (envelope > 0.0f)
            EXPECT_GT (measured - unmodulatedDb, 24.0); // the cutoff opens past 11 kHz
        else if (envelope < 0.0f)
            EXPECT_LT (measured - unmodulatedDb, -40.0); // the cutoff closes below 90 Hz
        else
            EXPECT_NEAR (measured, unmodulatedDb, 0.05);
    }
}

TEST (AlgorithmSlots, TheEnvelopeTurnedUpFromZeroGlidesToItsFullEffect)
{
    // The 4 kHz sine of the test above, loud for a second with the amount at 0, then the amount
    // turned to 1: the level moves off its unmodulated value without a step, in 1 ms windows, and
    // reaches that of a slot whose envelope was on from the start.
    constexpr double hz = 4000.0;
    CutSlot on (1.0f);
    windowLevelsDb (on, hz, 1.0, 0.5);
    const double full = windowLevelsDb (on, hz, 0.5, 0.5)[0];

    CutSlot slot (0.0f);
    windowLevelsDb (slot, hz, 1.0, 0.5);
    slot.setEnvelopeAmount (1.0f);
    const auto levels = windowLevelsDb (slot, hz, 0.5, 0.001);

    EXPECT_NEAR (levels.front(), movedCutGainDb (hz, 0.0), 0.5);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT (std::abs (levels[i] - levels[i - 1]), 1.5) << i << " ms";
    EXPECT_NEAR (levels.back(), full, 0.05);
}

TEST (AlgorithmSlots, TheOscillatorSweepsTheFilterLevelAtItsRate)
{
    // Depth 0.2 at 2 Hz swings the 1 kHz cutoff between 398 Hz and 2.5 kHz; the 20 Hz smoother
    // keeps 99.5 % of the swing.
    constexpr double hz = 4000.0, lfoHz = 2.0, window = 0.005;
    const double swing = 0.2 / std::sqrt (1.0 + (lfoHz / 20.0) * (lfoHz / 20.0));

    CutSlot slot (0.0f, 0.2f, (float) lfoHz);
    windowLevelsDb (slot, hz, 0.5, window);
    const auto levels = windowLevelsDb (slot, hz, 1.5, window);
    const auto [lowest, highest] = std::minmax_element (levels.begin(), levels.end());

    EXPECT_NEAR (*highest, movedCutGainDb (hz, swing), 0.3); // -9 dB
    EXPECT_NEAR (*lowest, movedCutGainDb (hz, -swing), 0.3); // -40.5 dB

    const auto period = (size_t) std::lround (1.0 / (lfoHz * window));
    for (size_t i = 0; i + period < levels.size(); ++i)
        EXPECT_NEAR (levels[i + period], levels[i], 0.2) << i;
}

TEST (AlgorithmSlots, WithoutModulationAPreparedFilterStaysAtItsCutoffFromTheStart)
{
    // A sine at the 1 kHz cutoff, in 10 ms windows (whole periods) after the filter's own 10 ms
    // start: the same level in the first 50 ms as half a second later, after each preparation.
    CutSlot slot;

    for (double sampleRate : { rate, 2.0 * rate })
    {
        SCOPED_TRACE (sampleRate);
        slot.prepareToPlay (sampleRate, blockSize);
        const auto levels = windowLevelsDb (slot, highCutHz, 0.6, 0.01, sampleRate);
        const double later = levels.back();

        EXPECT_NEAR (later, algotest::cutGainDb (highCutHz, lowCutHz, highCutHz, sampleRate), 0.05); // -3 dB
        for (size_t i = 1; i < 5; ++i)
            EXPECT_NEAR (levels[i], later, 0.01) << i * 10 << " ms";
    }
}

TEST (AlgorithmSlots, ARequestFromAnotherThreadIsNeverLost)
{
    // Bursts of requests race the per-sample calls; after each burst the audio thread makes calls
    // for as long as a fade lasts and must then run the burst's last request.
    constexpr int rounds = 500;

    auto check = [] (auto& slot)
    {
        slot.prepareToPlay (rate, blockSize);
        const int fadeCalls = (int) std::lround (AlgorithmSlot::fadeSeconds * rate) + 1;
        std::vector<int> lastRequest (rounds);
        std::atomic<int> published { -1 }, acknowledged { -1 };
        std::atomic<bool> done { false };
        std::atomic<unsigned> spins { 0 };
        int lost = 0;

        std::thread requester (
            [&]
            {
                std::mt19937 random (11);
                for (int round = 0; round < rounds; ++round)
                {
                    const int burst = 1 + (int) (random() % 16);
                    for (int k = 0; k < burst; ++k)
                    {
                        lastRequest[(size_t) round] = (int) (random() % 5);
                        slot.setIndex (lastRequest[(size_t) round]);

                        // A pause of a few calls' length, so that calls fall inside the burst.
                        for (auto pause = random() % 256; pause > 0; --pause)
                            spins.fetch_add (1, std::memory_order_relaxed);
                    }

                    published.store (round);
                    while (acknowledged.load() != round)
                        std::this_thread::yield();
                }
                done.store (true);
            });

        for (int call = 0, checked = -1; ! done.load(); ++call)
        {
            const int round = published.load();
            float left = 0.1f, right = -0.1f;

            if (call % 2 == 0)
                slot.processMonoSample (left);
            else
                slot.processStereoSample (left, right);

            if (call % blockSize == 0)
                slot.processEndOfBlock();

            if (round != checked)
            {
                // A request landing during a fade waits for its end.
                for (int k = 0; k < fadeCalls; ++k)
                    slot.processMonoSample (left);

                lost += slot.currentIndex != lastRequest[(size_t) round] ? 1 : 0;
                checked = round;
                acknowledged.store (round);
            }
        }

        requester.join();
        EXPECT_EQ (lost, 0);
    };

    Probed<SaturationSlot> saturation;
    check (saturation);
    Probed<FilterSlot> filter;
    check (filter);
}

TEST (AlgorithmSlots, FiltersAndTheirOscillatorKeepTheirFrequenciesAtTwiceTheRate)
{
    // What the oversampler makes of a slot: prepared at the host's rate, then told to run at twice
    // it. Every filter's response and the oscillator's period must be those at the host's rate.
    constexpr double window = 0.1;

    for (int index = 1; index < 5; ++index)
    {
        auto levelsAt = [index] (double hz, bool twice)
        {
            CutSlot slot;
            slot.setIndex (index);
            if (twice)
                slot.setProcessingRate (2.0 * rate);
            const double processingRate = twice ? 2.0 * rate : rate;
            return windowLevelsDb (slot, hz, 0.4, window, processingRate, 0.05f).back();
        };

        for (double hz : { 250.0, 1000.0, 4000.0 })
            EXPECT_NEAR (levelsAt (hz, true), levelsAt (hz, false), 0.5) << index << " at " << hz << " Hz";
    }

    // Depth 0.2 at 2 Hz: the levels repeat every 0.5 s and differ half a period apart.
    constexpr double lfoHz = 2.0, levelWindow = 0.005;
    CutSlot slot (0.0f, 0.2f, (float) lfoHz);
    slot.setProcessingRate (2.0 * rate);
    windowLevelsDb (slot, 4000.0, 0.5, levelWindow, 2.0 * rate);
    const auto levels = windowLevelsDb (slot, 4000.0, 1.5, levelWindow, 2.0 * rate);
    const auto period = (size_t) std::lround (1.0 / (lfoHz * levelWindow));
    double largestHalfPeriodDifference = 0.0;

    for (size_t i = 0; i + period < levels.size(); ++i)
    {
        EXPECT_NEAR (levels[i + period], levels[i], 0.2) << i;
        largestHalfPeriodDifference =
            std::max (largestHalfPeriodDifference, std::abs (levels[i + period / 2] - levels[i]));
    }

    EXPECT_GT (largestHalfPeriodDifference, 20.0);
}

TEST (AlgorithmSlots, EveryAlgorithmRecoversFromANonFiniteOrHugeSample)
{
    // A feedback loop above 100 % grows its samples far past any signal before a saturation is
    // chosen; a host may send infinities or NaN. One such sample amid a sine at -12 dBFS may spoil
    // the block it lands in; from the next block on every output is finite, and the algorithm
    // sounds as if the sample never came: at once after a non-finite one, and after a huge one at
    // once where the output is bounded (the saturations, which also keep it finite throughout) or
    // once a linear filter's own ringing of it has died away.
    constexpr int block = 512;
    constexpr int blocks = (int) (2.0 * rate) / block, badBlock = 2;
    const float inf = std::numeric_limits<float>::infinity();
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };
    const float huge[] = { std::numeric_limits<float>::max(), -1.0e30f, 2.0e8f, 1.0e8f };

    struct Source
    {
        int index;
        std::function<std::shared_ptr<AlgorithmSlot>()> make;
        bool saturation;
    };

    const auto filters = []
    {
        auto s = std::make_shared<FilterSlot>();
        s->prepareToPlay (rate, block);
        return s;
    };
    const auto effects = []
    {
        auto s = std::make_shared<EffectSlot>();
        s->prepareToPlay (rate, block);
        return s;
    };
    const auto saturations = []
    {
        auto s = std::make_shared<SaturationSlot>();
        s->prepareToPlay (rate, block);
        return s;
    };

    // Each of the eleven algorithms once: the filters, the effects of their own, the saturations.
    const Source sources[] = { { 0, filters, false },    { 1, filters, false },    { 2, filters, false },
                               { 3, filters, false },    { 4, filters, false },    { 3, effects, false },
                               { 4, effects, false },    { 1, saturations, true }, { 2, saturations, true },
                               { 3, saturations, true }, { 4, saturations, true } };

    const auto render = [&] (const Source& source, float bad, bool disturbed)
    {
        const auto slot = source.make();
        auto& algorithm = *slot->getAlgorithm (source.index);
        std::vector<float> left ((size_t) (block * blocks)), right (left.size());

        for (int i = 0; i < (int) left.size(); ++i)
        {
            left[(size_t) i] = right[(size_t) i] = 0.25f * (float) std::sin (2.0 * dsptest::pi * 440.0 * i / rate);
            if (disturbed && i == badBlock * block + block / 2)
                left[(size_t) i] = right[(size_t) i] = bad;

            algorithm.processStereoSample (left[(size_t) i], right[(size_t) i]);
            if ((i + 1) % block == 0)
                algorithm.processEndOfBlock();
        }

        return std::vector<std::vector<float>> { left, right };
    };

    const auto levelDb = [] (const std::vector<float>& x, int b)
    {
        double sum = 0.0;
        for (int i = b * block; i < (b + 1) * block; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return 10.0 * std::log10 (sum / block + 1.0e-30);
    };

    const auto finiteFrom = [] (const std::vector<float>& x, int from)
    { return std::all_of (x.begin() + from, x.end(), [] (float y) { return std::isfinite (y); }); };

    for (const auto& source : sources)
    {
        const auto undisturbed = render (source, 0.0f, false);
        const auto name = source.make()->getAlgorithmName (source.index);

        for (const auto& [bads, atOnce] :
             { std::pair { std::vector<float> (std::begin (nonFinite), std::end (nonFinite)), true },
               std::pair { std::vector<float> (std::begin (huge), std::end (huge)), source.saturation } })
        {
            for (float bad : bads)
            {
                SCOPED_TRACE (name + " after " + juce::String (bad));
                const auto out = render (source, bad, true);

                for (size_t ch = 0; ch < 2; ++ch)
                {
                    EXPECT_TRUE (finiteFrom (out[ch], (source.saturation ? badBlock : badBlock + 1) * block)) << ch;
                    for (int b = atOnce ? badBlock + 1 : blocks - 1; b < blocks; ++b)
                        EXPECT_NEAR (levelDb (out[ch], b), levelDb (undisturbed[ch], b), 1.0)
                            << "channel " << ch << ", block " << b;
                }
            }
        }
    }
}

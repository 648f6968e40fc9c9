#include "fixtures/ClickMaterial.h"
#include "fixtures/EchoMeasurement.h"
#include "fixtures/SignalRig.h"
#include "fixtures/StressScale.h"
#include "processor/ParameterTable.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>

namespace
{
using Rig = SignalRig;

// An echo read between two samples is spread by the interpolation; its weighted centre then lies
// within a fraction of a sample of the exact time.
constexpr double positionTolerance = 0.15;

/** A play head that reports a fixed tempo and counts the questions. */
struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        ++queries;
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

    double bpm = 120.0;
    mutable int queries = 0;
};
} // namespace

TEST (SignalPath, AnImpulseReturnsAtTheSetDelay)
{
    struct Case
    {
        double rate;
        int model; // "DLYTYPE"
        int syncType;
        double ms;
        int division;
        double expected; // d + m samples
    };

    const Case cases[] = {
        { 48000.0, 2, 0, 100.0, 22, 4799.0 }, // "Free" 100 ms: the line's step, then the set time
        { 48000.0, 0, 0, 100.0, 22, 4799.0 }, // the same with every model
        { 48000.0, 1, 0, 100.0, 22, 4799.0 },
        { 44100.0, 2, 0, 100.0, 22, 4409.0 },     // the centre, 7.5 ms, is taken as 331 whole samples
        { 48000.0, 2, 0, 0.1, 22, 10.0 + 360.0 }, // shortest: 10 samples and the centre
        { 48000.0, 2, 1, 100.0, 13, 11999.0 },    // "BPM" 1/8 at 120: 0.25 s
        { 44100.0, 2, 1, 100.0, 21, 14699.0 },    // "BPM" 1/4 T at 120: 1/3 s
        { 48000.0, 2, 0, 6000.0, 22, 287999.0 },  // the longest set time
        // "BPM" 4/1 D at 120, 12 s: synced times beyond 6 s reach as far as the memory holds
        { 44100.0, 0, 1, 100.0, 35, 529199.0 },
        { 44100.0, 2, 1, 100.0, 35, 529199.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, model " + juce::String (c.model) + ", "
                      + juce::String (c.expected));
        Rig rig (c.rate);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramDlyType, c.model);
        Rig::setChoice (p.paramDelayVT, c.syncType);
        Rig::setLog (p.paramDelayL, c.ms);
        Rig::setChoice (p.paramDelaySyncL, c.division);
        rig.settle();

        const auto out = rig.process (rig.impulse ((int) c.expected + 200));

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto echo = echoAround (out[ch], c.expected);
            EXPECT_NEAR (echo.position, c.expected, positionTolerance) << ch;
            EXPECT_NEAR (echo.amplitude, 1.0, 1e-4) << ch;
            EXPECT_LT (largestElsewhere (out[ch], { c.expected }), 1e-5f) << ch;
        }
    }
}

TEST (SignalPath, AnEchoSetToWholeSamplesIsReadOnWholeSamplesAtEveryRate)
{
    // Read between samples, every pass round the loop would lose highs (at 44.1 kHz the rest delay
    // of 7.5 ms is 330.75 samples); read on whole samples the echo is the impulse itself.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int model : { DelayModel::oldDigital, DelayModel::tape, DelayModel::modern })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, model " + juce::String (model));
            Rig rig (rate);
            auto& p = *rig.processor;
            Rig::setChoice (p.paramDlyType, model);
            Rig::setLog (p.paramDelayL, 100.0);
            rig.settle();

            const double expected = 0.1 * rate - 1.0;
            const auto out = rig.process (rig.impulse ((int) expected + 200));
            for (size_t ch = 0; ch < 2; ++ch)
            {
                // Read half-way between two samples, the neighbours would each hold a quarter.
                EXPECT_GT (out[ch][(size_t) expected], 0.98f) << ch;
                EXPECT_LT (largestElsewhere (out[ch], { expected }, -1), 0.01f) << ch;
            }
        }
}

TEST (SignalPath, OversamplingLeavesTheFilterAtTheFrequenciesItShows)
{
    // A sine through the wet path with the filter at the main location, once at the host's rate
    // ("No FX" saturation) and once oversampled ("Soft Clip" at a level where it barely bends):
    // the level differences between frequencies are the filter's and must be the same (within the
    // bilinear transform's bending at two rates; an octave's error would be 12 dB at 4 kHz).
    auto levelAt = [] (int filter, int saturation, double hz)
    {
        Rig rig (48000.0);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramFiltAlgo, filter);
        Rig::setFloat (p.paramFiltPrm[1], 56.6f); // high cut or high shelf near 1 kHz
        Rig::setFloat (p.paramFiltPrm[0], 10.0f);
        Rig::setChoice (p.paramNlAlgo, saturation);
        Rig::setLog (p.paramDelayL, 20.0);
        rig.settle();

        const int length = 9600;
        auto input = rig.silence (length);
        for (int i = 0; i < length; ++i)
            input[0][(size_t) i] = input[1][(size_t) i] =
                0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0);
        return levelDb (rig.process (input)[0], (size_t) length / 2);
    };

    for (int filter : { 1, 2 })
        for (double hz : { 1000.0, 4000.0 })
        {
            const double atHostRate = levelAt (filter, 0, hz) - levelAt (filter, 0, 250.0);
            const double oversampled = levelAt (filter, 2, hz) - levelAt (filter, 2, 250.0);
            EXPECT_NEAR (oversampled, atHostRate, 1.0) << "filter " << filter << " at " << hz << " Hz";
        }
}

TEST (SignalPath, HostSyncFollowsThePlayHeadAndKeepsTheLastGoodTempo)
{
    Rig rig (44100.0);
    auto& p = *rig.processor;
    FixedTempo playHead;
    playHead.bpm = 150.0;
    p.setPlayHead (&playHead);
    Rig::setChoice (p.paramDelayVT, 2);
    Rig::setChoice (p.paramDelaySyncL, 22); // 1/4 at 150: 0.4 s

    // Preparation is not the audio thread: it must use the stored tempo, never ask the play head.
    playHead.queries = 0;
    rig.prepare();
    EXPECT_EQ (playHead.queries, 0);

    rig.settle();
    EXPECT_EQ (p.hostBpm.load(), 150.0);

    const double expected = 17639.0;
    const auto out = rig.process (rig.impulse ((int) expected + 100));
    EXPECT_NEAR (echoAround (out[0], expected).position, expected, positionTolerance);
    EXPECT_NEAR (echoAround (out[0], expected).amplitude, 1.0, 1e-4);

    for (double bad : { 0.0, -60.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        playHead.bpm = bad;
        rig.process (rig.silence (rig.blockSize));
        EXPECT_EQ (p.hostBpm.load(), 150.0) << bad;
    }

    p.setPlayHead (nullptr);
}

TEST (SignalPath, FeedbackRepeatsTheEchoWithAlternatingPolarity)
{
    struct Case
    {
        int channels, mode;
        float feedback;
    };

    // With one input channel every mode behaves as "Single".
    for (auto [channels, mode, feedback] : { Case { 2, 0, 50.0f }, Case { 2, 0, 110.0f }, Case { 1, 0, 50.0f },
                                             Case { 1, 1, 50.0f }, Case { 1, 2, 50.0f } })
    {
        SCOPED_TRACE (juce::String (channels) + " channels, mode " + juce::String (mode) + ", "
                      + juce::String (feedback));
        Rig rig (48000.0, channels);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramDelayMode, mode);
        Rig::setFloat (p.paramFeedback, feedback);
        Rig::setFloat (p.paramCFeedback, 50.0f);
        rig.settle();

        const double period = 4799.0;
        const auto out = rig.process (rig.impulse (3 * (int) period + 100));
        const double g = feedback * 0.01;

        for (size_t ch = 0; ch < (size_t) channels; ++ch)
        {
            for (int k = 1; k <= 3; ++k)
                EXPECT_NEAR (echoAround (out[ch], k * period).amplitude, std::pow (-g, k - 1), 1e-4)
                    << ch << " echo " << k;

            EXPECT_LT (largestElsewhere (out[ch], { period, 2 * period, 3 * period }), 1e-5f) << ch;
        }
    }
}

TEST (SignalPath, PingPongTravelsLeftRightLeft)
{
    for (float feedback : { 0.0f, 50.0f })
    {
        SCOPED_TRACE (feedback);
        Rig rig;
        auto& p = *rig.processor;
        Rig::setChoice (p.paramDelayMode, 1);
        Rig::setFloat (p.paramFeedback, feedback);
        rig.settle();

        const double t = 4799.0;
        const auto out = rig.process (rig.impulse (5 * (int) t + 100, { 0 })); // left input only
        const double g = feedback * 0.01;

        // The left line hears the mono sum, the right line only the left echo.
        EXPECT_NEAR (echoAround (out[0], t).amplitude, 0.5, 1e-4);
        EXPECT_NEAR (echoAround (out[1], 2 * t).amplitude, 0.5, 1e-4);
        EXPECT_NEAR (echoAround (out[0], 3 * t).amplitude, -0.5 * g, 1e-4);
        EXPECT_NEAR (echoAround (out[1], 4 * t).amplitude, -0.5 * g, 1e-4);
        EXPECT_NEAR (echoAround (out[0], 5 * t).amplitude, 0.5 * g * g, 1e-4);
        EXPECT_LT (largestElsewhere (out[0], { t, 3 * t, 5 * t }), 1e-5f);
        EXPECT_LT (largestElsewhere (out[1], { 2 * t, 4 * t }), 1e-5f);
    }
}

TEST (SignalPath, DualStereoDelaysEachSideByItsOwnTimeAndFeedsAcross)
{
    Rig rig;
    auto& p = *rig.processor;
    Rig::setChoice (p.paramDelayMode, 2);
    Rig::setLog (p.paramDelayL, 100.0);
    Rig::setLog (p.paramDelayR, 50.0);
    Rig::setFloat (p.paramFeedback, 50.0f);
    Rig::setFloat (p.paramCFeedback, 50.0f);
    rig.settle();

    const double left = 4799.0, right = 2399.0;
    const auto out = rig.process (rig.impulse (2 * (int) left + 100, { 0 }));

    // Own feedback 0.5 × (1 - 0.5) = 0.25, cross feedback 0.5, both subtracted.
    EXPECT_NEAR (echoAround (out[0], left).amplitude, 1.0, 1e-4);
    EXPECT_NEAR (echoAround (out[1], left + right).amplitude, -0.5, 1e-4);
    EXPECT_NEAR (echoAround (out[0], 2 * left).amplitude, -0.25, 1e-4);
    EXPECT_NEAR (echoAround (out[1], left + 2 * right).amplitude, 0.125, 1e-4);
    EXPECT_LT (largestElsewhere (out[0], { left, 2 * left }), 1e-5f);
    EXPECT_LT (largestElsewhere (out[1], { left + right, left + 2 * right }), 1e-5f);
}

TEST (SignalPath, FreezeLoopsTheLastDelayLengthAndTakesNoInput)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        Rig rig (48000.0, channels);
        auto& p = *rig.processor;
        Rig::setFloat (p.paramFeedback, 50.0f);
        rig.settle();

        // The impulse lies in the middle of the last 4,799 samples when the freeze starts.
        rig.process (rig.impulse (5 * rig.blockSize));
        p.paramFreeze->setValueNotifyingHost (1.0f);

        auto noise = rig.silence (5 * 4799);
        juce::Random random (7);
        for (auto& channel : noise)
            for (auto& x : channel)
                x = random.nextFloat() - 0.5f;

        const auto out = rig.process (noise);

        for (size_t ch = 0; ch < (size_t) channels; ++ch)
        {
            const auto peaks = Rig::peaksAbove (out[ch], 0.5f);
            ASSERT_GE (peaks.size(), 4u) << ch;
            for (size_t k = 1; k < peaks.size(); ++k)
                EXPECT_EQ (peaks[k] - peaks[k - 1], 4799) << ch; // the loop, at full level: no feedback

            for (int i : peaks)
                EXPECT_NEAR (out[ch][(size_t) i], 1.0f, 0.01f) << ch;

            std::vector<double> around (peaks.begin(), peaks.end());
            EXPECT_LT (largestElsewhere (out[ch], around, 0), 1e-5f) << ch; // none of the noise
        }
    }
}

TEST (SignalPath, ChangesAskedForWhileFrozenCompleteInMonoAsInStereo)
{
    // A feedback amount, the filter's algorithm or its place changed during a freeze: the change
    // completes while frozen in both layouts, so that once the freeze ends the same input gives the
    // same echoes in mono as on either side in stereo.
    using P = BrevantAudioProcessor;
    using Setting = std::function<void (P&)>;
    const Setting filterInFeedback = [] (P& p)
    {
        Rig::setChoice (p.paramFiltLoc, FilterLocation::feedback);
        Rig::setChoice (p.paramFiltAlgo, 1);
    };

    struct Case
    {
        const char* name;
        Setting before, change;
    };

    const Case cases[] = {
        { "feedback 60 % to 10 %", [] (P& p) { Rig::setFloat (p.paramFeedback, 60.0f); },
          [] (P& p) { Rig::setFloat (p.paramFeedback, 10.0f); } },
        { "filter algorithm in the feedback", filterInFeedback, [] (P& p) { Rig::setChoice (p.paramFiltAlgo, 2); } },
        { "filter from the feedback to the main place", filterInFeedback,
          [] (P& p) { Rig::setChoice (p.paramFiltLoc, FilterLocation::main); } },
    };

    constexpr double rate = 48000.0;
    const auto noise = [] (int length, int seed)
    {
        std::vector<float> x ((size_t) length);
        juce::Random random (seed);
        for (auto& v : x)
            v = 0.5f * (random.nextFloat() - 0.5f);
        return x;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> afterFreeze;

        for (int channels : { 1, 2 })
        {
            Rig rig (rate, channels);
            auto& p = *rig.processor;
            Rig::setLog (p.paramDelayL, 60.0);
            Rig::setFloat (p.paramMix, 50.0f);
            c.before (p);
            rig.settle();

            auto phrase = rig.silence ((int) (0.3 * rate));
            for (auto& channel : phrase)
                channel = noise ((int) phrase[0].size(), 3);
            rig.process (phrase);

            // Frozen for two fades of 50 ms (out of one place, into the other) and a block.
            p.paramFreeze->setValueNotifyingHost (1.0f);
            c.change (p);
            rig.process (rig.silence ((int) (0.1 * rate) + rig.blockSize));
            p.paramFreeze->setValueNotifyingHost (0.0f);

            for (auto& channel : phrase)
                channel = noise ((int) phrase[0].size(), 4);
            const auto out = rig.process (phrase);
            for (const auto& channel : out)
                afterFreeze.push_back (channel);
        }

        for (size_t ch = 1; ch < afterFreeze.size(); ++ch)
        {
            float largest = 0.0f;
            for (size_t i = 0; i < afterFreeze[0].size(); ++i)
                largest = std::max (largest, std::abs (afterFreeze[ch][i] - afterFreeze[0][i]));
            EXPECT_LT (largest, 1e-5f) << "stereo channel " << ch - 1 << " against mono";
        }
    }
}

TEST (SignalPath, ChangingTheDelayModelKeepsTheEchoesInTheMemory)
{
    for (int model : { 0, 1 })
    {
        SCOPED_TRACE (model);
        Rig rig;
        auto& p = *rig.processor;
        rig.settle();

        // Sent with "Modern", heard with another model.
        auto first = rig.process (rig.impulse (4 * rig.blockSize));
        Rig::setChoice (p.paramDlyType, model);
        const auto rest = rig.process (rig.silence (4799 + 100 - 4 * rig.blockSize));

        std::vector<float> out (first[0]);
        out.insert (out.end(), rest[0].begin(), rest[0].end());
        EXPECT_NEAR (echoAround (out, 4799.0).amplitude, 1.0, 1e-4);
        EXPECT_NEAR (echoAround (out, 4799.0).position, 4799.0, 0.01);
    }
}

TEST (SignalPath, TapeArrivesWithinASampleOfATimeSetWhileRunning)
{
    // Near its end a glide's steps are far finer than the precision of a delay of a second or
    // more; it must still arrive, however slow, and hold the time it was set to.
    struct Case
    {
        double rate, ms;
        float slewPercent;
        int seconds; // of running after the change: long enough to arrive within a sample
    };
    const Case cases[] = {
        { 96000.0, 3000.0, 100.0f, 30 }, // the slowest glide over the longest way: was 4,776 samples short
        { 44100.0, 250.0, 50.0f, 3 },    { 48000.0, 1000.0, 0.0f, 1 },
        { 96000.0, 1000.0, 50.0f, 3 },   { 48000.0, 6000.0, 50.0f, 4 },
    };
    // Under the sanitizers, the first only.
    const size_t numCases = stressScale() < 1.0 ? 1 : std::size (cases);

    for (size_t k = 0; k < numCases; ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE (juce::String (c.ms) + " ms at " + juce::String (c.rate) + " Hz, slew "
                      + juce::String (c.slewPercent) + " %");
        Rig rig (c.rate);
        auto& p = *rig.processor;
        Rig::setChoice (p.paramDlyType, DelayModel::tape);
        Rig::setFloat (p.paramDelaySlew, c.slewPercent);
        Rig::setLog (p.paramDelayL, 100.0);
        rig.settle();

        Rig::setLog (p.paramDelayL, c.ms);
        for (int second = 0; second < c.seconds; ++second)
            rig.process (rig.silence ((int) c.rate));

        const double expected = p.paramDelayL->value.load() * 0.001 * c.rate - 1.0;
        const auto out = rig.process (rig.impulse ((int) expected + 6000));

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto loudest = std::max_element (out[ch].begin(), out[ch].end(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); });
            const auto echo = echoAround (out[ch], (double) std::distance (out[ch].begin(), loudest));
            EXPECT_NEAR (echo.position, expected, 1.0) << ch;
            EXPECT_NEAR (echo.amplitude, 1.0, 1e-3) << ch;
        }
    }
}

TEST (SignalPath, TapeInBlocksGivesWhatCallsOfOneSampleGiveWhileTheLatencyGoes)
{
    // A block reads a run of samples before it writes them. When oversampling ends, its latency
    // glides out of the delay; a shorter time gliding in at once must not take a read of the run
    // past the samples written before it.
    struct Case
    {
        int block;
        double fromMs, toMs;
    };
    const Case cases[] = { { 256, 12.0, 9.0 }, { 512, 16.0, 9.0 }, { 512, 30.0, 12.0 } };
    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fromMs) + " -> " + juce::String (c.toMs) + " ms in blocks of "
                      + juce::String (c.block));

        auto render = [&c] (int callLength)
        {
            Rig rig (rate, 2, c.block);
            auto& p = *rig.processor;
            Rig::setChoice (p.paramDlyType, DelayModel::tape);
            Rig::setFloat (p.paramDelaySlew, 0.0f);
            Rig::setChoice (p.paramNlAlgo, 1); // "Hard Clip", oversampled
            Rig::setFloat (p.paramFeedback, 50.0f);
            Rig::setLog (p.paramDelayL, c.fromMs);
            rig.settle();

            Rig::Signal out (2);
            int played = 0;
            auto play = [&] (int length)
            {
                Rig::Signal input (2, material (Material::tonesAndNoise, rate, length, played));
                const auto part = rig.process (input, callLength);
                for (size_t ch = 0; ch < 2; ++ch)
                    out[ch].insert (out[ch].end(), part[ch].begin(), part[ch].end());
                played += length;
            };

            play (8 * c.block);
            Rig::setChoice (p.paramNlAlgo, 0); // "No FX": the latency goes
            play (c.block);
            Rig::setLog (p.paramDelayL, c.toMs);
            play ((int) (0.2 * rate));
            return out;
        };

        const auto inBlocks = render (0), bySample = render (1);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            float largest = 0.0f;
            for (size_t i = 0; i < inBlocks[ch].size(); ++i)
                largest = std::max (largest, std::abs (inBlocks[ch][i] - bySample[ch][i]));
            EXPECT_EQ (largest, 0.0f) << ch;
        }
    }
}

TEST (SignalPath, GainsAndLevelsRampOverFiftyMilliseconds)
{
    Rig rig (44100.0);
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 0.0f); // the dry signal alone
    rig.settle();

    Rig::setFloat (p.paramOutput, 20.0f);
    auto input = rig.silence (3000);
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), 0.25f);

    const auto out = rig.process (input);

    // 2,205 linear steps from 1 to 10.
    for (int i : { 0, 1000, 2203 })
        EXPECT_NEAR (out[0][(size_t) i], 0.25f * (1.0f + 9.0f * (float) (i + 1) / 2205.0f), 1e-4f) << i;
    EXPECT_LT (out[0][2203], 2.5f - 1e-4f);
    EXPECT_NEAR (out[0][2204], 2.5f, 1e-5f);
    EXPECT_NEAR (out[1][2999], 2.5f, 1e-5f);
}

TEST (SignalPath, ClipsToFourBeforeTheOutputGainSoTheOutputReachesForty)
{
    Rig rig;
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 0.0f);
    Rig::setFloat (p.paramInput, 40.0f);
    Rig::setFloat (p.paramOutput, 20.0f);
    rig.settle();

    auto input = rig.silence (2000);
    for (auto& channel : input)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = std::sin (0.01f * (float) i);

    const auto out = rig.process (input);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (*std::max_element (out[ch].begin(), out[ch].end()), 40.0f, 1e-4f);
        EXPECT_NEAR (*std::min_element (out[ch].begin(), out[ch].end()), -40.0f, 1e-4f);
        EXPECT_NEAR (out[ch][1], 100.0f * std::sin (0.01f) * 10.0f, 1e-3f); // small samples pass unclipped
    }
}

TEST (SignalPath, TheExpanderLetsOnlyInputAboveTheAttackThresholdIntoTheDelay)
{
    struct Case
    {
        float attack;    // %
        float amplitude; // of the input sine
        bool passes;     // echo at full level, or at least 40 dB down
    };

    // Thresholds: 0 % off, 50 % -10 dB, 100 % +20 dB (mean square of a sine: amplitude² / 2).
    for (auto [attack, amplitude, passes] : { Case { 0.0f, 0.01f, true }, Case { 50.0f, 0.01f, false },
                                              Case { 50.0f, 1.0f, true }, Case { 100.0f, 1.0f, false } })
    {
        SCOPED_TRACE (juce::String (attack) + " %, amplitude " + juce::String (amplitude));
        Rig rig;
        Rig::setFloat (rig.processor->paramAttack, attack);
        rig.settle();

        auto input = rig.silence (4 * 4799);
        for (auto& channel : input)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = amplitude * std::sin (0.05f * (float) i);

        const auto out = rig.process (input);

        // Steady echo of the steady input: compare levels over the last period.
        double inEnergy = 0.0, outEnergy = 0.0;
        for (size_t i = 3 * 4799; i < 4 * 4799; ++i)
        {
            inEnergy += input[0][i] * input[0][i];
            outEnergy += out[0][i] * out[0][i];
        }

        const double ratioDb = 10.0 * std::log10 (outEnergy / inEnergy);
        if (passes)
            EXPECT_NEAR (ratioDb, 0.0, 0.1);
        else
            EXPECT_LT (ratioDb, -40.0);
    }
}

TEST (SignalPath, LongBlocksAreProcessedInPreparedPieces)
{
    Rig whole, pieces;
    for (auto* rig : { &whole, &pieces })
    {
        Rig::setFloat (rig->processor->paramFeedback, 60.0f);
        Rig::setFloat (rig->processor->paramMix, 50.0f);
    }

    // Parameters applied on the first block and ramps running across it: the same in both.
    auto input = whole.silence (3 * 512 + 100);
    juce::Random random (3);
    for (auto& channel : input)
        for (auto& x : channel)
            x = random.nextFloat() - 0.5f;

    juce::AudioBuffer<float> buffer (2, (int) input[0].size());
    for (int c = 0; c < 2; ++c)
        std::copy (input[(size_t) c].begin(), input[(size_t) c].end(), buffer.getWritePointer (c));
    juce::MidiBuffer midi;
    whole.processor->processBlock (buffer, midi);

    const auto expected = pieces.process (input);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), expected[(size_t) c][(size_t) i]) << c << " " << i;
}

TEST (SignalPath, BlocksWithoutSamplesOrChannelsTouchNothingAndChangeNothing)
{
    Rig withEmptyBlocks, without;
    for (auto* rig : { &withEmptyBlocks, &without })
        Rig::setFloat (rig->processor->paramFeedback, 60.0f);

    // Views into guarded memory: a block of no samples, and one of no channels over real storage.
    constexpr float guard = 123.0f;
    std::vector<float> storage (2 * 64, guard);
    float* channels[] = { storage.data(), storage.data() + 64 };
    juce::AudioBuffer<float> noSamples (channels, 2, 0), noChannels (channels, 0, 64);
    juce::MidiBuffer midi;

    for (int repeat = 0; repeat < 3; ++repeat)
    {
        withEmptyBlocks.processor->processBlock (noSamples, midi);
        withEmptyBlocks.processor->processBlock (noChannels, midi);
    }

    for (float x : storage)
        ASSERT_EQ (x, guard);

    // Nor did they move any state: the next audio comes out as if they had never been.
    const auto input = without.impulse (4 * 512);
    EXPECT_EQ (withEmptyBlocks.process (input), without.process (input));
}

TEST (SignalPath, NonFiniteInputNeverReachesTheDelayMemoryAndLeavesAsZero)
{
    Rig rig;
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 50.0f);
    Rig::setFloat (p.paramFeedback, 110.0f);
    rig.settle();

    auto input = rig.impulse (3 * 4799);
    input[0][10] = std::numeric_limits<float>::quiet_NaN();
    input[1][10] = std::numeric_limits<float>::infinity();
    input[1][11] = -std::numeric_limits<float>::infinity();

    const auto out = rig.process (input);

    EXPECT_EQ (out[0][10], 0.0f); // the dry NaN, through the clip
    EXPECT_EQ (out[1][10], 4.0f);
    EXPECT_EQ (out[1][11], -4.0f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (std::all_of (out[ch].begin(), out[ch].end(), [] (float x) { return std::isfinite (x); })) << ch;
        EXPECT_NEAR (echoAround (out[ch], 2 * 4799.0).amplitude, -1.1, 1e-4) << ch; // the loop still runs
        const float* memory = p.delayBuffers[ch].getReadPointer (0);
        EXPECT_TRUE (std::all_of (memory, memory + p.delayBuffers[ch].getNumSamples(),
                                  [] (float x) { return std::isfinite (x); }))
            << ch;
    }
}

TEST (SignalPath, RaisingTheReverbFromZeroKeepsTheDrySignal)
{
    // No second preparation here: the ramps start at 0 after construction, and the reverb's stay
    // behind while the stage is skipped unless they are kept at their targets.
    Rig rig;
    auto& p = *rig.processor;
    Rig::setFloat (p.paramMix, 0.0f);

    auto input = rig.silence ((int) (0.1 * rig.sampleRate));
    for (auto& channel : input)
        std::fill (channel.begin(), channel.end(), 0.5f);
    rig.process (input);

    Rig::setFloat (p.paramReverb, 50.0f);
    const auto out = rig.process (input);

    // The dry part starts at full level and ramps towards one half (0.387 after 1,000 samples); the
    // reverb fades in from 0, and whether its worker is ready yet must not matter. A dry part fading
    // in from silence would give 0.11 there.
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR (out[ch][0], 0.5f, 1e-3f) << ch;
        EXPECT_GT (out[ch][1000], 0.3f) << ch;
    }
}

#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "processor/EngineConstants.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
enum class Model
{
    oldDigital,
    tape,
    modern
};

const char* modelName (Model m)
{
    return m == Model::oldDigital ? "Old Digital" : (m == Model::tape ? "Tape" : "Modern");
}

/** One channel's delay memory and write position, as the processor holds them. */
struct Ring
{
    explicit Ring (int length)
        : buffer (1, length)
    {
        buffer.clear();
    }

    std::unique_ptr<AbstractDelayLine> makeLine (Model m)
    {
        switch (m)
        {
            case Model::oldDigital: return std::make_unique<DelayLineZeroFade> (&buffer, &writeIndex);
            case Model::tape: return std::make_unique<DelayLineLinearFiltRead> (&buffer, &writeIndex);
            case Model::modern: return std::make_unique<DelayLineThiran1AllpassFade> (&buffer, &writeIndex);
        }
        return nullptr;
    }

    juce::AudioBuffer<float> buffer;
    int writeIndex = 0;
};

const Model allModels[] = { Model::oldDigital, Model::tape, Model::modern };
constexpr double rate = 48000.0;
} // namespace

TEST (DelayLines, ModelsCarryTheirDisplayNames)
{
    Ring ring (16);
    EXPECT_EQ (ring.makeLine (Model::oldDigital)->getName(), "Old Digital");
    EXPECT_EQ (ring.makeLine (Model::tape)->getName(), "Tape");
    EXPECT_EQ (ring.makeLine (Model::modern)->getName(), "Modern");
    EXPECT_EQ (ring.makeLine (Model::tape)->getLength(), 16);
}

TEST (DelayLines, OldDigitalWithDelayOneReadsThePreviousSample)
{
    Ring ring (8);
    auto line = ring.makeLine (Model::oldDigital);
    line->prepareToPlay (rate, 1.0f);
    line->reset();

    std::vector<float> read;
    for (float x : { 1.0f, 2.0f, 3.0f })
    {
        read.push_back (line->readSample (1.0f));
        line->writeSample (x);
    }
    EXPECT_EQ (read, (std::vector<float> { 0.0f, 1.0f, 2.0f }));
}

TEST (DelayLines, IntegerDelayReadsTheSampleWrittenThatManySamplesEarlier)
{
    constexpr int length = 1000;
    const int delays[] = { 2, 3, 17, 500, length - 1, length };

    for (Model m : allModels)
    {
        for (int k : delays)
        {
            Ring ring (length);
            auto line = ring.makeLine (m);
            line->prepareToPlay (rate, (float) k);
            line->reset();

            // More than one trip round the ring; sample t has the value t.
            constexpr int written = 2 * length + 123;
            for (int t = 1; t <= written; ++t)
                line->writeSample ((float) t);

            EXPECT_EQ (line->readSample ((float) k), (float) (written + 1 - k)) << modelName (m) << " delay " << k;
        }
    }
}

TEST (DelayLines, DelayOfTheWholeBufferReadsTheOldestSampleAtTheWritePosition)
{
    Ring ring (delayMemoryLength);
    const int length = ring.buffer.getNumSamples();
    auto line = ring.makeLine (Model::oldDigital);
    line->prepareToPlay (44100.0, (float) length);
    line->reset();

    line->writeSample (42.0f); // the oldest sample once the ring has gone round
    for (int t = 1; t < length; ++t)
        line->writeSample (0.5f);

    EXPECT_EQ (ring.writeIndex, 0);
    EXPECT_EQ (line->readSample ((float) length), 42.0f);
}

TEST (DelayLines, DelayBeyondTheMemoryReadsTheOldestSampleInEveryModel)
{
    constexpr int length = 1000;
    constexpr int written = 2 * length + 123; // sample t has the value t
    constexpr float oldest = (float) (written + 1 - length);
    const float beyond[] = { 0.3f, 0.618f, 0.9f, 1.0f, 7.5f, (float) length };

    for (Model m : allModels)
    {
        for (float extra : beyond)
        {
            const float delay = (float) length + extra;
            Ring ring (length);
            auto line = ring.makeLine (m);
            line->prepareToPlay (rate, delay);
            line->reset();

            for (int t = 1; t <= written; ++t)
                line->writeSample ((float) t);

            EXPECT_EQ (line->readSample (delay), oldest) << modelName (m) << " delay L + " << extra;
        }
    }
}

TEST (DelayLines, FractionalDelaysInterpolateASine)
{
    struct Case
    {
        Model model;
        float delay;
        double effectiveDelay;
        double tolerance;
    };
    const Case cases[] = {
        { Model::oldDigital, 100.7f, 100.0, 1.0e-4 }, // whole samples only
        { Model::tape, 100.3f, 100.3, 2.0e-3 },       { Model::tape, 100.75f, 100.75, 2.0e-3 },
        { Model::modern, 100.3f, 100.3, 2.0e-3 },     { Model::modern, 100.75f, 100.75, 2.0e-3 },
        { Model::modern, 1.5f, 1.5, 2.0e-3 }, // below two samples the fraction stays below 0.618
    };
    const double w = 2.0 * dsptest::pi * 480.0 / rate;

    for (const auto& c : cases)
    {
        Ring ring (4096);
        auto line = ring.makeLine (c.model);
        line->prepareToPlay (rate, c.delay);
        line->reset();

        double maxError = 0.0;
        for (int t = 0; t < 2000; ++t)
        {
            const float y = line->readSample (c.delay);
            line->writeSample ((float) std::sin (w * t));
            if (t > 400)
                maxError = std::max (maxError, std::abs (y - std::sin (w * (t - c.effectiveDelay))));
        }
        EXPECT_LT (maxError, c.tolerance) << modelName (c.model) << " delay " << c.delay;
    }
}

namespace
{
/** Reads a line without writing, so each tap keeps reading the same memory; the ring holds 0 at
    every delay except `one` at delay d1 and `two` at delay d2. */
struct FadeFixture
{
    FadeFixture (Model m, double sampleRate, int d0, int d1, int d2 = 0)
        : ring (8192),
          line (ring.makeLine (m))
    {
        line->prepareToPlay (sampleRate, (float) d0);
        line->reset();
        ring.writeIndex = 100;
        ring.buffer.setSample (0, 100 + d1, 1.0f);
        if (d2 > 0)
            ring.buffer.setSample (0, 100 + d2, 2.0f);
    }

    std::vector<float> read (float delay, int numSamples)
    {
        std::vector<float> out;
        for (int i = 0; i < numSamples; ++i)
            out.push_back (line->readSample (delay));
        return out;
    }

    Ring ring;
    std::unique_ptr<AbstractDelayLine> line;
};
} // namespace

TEST (DelayLines, DelayStepCrossfadesLinearlyOverAThirtiethOfASecond)
{
    struct Case
    {
        double sampleRate;
        int fadeLength;
    };
    const Case cases[] = { { 44100.0, 1470 }, { 48000.0, 1600 }, { 96000.0, 3200 } };

    for (Model m : { Model::oldDigital, Model::modern })
    {
        for (const auto& c : cases)
        {
            FadeFixture f (m, c.sampleRate, 200, 300);
            const auto out = f.read (300.0f, c.fadeLength + 5);
            const float n = (float) c.fadeLength;

            for (int i : { 0, 1, c.fadeLength / 2, c.fadeLength - 2 })
                EXPECT_NEAR (out[(size_t) i], (float) (i + 1) / n, 2.0e-4f) << modelName (m) << " sample " << i;
            EXPECT_LT (out[(size_t) c.fadeLength - 2], 1.0f);
            EXPECT_NEAR (out[(size_t) c.fadeLength - 1], 1.0f, 1.0e-5f) << modelName (m) << " at " << c.sampleRate;
            EXPECT_EQ (out[(size_t) c.fadeLength], 1.0f);
            EXPECT_EQ (out.back(), 1.0f);
        }
    }
}

TEST (DelayLines, DelayChangeDuringAFadeWaitsForItThenFadesFromTheDelayReached)
{
    for (Model m : { Model::oldDigital, Model::modern })
    {
        FadeFixture f (m, 44100.0, 200, 300, 400);
        auto out = f.read (300.0f, 100);
        const auto rest = f.read (400.0f, 2 * 1470);
        out.insert (out.end(), rest.begin(), rest.end());

        EXPECT_NEAR (out[1469], 1.0f, 1.0e-5f) << modelName (m); // the first fade runs to its end
        EXPECT_NEAR (out[1470], 1.0f + 1.0f / 1470.0f, 1.0e-4f); // then 300 -> 400 starts
        EXPECT_NEAR (out[1470 + 734], 1.5f, 1.0e-3f);
        EXPECT_NEAR (out[2 * 1470 - 1], 2.0f, 1.0e-4f);
        EXPECT_EQ (out.back(), 2.0f);
    }
}

TEST (DelayLines, NotANumberDelayStartsNoFade)
{
    FadeFixture f (Model::oldDigital, 44100.0, 300, 300);
    EXPECT_EQ (f.read (std::numeric_limits<float>::quiet_NaN(), 3), (std::vector<float> { 1.0f, 1.0f, 1.0f }));
}

namespace
{
/** Tape line over a ring that holds a ramp, so that the value read is a linear function of the
    smoothed delay: value = 10000 - delay. */
struct TapeFixture
{
    explicit TapeFixture (float preparedDelay)
        : ring (4096),
          line (ring.makeLine (Model::tape))
    {
        line->prepareToPlay (rate, preparedDelay);
        line->reset();
        ring.writeIndex = 0;
        for (int k = 1; k < 4096; ++k)
            ring.buffer.setSample (0, k, 10000.0f - (float) k);
    }

    float delayRead (float requested) { return 10000.0f - line->readSample (requested); }

    Ring ring;
    std::unique_ptr<AbstractDelayLine> line;
};
} // namespace

TEST (DelayLines, TapeGlidesFromThePreparedDelayAtTheSlewFrequency)
{
    for (float hz : { 1.0f, 10.0f, 100.0f })
    {
        TapeFixture f (100.0f);
        f.line->setSlewFrequency (hz);

        // The very first read is exactly at the prepared delay, although 300 is asked for.
        EXPECT_NEAR (f.delayRead (300.0f), 100.0f + 200.0f * 0.0f,
                     0.02f + 200.0f * (float) (dsptest::pi * hz / rate) * 2.0f);

        // A one-pole glide: 63 % of the step after 1 / (2 pi f) seconds, monotonic, no overshoot.
        const int timeConstant = (int) std::lround (rate / (2.0 * dsptest::pi * hz));
        float previous = 100.0f, atTimeConstant = 0.0f;
        for (int i = 1; i < 3 * timeConstant && i < 200000; ++i)
        {
            const float d = f.delayRead (300.0f);
            EXPECT_GE (d, previous - 1.0e-3f);
            EXPECT_LE (d, 300.0f + 1.0e-3f);
            previous = d;
            if (i == timeConstant)
                atTimeConstant = d;
        }
        EXPECT_NEAR ((atTimeConstant - 100.0f) / 200.0f, 1.0 - std::exp (-1.0), 0.01) << hz << " Hz";
    }
}

TEST (DelayLines, TapeSlewFrequencyIsLimitedToATenthOfAHertzAndHalfTheRate)
{
    struct Case
    {
        float requested, used;
    };
    const Case cases[] = {
        { 0.01f, 0.1f },
        { 0.0f, 0.1f },
        { -5.0f, 0.1f },
        { std::numeric_limits<float>::quiet_NaN(), 0.1f },
        { 1.0e6f, (float) rate * 0.5f },
        { 30000.0f, (float) rate * 0.5f },
    };

    for (const auto& c : cases)
    {
        TapeFixture limited (100.0f), reference (100.0f);
        limited.line->setSlewFrequency (c.requested);
        reference.line->setSlewFrequency (c.used);

        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (limited.delayRead (1000.0f), reference.delayRead (1000.0f))
                << c.requested << " Hz, sample " << i;
    }
}

TEST (DelayLines, TapeHoldsItsDelayThroughANotANumberRequest)
{
    TapeFixture f (100.0f), reference (100.0f);
    EXPECT_EQ (f.delayRead (std::numeric_limits<float>::quiet_NaN()), 100.0f);
    EXPECT_EQ (f.delayRead (std::numeric_limits<float>::infinity()), 100.0f);
    reference.delayRead (100.0f);
    reference.delayRead (100.0f);

    // Afterwards it glides exactly as a line that never saw the bad value.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (f.delayRead (300.0f), reference.delayRead (300.0f));
}

TEST (DelayLines, TapeArrivesExactlyAtTheDelayAskedForAndOnlyThenIsSettled)
{
    // At a slow slew the glide's last steps fall below the precision of the delay; it must arrive
    // all the same, at the delay itself, and count as settled only there.
    for (float hz : { 0.1f, 1.0f, 100.0f })
    {
        TapeFixture f (100.0f);
        auto& tape = static_cast<DelayLineLinearFiltRead&> (*f.line);
        tape.setSlewFrequency (hz);
        const int timeConstant = (int) std::lround (rate / (2.0 * dsptest::pi * hz));

        int reads = 0;
        while (! tape.readsSteadilyAt (4000.0f) && reads < 25 * timeConstant)
        {
            f.delayRead (4000.0f);
            ++reads;
        }

        EXPECT_TRUE (tape.readsSteadilyAt (4000.0f)) << hz << " Hz";
        EXPECT_EQ (f.delayRead (4000.0f), 4000.0f) << hz << " Hz";
    }
}

TEST (DelayLines, FreezeStepCirclesOverTheLoopWithoutWriting)
{
    constexpr int length = 128;
    struct Case
    {
        int start;
        std::vector<int> positions;
    };
    const Case cases[] = {
        { 100, { 99, 98, 97, 96, 100, 99, 98 } },
        { 2, { 1, 0, length - 1, length - 2, 2, 1, 0 } }, // the loop wraps through 0
    };

    for (const auto& c : cases)
    {
        Ring ring (length);
        auto line = ring.makeLine (Model::oldDigital);
        line->prepareToPlay (rate, 5.0f);
        line->reset();
        for (int t = 0; t < ring.buffer.getNumSamples(); ++t)
            ring.buffer.setSample (0, t, 7.0f);

        const int ringLength = ring.buffer.getNumSamples();
        ring.writeIndex = c.start;
        std::vector<int> positions;
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            line->freezeStep (5);
            positions.push_back (ring.writeIndex);
        }

        EXPECT_EQ (positions, c.positions) << "from " << c.start;

        for (int t = 0; t < ringLength; ++t)
            ASSERT_EQ (ring.buffer.getSample (0, t), 7.0f) << "nothing is written while frozen";

        // Writing resumes where the write position stands and ends the loop, fading from the
        // loop's continuation (7 everywhere here) into the input over at most the loop's length.
        const int resumeAt = ring.writeIndex;
        for (int i = 0; i <= 5; ++i)
            line->writeSample (-1.0f);
        EXPECT_GT (ring.buffer.getSample (0, resumeAt), 0.0f);
        EXPECT_EQ (ring.buffer.getSample (0, (resumeAt - 5 + ringLength) % ringLength), -1.0f);
        EXPECT_FALSE (line->isLooping());
    }
}

TEST (DelayLines, AfterAFreezeReadsContinueTheLoopUntilTheNewInputArrives)
{
    // Two rings with the same audio and the same frozen loop: one stays frozen, the other writes
    // again. Until the new input comes round, both read the same, the seam blend included.
    constexpr int length = 20000, loop = 4800, delay = 4000;

    for (auto model : allModels)
    {
        Ring frozen (length), resumed (length);
        auto lineA = frozen.makeLine (model);
        auto lineB = resumed.makeLine (model);

        for (auto* line : { lineA.get(), lineB.get() })
        {
            line->prepareToPlay (rate, (float) delay);
            line->reset();
        }

        for (int t = 0; t < 3 * loop; ++t)
        {
            const float x = std::sin (0.0123f * (float) t) + 0.1f * (float) (t % 97);
            lineA->writeSample (x);
            lineB->writeSample (x);
        }

        for (int t = 0; t < 1234; ++t) // the write position stands inside the loop
        {
            lineA->readSample ((float) delay);
            lineB->readSample ((float) delay);
            lineA->freezeStep (loop);
            lineB->freezeStep (loop);
        }

        for (int t = 0; t < delay; ++t)
        {
            ASSERT_EQ (lineA->readSample ((float) delay), lineB->readSample ((float) delay))
                << (int) model << " at " << t;
            lineA->freezeStep (loop);
            lineB->writeSample (0.0f);
        }
    }
}

namespace
{
/** Runs a line as the processor does: read, then write (or freeze step), and returns what it read.
    The ring first holds a loud stale marker, as audio from long ago would be. */
struct LoopRun
{
    LoopRun (Model m, int length, int freezeAtWriteIndex)
        : ring (length),
          line (ring.makeLine (m))
    {
        line->prepareToPlay (rate, 0.0f);
        line->reset();
        for (int t = 0; t < length; ++t)
            ring.buffer.setSample (0, t, 5.0f);
        ring.writeIndex = freezeAtWriteIndex; // the write position when the freeze begins (after warmUp)
    }

    std::vector<float> run (float delay, int warmUp, int frozen, const std::function<float (int)>& input)
    {
        line->prepareToPlay (rate, delay);
        // Start early enough that the freeze begins at the chosen write position.
        ring.writeIndex = (ring.writeIndex + warmUp) % ring.buffer.getNumSamples();

        std::vector<float> out;
        for (int t = 0; t < warmUp + frozen; ++t)
        {
            out.push_back (line->readSample (delay));
            if (t < warmUp)
                line->writeSample (input (t));
            else
                line->freezeStep (juce::roundToInt (delay));
        }
        return out;
    }

    Ring ring;
    std::unique_ptr<AbstractDelayLine> line;
};
} // namespace

TEST (DelayLines, FrozenSteadyToneLoopsWithoutClickOrDip)
{
    // 480 Hz at 48 kHz: 100 samples a period, so a 2000-sample loop holds whole periods and the
    // frozen output must simply continue the delayed tone. The delays include one whose floor (1999)
    // and rounding (2000) differ.
    const double w = 2.0 * dsptest::pi * 480.0 / rate;
    constexpr int warmUp = 6000, frozen = 3 * 2000 + 500;

    for (Model m : allModels)
    {
        for (float delay : { 2000.0f, 1999.6f, 2000.4f })
        {
            for (int freezeAt : { 3, 4000 })
            {
                LoopRun r (m, 8192, freezeAt);
                const auto out = r.run (delay, warmUp, frozen, [&] (int t) { return (float) std::sin (w * t); });
                const double effectiveDelay = m == Model::oldDigital ? std::floor (delay) : (double) delay;
                double maxError = 0.0;
                for (int t = warmUp - 1000; t < warmUp + frozen; ++t)
                    maxError = std::max (maxError, std::abs (out[(size_t) t] - std::sin (w * (t - effectiveDelay))));
                EXPECT_LT (maxError, 3.0e-3) << modelName (m) << " delay " << delay << " freeze at " << freezeAt;
            }
        }
    }
}

TEST (DelayLines, FrozenToneOfAnyPeriodHasNoClickAtTheLoopSeam)
{
    // A period that does not divide the loop: the seam is blended, so no step is larger than the
    // tone's own slope allows (an unblended seam or a stale sample would jump by up to 2 or 5).
    const double w = 2.0 * dsptest::pi * 437.0 / rate;
    constexpr int warmUp = 6000, frozen = 3 * 2000;

    for (Model m : allModels)
    {
        for (float delay : { 2000.0f, 1999.6f })
        {
            LoopRun r (m, 8192, 3);
            const auto out = r.run (delay, warmUp, frozen, [&] (int t) { return (float) std::sin (w * t); });
            double maxStep = 0.0;
            for (int t = warmUp - 1000; t + 1 < warmUp + frozen; ++t)
                maxStep = std::max (maxStep, (double) std::abs (out[(size_t) t + 1] - out[(size_t) t]));
            EXPECT_LT (maxStep, w + 0.01) << modelName (m) << " delay " << delay;
        }
    }
}

TEST (DelayLines, LoopSeamIsBlendedOnlyForLoopsOfAThousandSamplesOrMore)
{
    // Input t at time t: the loop replays a ramp, so its seam is a drop of loopLength - 1.
    struct Case
    {
        int loopLength;
        bool blended;
    };

    for (const auto& c : { Case { 500, false }, Case { 999, false }, Case { 1000, true }, Case { 1500, true } })
    {
        LoopRun r (Model::oldDigital, 8192, 4000);
        constexpr int warmUp = 4000;
        const int frozen = 3 * c.loopLength;
        const auto out = r.run ((float) c.loopLength, warmUp, frozen, [] (int t) { return (float) t; });

        double maxStep = 0.0;
        for (int t = warmUp; t + 1 < warmUp + frozen; ++t)
            maxStep = std::max (maxStep, (double) std::abs (out[(size_t) t + 1] - out[(size_t) t]));

        if (c.blended)
        {
            EXPECT_LT (maxStep, 1.0 + c.loopLength / 999.0 + 0.01) << c.loopLength;
        }
        else
        {
            EXPECT_EQ (maxStep, c.loopLength - 1.0) << c.loopLength;
            // Unblended, the loop replays exactly the samples written before the freeze.
            for (int t = warmUp; t < warmUp + frozen; ++t)
                ASSERT_EQ (out[(size_t) t], (float) (warmUp - c.loopLength + (t - warmUp) % c.loopLength)) << t;
        }
    }
}

TEST (DelayLines, ModelSelectedWhileFrozenContinuesTheSameLoop)
{
    const double w = 2.0 * dsptest::pi * 480.0 / rate;
    constexpr float delay = 2000.0f;
    constexpr int warmUp = 6000, frozenBefore = 700, frozenAfter = 4500;

    for (Model first : allModels)
    {
        for (Model second : allModels)
        {
            if (first == second)
                continue;

            Ring ring (8192);
            auto a = ring.makeLine (first);
            auto b = ring.makeLine (second);
            a->prepareToPlay (rate, delay);
            b->prepareToPlay (rate, delay);
            a->reset();
            b->reset();

            double maxError = 0.0;
            for (int t = 0; t < warmUp + frozenBefore + frozenAfter; ++t)
            {
                if (t == warmUp + frozenBefore) // as the processor switches "DLYTYPE"
                {
                    b->prepareToPlay (rate, delay);
                    b->continueLoopFrom (*a);
                }
                auto& line = t < warmUp + frozenBefore ? *a : *b;
                const float y = line.readSample (delay);
                if (t >= warmUp - 100)
                    maxError = std::max (maxError, std::abs (y - std::sin (w * (t - delay))));
                if (t < warmUp)
                    line.writeSample ((float) std::sin (w * t));
                else
                    line.freezeStep (juce::roundToInt (delay));
            }
            EXPECT_LT (maxError, 3.0e-3) << modelName (first) << " -> " << modelName (second);
        }
    }
}

TEST (DelayLines, SecondResetClearsTheMemoryAgain)
{
    Ring ring (delayMemoryLength);
    auto line = ring.makeLine (Model::modern);
    line->prepareToPlay (44100.0, 10.0f);

    for (int round = 0; round < 2; ++round)
    {
        line->reset();
        EXPECT_EQ (ring.writeIndex, 0);
        for (int t = 0; t < 100; ++t)
            line->writeSample (1.0f);
        EXPECT_EQ (ring.buffer.getMagnitude (0, 0, ring.buffer.getNumSamples()), 1.0f);
    }

    line->reset();
    EXPECT_EQ (ring.buffer.getMagnitude (0, 0, ring.buffer.getNumSamples()), 0.0f);
    EXPECT_EQ (line->readSample (10.0f), 0.0f);
}

TEST (DelayLines, ModernFlushClearsTinyAndNonFiniteAllpassStates)
{
    struct Case
    {
        float state;
        bool kept;
    };
    const Case cases[] = {
        { 1.0e-8f, false },
        { -1.0e-8f, false },
        { 1.1e-8f, true },
        { std::numeric_limits<float>::quiet_NaN(), false },
        { std::numeric_limits<float>::infinity(), false },
    };

    for (const auto& c : cases)
    {
        // Delay 10.5: fraction 0.5 at 9 + 1.5 -> k = (1 - 1.5) / 2.5 = -0.2; the tap reads positions
        // w + 9 and w + 10, and its output becomes the state.
        Ring ring (64);
        auto line = ring.makeLine (Model::modern);
        line->prepareToPlay (rate, 10.5f);
        line->reset();
        ring.buffer.setSample (0, 10, c.state);
        line->readSample (10.5f); // state = sample at w + 10
        ring.buffer.setSample (0, 10, 0.0f);
        line->flushDenormals();

        const float y = line->readSample (10.5f); // -k * state, or 0 after a flush
        if (c.kept)
            EXPECT_NEAR (y, 0.2f * c.state, 1.0e-12f) << c.state;
        else
            EXPECT_EQ (y, 0.0f) << c.state;
    }
}

namespace
{
// A small memory, so that the runs cross its wrap many times.
constexpr int runRingLength = 97;
constexpr int runSamples = 4000;

/** A line of a model on a ring of its own, prepared at a delay and cleared. */
template <typename Line>
struct LineOnRing
{
    explicit LineOnRing (float delay)
    {
        line.prepareToPlay (rate, delay);
        line.reset();
    }

    Ring ring { runRingLength };
    Line line { &ring.buffer, &ring.writeIndex };
};

/** The same input through a line driven sample by sample (read, then write) and through a line on
    a second ring driven in runs, with the delay of each run's first sample held for the run. */
struct RunComparison
{
    std::vector<float> perSample, inRuns;
    int unsteadyRuns = 0;    // runs that the run line read one by one (readEach)
    bool endsSteady = false; // its steady reader served the last run
};

enum class RunOrder
{
    readsFirst,  // the main lines: a run's reads are taken before its writes
    writesFirst, // the resting modulation line: written first, then read from the run's start
};

template <typename Line>
RunComparison compareRuns (float delayBefore, float delayAfter, int changeAt, int runLength, RunOrder order)
{
    LineOnRing<Line> perSample (delayBefore), inRuns (delayBefore);
    auto &a = perSample.line, &b = inRuns.line;
    const auto input = dsptest::noise (runSamples, 5);
    RunComparison r;
    r.perSample.resize ((size_t) runSamples);
    r.inRuns.resize ((size_t) runSamples);

    for (int start = 0; start < runSamples; start += runLength)
    {
        const int n = std::min (runLength, runSamples - start);
        const float d = start < changeAt ? delayBefore : delayAfter;

        for (int i = start; i < start + n; ++i)
        {
            r.perSample[(size_t) i] = a.readSample (d);
            a.writeSample (input[(size_t) i]);
        }

        r.endsSteady = b.readsSteadilyAt (d);
        r.unsteadyRuns += r.endsSteady ? 0 : 1;
        const int writeStart = b.getWritePosition();
        if (order == RunOrder::writesFirst)
            b.writeRun (input.data() + start, n);
        b.readRunFrom (writeStart, d, r.inRuns.data() + start, n);
        if (order == RunOrder::readsFirst)
            b.writeRun (input.data() + start, n);
    }

    return r;
}

RunComparison compareRuns (Model m, float delayBefore, float delayAfter, int changeAt, int runLength, RunOrder order)
{
    switch (m)
    {
        case Model::oldDigital:
            return compareRuns<DelayLineZeroFade> (delayBefore, delayAfter, changeAt, runLength, order);
        case Model::tape:
            return compareRuns<DelayLineLinearFiltRead> (delayBefore, delayAfter, changeAt, runLength, order);
        case Model::modern:
            return compareRuns<DelayLineThiran1AllpassFade> (delayBefore, delayAfter, changeAt, runLength, order);
    }
    return {};
}

/** 1, 5 and the longest run whose reads all come before its writes (the processor's limit), as far
    as the delay allows them. */
std::vector<int> runLengthsFor (float shortestDelay)
{
    const int longest = (int) shortestDelay - 2;
    std::vector<int> lengths;
    for (int n : { 1, 5, longest })
        if (n <= longest && (lengths.empty() || n > lengths.back()))
            lengths.push_back (n);
    return lengths;
}
} // namespace

TEST (DelayLines, RunsOfReadsAndWritesGiveTheSamplesOfOneAtATime)
{
    // Exact equality is the point: the processor's output must not change by a bit. A change of the
    // delay makes the fading models fade and Tape glide (reads one by one) before they are steady
    // again; steady delays start settled. 20.2 and 3.4 have fractions that Modern moves to the
    // sample before.
    struct Case
    {
        float before, after;
    };
    const Case cases[] = { { 20.3f, 20.3f }, { 20.2f, 20.2f }, { 3.4f, 3.4f }, { 20.3f, 33.7f }, { 33.7f, 20.2f } };
    constexpr int changeAt = 400;

    for (Model m : allModels)
        for (const auto& c : cases)
            for (int runLength : runLengthsFor (std::min (c.before, c.after)))
            {
                const auto r = compareRuns (m, c.before, c.after, changeAt, runLength, RunOrder::readsFirst);
                const auto where = ::testing::Message()
                    << modelName (m) << " delay " << c.before << " -> " << c.after << ", runs of " << runLength;
                EXPECT_TRUE (dsptest::bitIdentical (r.perSample, r.inRuns)) << where;
                EXPECT_TRUE (r.endsSteady) << where;
                if (c.before != c.after)
                {
                    EXPECT_GT (r.unsteadyRuns, 1) << where;
                }
            }
}

TEST (DelayLines, RestingModulationLineWrittenBeforeItsReadsGivesTheSamplesOfOneAtATime)
{
    // The processor's resting modulation line: settled Tape, a run written and then read from the
    // run's first write position; runs may be longer than the delay, up to the memory less the
    // delay and 3.
    for (float d : { 1.0f, 1.5f, 7.25f, 60.6f })
    {
        const int longest = (int) ((float) runRingLength - d) - 3;
        for (int runLength : { 1, 5, 37, longest })
        {
            if (runLength > longest)
                continue;
            const auto r = compareRuns (Model::tape, d, d, 0, runLength, RunOrder::writesFirst);
            EXPECT_TRUE (dsptest::bitIdentical (r.perSample, r.inRuns)) << "delay " << d << ", runs of " << runLength;
            EXPECT_TRUE (r.endsSteady) << "delay " << d;
        }
    }
}

TEST (DelayLines, ModernPairRunGivesTheSamplesOfEachLineOneAtATime)
{
    // Both steady (the interleaved readers), and the right line changing its delay (each read on its
    // own during the fade, interleaved again after it).
    struct Case
    {
        float left, rightBefore, rightAfter;
    };
    const Case cases[] = { { 20.3f, 27.2f, 27.2f }, { 20.2f, 27.6f, 31.3f } };
    constexpr int changeAt = 400;
    using Modern = LineOnRing<DelayLineThiran1AllpassFade>;

    for (const auto& c : cases)
        for (int runLength : runLengthsFor (std::min ({ c.left, c.rightBefore, c.rightAfter })))
        {
            Modern leftA (c.left), rightA (c.rightBefore), leftB (c.left), rightB (c.rightBefore);
            const auto inputL = dsptest::noise (runSamples, 6), inputR = dsptest::noise (runSamples, 7);
            std::vector<float> perSampleL, perSampleR, inRunsL ((size_t) runSamples), inRunsR ((size_t) runSamples);
            int steadyPairs = 0;

            for (int start = 0; start < runSamples; start += runLength)
            {
                const int n = std::min (runLength, runSamples - start);
                const float dR = start < changeAt ? c.rightBefore : c.rightAfter;

                for (int i = start; i < start + n; ++i)
                {
                    perSampleL.push_back (leftA.line.readSample (c.left));
                    perSampleR.push_back (rightA.line.readSample (dR));
                    leftA.line.writeSample (inputL[(size_t) i]);
                    rightA.line.writeSample (inputR[(size_t) i]);
                }

                steadyPairs += leftB.line.readsSteadilyAt (c.left) && rightB.line.readsSteadilyAt (dR) ? 1 : 0;
                DelayLineThiran1AllpassFade::readPairRun (leftB.line, c.left, inRunsL.data() + start, rightB.line, dR,
                                                          inRunsR.data() + start, n);
                leftB.line.writeRun (inputL.data() + start, n);
                rightB.line.writeRun (inputR.data() + start, n);
            }

            const auto where = ::testing::Message()
                << "delays " << c.left << ", " << c.rightBefore << " -> " << c.rightAfter << ", runs of " << runLength;
            EXPECT_TRUE (dsptest::bitIdentical (perSampleL, inRunsL)) << "left, " << where;
            EXPECT_TRUE (dsptest::bitIdentical (perSampleR, inRunsR)) << "right, " << where;
            EXPECT_GT (steadyPairs, 0) << where;
        }
}

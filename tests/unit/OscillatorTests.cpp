#include "dsp/SimpleSawtoothLFO.h"
#include "dsp/SimpleSineLFO.h"
#include "dsp/SimpleSquareLFO.h"
#include "dsp/SimpleTriangleLFO.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
using dsptest::pi;

std::unique_ptr<AbstractLFO> makeLfo (int shape)
{
    switch (shape)
    {
        case 0: return std::make_unique<SimpleSineLFO>();
        case 1: return std::make_unique<SimpleTriangleLFO>();
        case 2: return std::make_unique<SimpleSawtoothLFO>();
        default: return std::make_unique<SimpleSquareLFO>();
    }
}
} // namespace

TEST (Oscillators, ShapesCarryTheirNames)
{
    EXPECT_EQ (makeLfo (0)->getName(), "Sine");
    EXPECT_EQ (makeLfo (1)->getName(), "Triangle");
    EXPECT_EQ (makeLfo (2)->getName(), "Sawtooth");
    EXPECT_EQ (makeLfo (3)->getName(), "Square");
}

TEST (Oscillators, ShapesTakeTheirValuesAtQuarterCycles)
{
    struct Case
    {
        int shape;
        float values[4]; // at phases 0, pi/2, pi, 3pi/2
    };
    const Case cases[] = {
        { 0, { 0.0f, 1.0f, 0.0f, -1.0f } },
        { 1, { -1.0f, 0.0f, 1.0f, 0.0f } },
        { 2, { -1.0f, -0.5f, 0.0f, 0.5f } },
        { 3, { 1.0f, 1.0f, -1.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        auto lfo = makeLfo (c.shape);
        lfo->prepareToPlay (48000.0, 0.0);
        lfo->setFrequency (12000.0); // a quarter cycle per sample
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (lfo->getNextSample(), c.values[i % 4], 1.0e-6f) << lfo->getName() << " sample " << i;
    }

    // Exactly at pi the triangle is at its top and the square has turned negative.
    auto triangle = makeLfo (1), square = makeLfo (3);
    triangle->setPhase (pi);
    square->setPhase (pi);
    EXPECT_EQ (triangle->getNextSample(), 1.0f);
    EXPECT_EQ (square->getNextSample(), -1.0f);
}

TEST (Oscillators, SineCompletesOneCycleAtItsFrequency)
{
    SimpleSineLFO lfo;
    lfo.prepareToPlay (48000.0, 0.0);
    lfo.setFrequency (1.0);

    std::vector<float> out;
    for (int i = 0; i <= 48000; ++i)
        out.push_back (lfo.getNextSample());

    EXPECT_EQ (out[0], 0.0f);
    EXPECT_GT (out[1], 0.0f);
    EXPECT_NEAR (out[12000], 1.0f, 1.0e-6f);
    EXPECT_NEAR (out[24000], 0.0f, 1.0e-5f);
    EXPECT_NEAR (out[36000], -1.0f, 1.0e-6f);
    EXPECT_NEAR (out[48000], 0.0f, 1.0e-5f);
    EXPECT_NEAR (lfo.getPhase(), 2.0 * pi / 48000.0, 1.0e-9);

    // A new rate alone keeps the increment; the next setFrequency recomputes it.
    lfo.prepareToPlay (96000.0, 0.0);
    for (int i = 0; i < 12000; ++i)
        lfo.getNextSample();
    EXPECT_NEAR (lfo.getPhase(), pi / 2.0, 1.0e-9);
    lfo.setFrequency (1.0);
    for (int i = 0; i < 12000; ++i)
        lfo.getNextSample();
    EXPECT_NEAR (lfo.getPhase(), 3.0 * pi / 4.0, 1.0e-9);
}

TEST (Oscillators, SineStaysOnTheSineOfItsPhaseOverLongRunsAndFrequencyChanges)
{
    // The output must equal the single-precision sine of the phase to within float resolution,
    // through frequency changes, a new start phase and many cycles.
    SimpleSineLFO lfo;
    lfo.prepareToPlay (48000.0, 1.0);

    struct Segment
    {
        double hz;
        int samples;
    };
    const Segment segments[] = { { 0.01, 60000 }, { 100.0, 100000 }, { 3.7, 50000 }, { 0.5, 200000 }, { 97.3, 30000 } };

    float worst = 0.0f;
    for (const auto& segment : segments)
    {
        lfo.setFrequency (segment.hz);
        for (int i = 0; i < segment.samples; ++i)
        {
            const double phase = lfo.getPhase();
            worst = std::max (worst, std::abs (lfo.getNextSample() - std::sin ((float) phase)));
        }
    }
    EXPECT_LT (worst, 5.0e-7f);

    lfo.setPhase (pi / 2.0);
    EXPECT_NEAR (lfo.getNextSample(), 1.0f, 1.0e-7f);
}

TEST (Oscillators, SineAtZeroAmplitudeIsSilentAndResumesOnItsPhase)
{
    SimpleSineLFO lfo;
    lfo.setAmplitude (0.0f);
    lfo.prepareToPlay (48000.0, 0.0);
    lfo.setFrequency (3.0);

    for (int i = 0; i < 30000; ++i)
        ASSERT_EQ (lfo.getNextSample(), 0.0f) << i;

    // Past the 50 ms ramp the output is the sine of the phase, which kept running while silent.
    lfo.setAmplitude (1.0f);
    for (int i = 0; i < 2400; ++i)
        lfo.getNextSample();
    EXPECT_NEAR (lfo.getPhase(), std::fmod (32400.0 * 2.0 * pi * 3.0 / 48000.0, 2.0 * pi), 1.0e-9);

    for (int i = 0; i < 5000; ++i)
    {
        const double phase = lfo.getPhase();
        ASSERT_NEAR (lfo.getNextSample(), std::sin ((float) phase), 5.0e-7f) << i;
    }
}

TEST (Oscillators, AmplitudeRampsOverFiftyMillisecondsOncePrepared)
{
    // The square is +1 for the first half cycle, so the output is the amplitude itself.
    SimpleSquareLFO lfo;
    lfo.setAmplitude (0.25f); // before any prepareToPlay: at once
    lfo.prepareToPlay (44100.0, 0.0);
    lfo.setFrequency (0.1);
    EXPECT_EQ (lfo.getNextSample(), 0.25f);

    lfo.setAmplitude (0.5f);
    std::vector<float> out;
    for (int i = 0; i < 2210; ++i)
        out.push_back (lfo.getNextSample());

    for (int i : { 0, 1000, 2203 })
        EXPECT_NEAR (out[(size_t) i], 0.25f + 0.25f * (float) (i + 1) / 2205.0f, 5.0e-5f) << i;
    EXPECT_LT (out[2203], 0.5f);
    EXPECT_EQ (out[2204], 0.5f);
    EXPECT_EQ (out.back(), 0.5f);
}

TEST (Oscillators, StartPhaseIsLimitedToOneCycle)
{
    struct Case
    {
        double startPhase;
        float first;
    };
    // Sawtooth: -1 at phase 0, +1 at 2 pi.
    const Case cases[] = {
        { -1.0, -1.0f },
        { std::numeric_limits<double>::quiet_NaN(), -1.0f },
        { pi, 0.0f },
        { 7.0, 1.0f },
    };

    for (const auto& c : cases)
    {
        SimpleSawtoothLFO lfo;
        lfo.prepareToPlay (48000.0, c.startPhase);
        lfo.setFrequency (480.0);
        EXPECT_NEAR (lfo.getNextSample(), c.first, 1.0e-6f) << c.startPhase;
    }

    // From 2 pi the first advance wraps to the increment.
    SimpleSawtoothLFO lfo;
    lfo.prepareToPlay (48000.0, 7.0);
    lfo.setFrequency (480.0);
    lfo.getNextSample();
    EXPECT_NEAR (lfo.getPhase(), 2.0 * pi / 100.0, 1.0e-12);
}

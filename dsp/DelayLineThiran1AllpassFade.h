#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/DelayChangeFade.h"

#include <limits>

/** "Modern": reads the fraction of the delay with a first-order Thiran allpass interpolator and
    crossfades like "Old Digital" on a change of the delay. */
class DelayLineThiran1AllpassFade final : public AbstractDelayLine
{
public:
    DelayLineThiran1AllpassFade (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    void reset() override;
    float readSample (float delaySamples) override
    {
        if (fade.startFadeOnChange (delaySamples))
        {
            allpassState[0] = allpassState[1]; // the outgoing tap keeps its allpass memory
            taps[0] = taps[1];
        }

        if (! fade.isFading())
            return readTap (fade.getNewDelay(), taps[1], allpassState[1]);

        const float oldTap = readTap (fade.getOldDelay(), taps[0], allpassState[0]);
        const float newTap = readTap (fade.getNewDelay(), taps[1], allpassState[1]);
        return fade.blend (oldTap, newTap);
    }

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        if (! isSteadyAt (delaySamples))
        {
            readEach (*this, writeStart, delaySamples, out, n);
            return;
        }

        // A steady tap: the allpass over the memory, its state in a register. Each sample's older
        // neighbour is the previous sample's newer one.
        const float* data = buffer->getReadPointer (0);
        const float k = taps[1].k;
        float state = allpassState[1];
        const int start = wrap (taps[1].whole + writeStart);
        float olderSample = data[older (start)];

        forEachStretch (start, n,
                        [&] (int i, int p, int count)
                        {
                            for (int j = 0; j < count; ++j)
                            {
                                const float newerSample = data[p - j];
                                state = k * (newerSample - state) + olderSample;
                                olderSample = newerSample;
                                out[i + j] = state;
                            }
                        });

        allpassState[1] = state;
    }

    /** readRunFrom of two lines (a stereo pair) from their write positions, their allpass
        recursions interleaved so that each waits on its own latency only. */
    static void readPairRun (DelayLineThiran1AllpassFade& a, float delayA, float* outA, DelayLineThiran1AllpassFade& b,
                             float delayB, float* outB, int n) noexcept
    {
        if (! a.isSteadyAt (delayA) || ! b.isSteadyAt (delayB))
        {
            a.readRunFrom (a.getWritePosition(), delayA, outA, n);
            b.readRunFrom (b.getWritePosition(), delayB, outB, n);
            return;
        }

        const float* dataA = a.buffer->getReadPointer (0);
        const float* dataB = b.buffer->getReadPointer (0);
        const float kA = a.taps[1].k, kB = b.taps[1].k;
        float stateA = a.allpassState[1], stateB = b.allpassState[1];
        int pA = a.wrap (a.taps[1].whole + a.getWritePosition());
        int pB = b.wrap (b.taps[1].whole + b.getWritePosition());
        float olderA = dataA[a.older (pA)], olderB = dataB[b.older (pB)];

        for (int i = 0; i < n; ++i)
        {
            const float newerA = dataA[pA], newerB = dataB[pB];
            stateA = kA * (newerA - stateA) + olderA;
            stateB = kB * (newerB - stateB) + olderB;
            olderA = newerA;
            olderB = newerB;
            outA[i] = stateA;
            outB[i] = stateB;
            pA = a.newer (pA);
            pB = b.newer (pB);
        }

        a.allpassState[1] = stateA;
        b.allpassState[1] = stateB;
    }

    /** The shortest delay the next reads at delaySamples may take, for a run of reads made before
        the run's writes. */
    float shortestDelay (float delaySamples) const noexcept
    {
        return juce::jmin (fade.getOldDelay(), fade.getNewDelay(), delaySamples);
    }

    float longestDelay (float delaySamples) const noexcept
    {
        return juce::jmax (fade.getOldDelay(), fade.getNewDelay(), delaySamples);
    }
    /** Clears allpass states that have decayed to within 1e-8 of zero or are no longer finite. */
    void flushDenormals() override;

private:
    /** A tap's whole-sample delay and allpass coefficient, derived from its delay in samples. */
    struct Tap
    {
        float delay; // NaN until first derived, so that any delay derives it
        int whole;
        float k;
    };

    Tap tapFor (float delay) const noexcept;

    /** True when a read at this delay starts no fade and takes the current tap as it is. */
    bool isSteadyAt (float delaySamples) const noexcept
    {
        return ! fade.isFading() && ! (delaySamples < fade.getNewDelay() || delaySamples > fade.getNewDelay())
            && taps[1].delay == delaySamples && ! isLoopingWithin();
    }
    /** One allpass-interpolated tap at a delay; updates the tap's allpass state. */
    float readTap (float delay, Tap& tap, float& state) noexcept
    {
        // The delay rarely changes between samples: the coefficient is kept until it does.
        if (! (delay == tap.delay))
            tap = tapFor (delay);

        float newer, older;
        delayedPair (tap.whole, newer, older);

        // y[t] = k x[t] + x[t-1] - k y[t-1] on the samples at delay `whole`.
        const float y = tap.k * (newer - state) + older;
        state = y;
        return y;
    }

    // Fractions are kept in [0.618, 1.618) where possible: the allpass coefficient then stays small
    // and its phase delay close to flat.
    static constexpr float minimumFraction = 0.618f;

    DelayChangeFade fade;
    float allpassState[2] = { 0.0f, 0.0f }; // [0] old tap, [1] new (current) tap
    Tap taps[2] = { { std::numeric_limits<float>::quiet_NaN(), 0, 0.0f },
                    { std::numeric_limits<float>::quiet_NaN(), 0, 0.0f } };
};

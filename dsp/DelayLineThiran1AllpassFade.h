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

    /** True when reads at this delay start no fade and take the current tap as it is. */
    bool readsSteadilyAt (float delaySamples) const noexcept
    {
        return fade.isSteadyAt (delaySamples) && taps[1].delay == delaySamples && ! isLoopingWithin();
    }

    /** readSample for the samples written from writeStart on while reads are steady
        (readsSteadilyAt): the allpass with its state and the position in registers; keep() puts
        the state back. Each sample's older neighbour is the previous sample's newer one (the tap
        is always more than one sample old), so one sample is loaded per read. */
    class SteadyReader
    {
    public:
        SteadyReader (DelayLineThiran1AllpassFade& l, int writeStart, float) noexcept
            : line (l),
              data (l.buffer->getReadPointer (0)),
              length (l.length),
              position (l.wrap (l.taps[1].whole + writeStart)),
              k (l.taps[1].k),
              state (l.allpassState[1]),
              olderSample (data[l.older (position)])
        {
        }

        forcedinline float next() noexcept
        {
            // y[t] = k x[t] + x[t-1] - k y[t-1] on the samples at delay `whole`, as readTap.
            const float newerSample = data[position];
            state = k * (newerSample - state) + olderSample;
            olderSample = newerSample;
            position = position > 0 ? position - 1 : length - 1;
            return state;
        }

        void keep() noexcept { line.allpassState[1] = state; }

    private:
        DelayLineThiran1AllpassFade& line;
        const float* data;
        int length, position;
        float k, state, olderSample;
    };

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        readRunWith (*this, writeStart, delaySamples, out, n);
    }

    /** readRunFrom of two lines (a stereo pair) from their write positions, their allpass
        recursions interleaved so that each waits on its own latency only. */
    static void readPairRun (DelayLineThiran1AllpassFade& a, float delayA, float* outA, DelayLineThiran1AllpassFade& b,
                             float delayB, float* outB, int n) noexcept
    {
        if (! a.readsSteadilyAt (delayA) || ! b.readsSteadilyAt (delayB))
        {
            a.readRunFrom (a.getWritePosition(), delayA, outA, n);
            b.readRunFrom (b.getWritePosition(), delayB, outB, n);
            return;
        }

        SteadyReader readerA (a, a.getWritePosition(), delayA), readerB (b, b.getWritePosition(), delayB);

        for (int i = 0; i < n; ++i)
        {
            outA[i] = readerA.next();
            outB[i] = readerB.next();
        }

        readerA.keep();
        readerB.keep();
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

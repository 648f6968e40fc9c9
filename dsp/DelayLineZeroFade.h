#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/DelayChangeFade.h"

/** "Old Digital": reads whole samples; a change of the delay is answered by a linear crossfade of
    1/30 s from the old tap to the new one. A change during a fade waits until the fade has ended. */
class DelayLineZeroFade final : public AbstractDelayLine
{
public:
    DelayLineZeroFade (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    float readSample (float delaySamples) override
    {
        if (fade.startFadeOnChange (delaySamples))
        {
            oldWhole = newWhole;
            newWhole = wholeSamples (delaySamples);
        }

        if (! fade.isFading())
            return delayedSample (newWhole);

        return fade.blend (delayedSample (oldWhole), delayedSample (newWhole));
    }

    /** True when reads at this delay start no fade: each is one sample of the memory. */
    bool readsSteadilyAt (float delaySamples) const noexcept
    {
        return fade.isSteadyAt (delaySamples) && ! isLoopingWithin();
    }

    /** readSample for the samples written from writeStart on while reads are steady
        (readsSteadilyAt), with the position in a register. */
    class SteadyReader
    {
    public:
        SteadyReader (DelayLineZeroFade& line, int writeStart, float) noexcept
            : data (line.buffer->getReadPointer (0)),
              length (line.length),
              position (line.wrap (line.newWhole + writeStart))
        {
        }

        forcedinline float next() noexcept
        {
            const float sample = data[position];
            position = position > 0 ? position - 1 : length - 1;
            return sample;
        }

        void keep() noexcept {}

    private:
        const float* data;
        int length, position;
    };

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        readRunWith (*this, writeStart, delaySamples, out, n);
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

private:
    DelayChangeFade fade;
    // The whole-sample taps of the fade's old and new delay, derived when those are set.
    int oldWhole = 0;
    int newWhole = 0;
};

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

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        // A steady tap is a plain copy of the memory.
        if (fade.isFading() || delaySamples < fade.getNewDelay() || delaySamples > fade.getNewDelay()
            || isLoopingWithin())
        {
            readEach (*this, writeStart, delaySamples, out, n);
            return;
        }

        const float* data = buffer->getReadPointer (0);
        forEachStretch (wrap (newWhole + writeStart), n,
                        [data, out] (int i, int p, int count)
                        {
                            for (int k = 0; k < count; ++k)
                                out[i + k] = data[p - k];
                        });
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

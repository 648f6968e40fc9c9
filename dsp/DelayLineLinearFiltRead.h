#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/OnePoleTPTFilter.h"

#include <cmath>
#include <limits>

/** "Tape": the delay time is smoothed by a one-pole low-pass (cutoff = the slew frequency) and read
    with linear interpolation, so a change of the delay glides and bends the pitch. */
class DelayLineLinearFiltRead final : public AbstractDelayLine
{
public:
    DelayLineLinearFiltRead (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    float readSample (float delaySamples) override
    {
        // A non-finite request would poison the smoother for good: hold the current delay instead.
        const float request = std::isfinite (delaySamples) ? delaySamples : slewFilter.getState();
        float smoothed = slewFilter.processLowPassSample (request); // the smoother is always a low-pass

        // One test for the usual case, a delay within the memory (which NaN and infinities fail too).
        if (! (smoothed >= 0.0f && smoothed <= (float) length))
        {
            if (! std::isfinite (smoothed))
            {
                smoothed = std::isfinite (request) ? request : 0.0f;
                slewFilter.setState (smoothed);
            }

            smoothed = juce::jlimit (0.0f, (float) length, smoothed);
        }

        return readAt (smoothed);
    }

    /** The delay every further readSample (delaySamples) reads at when the smoother has come to rest
        there, so that a block can skip its steps; NaN while it still moves. */
    float settledDelay (float delaySamples) const noexcept
    {
        const float d = slewFilter.settledLowPassOutput (delaySamples);
        return d >= 0.0f && d <= (float) length ? d : std::numeric_limits<float>::quiet_NaN();
    }

    /** The sample at a delay of 0 ... length samples, interpolated linearly. */
    float readAt (float delay) const noexcept
    {
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;

        float newer, older;
        delayedPair (whole, newer, older);
        return newer + (older - newer) * fraction;
    }

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        const float settled = settledDelay (delaySamples);

        if (settled == settled && ! isLoopingWithin())
            readRunAt (writeStart, settled, out, n);
        else
            readEach (*this, writeStart, delaySamples, out, n);
    }

    /** The shortest delay the next reads at delaySamples may take (the smoother never overshoots),
        for a run of reads made before the run's writes. */
    float shortestDelay (float delaySamples) const noexcept { return juce::jmin (slewFilter.getState(), delaySamples); }

    float longestDelay (float delaySamples) const noexcept { return juce::jmax (slewFilter.getState(), delaySamples); }
    /** Cutoff of the delay-time smoothing, limited to 0.1 Hz ... half the sample rate. */
    void setSlewFrequency (float hz) override;

private:
    static constexpr float minimumSlewHz = 0.1f;

    /** n reads at a delay the smoother has settled at (settledDelay), for the samples written from
        writeStart on. */
    void readRunAt (int writeStart, float delay, float* out, int n) const noexcept
    {
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;
        // Each sample's older neighbour is the previous sample's newer one.
        const float* data = buffer->getReadPointer (0);
        const int start = wrap (whole + writeStart);
        float olderSample = data[older (start)];

        forEachStretch (start, n,
                        [&] (int i, int p, int count)
                        {
                            for (int j = 0; j < count; ++j)
                            {
                                const float newerSample = data[p - j];
                                out[i + j] = newerSample + (olderSample - newerSample) * fraction;
                                olderSample = newerSample;
                            }
                        });
    }

    OnePoleTPTFilter slewFilter;
};

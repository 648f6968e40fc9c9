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
        // The latency comes and goes in its own short glide, whatever the slew: through the
        // smoother a slow slew would leave the echo late for seconds.
        const float latency = latencyGlide.getNextValue();

        // A non-finite request would poison the smoother for good: hold the current delay instead.
        const float request =
            std::isfinite (delaySamples) ? delaySamples + latencyGlide.getTargetValue() : slewFilter.getState();
        float smoothed = slewFilter.processGlideSample (request); // the smoother is always a low-pass

        // One test for the usual case, a delay within the memory (which NaN and infinities fail too).
        float position = smoothed - latency;
        if (! (position >= 0.0f && position <= (float) length))
        {
            if (! std::isfinite (smoothed))
            {
                smoothed = std::isfinite (request) ? request : 0.0f;
                slewFilter.setState (smoothed);
                position = smoothed - latency;
            }

            position = juce::jlimit (0.0f, (float) length, position);
        }

        return readAt (position);
    }

    void setLatencyCompensation (float samples) override;

    /** delaySamples once the smoother has arrived there and every further readSample (delaySamples)
        reads at it, so that a block can skip its steps; NaN until then. */
    float settledDelay (float delaySamples) const noexcept
    {
        constexpr float moving = std::numeric_limits<float>::quiet_NaN();
        if (latencyGlide.isSmoothing())
            return moving;

        const float latency = latencyGlide.getTargetValue();
        const float d = slewFilter.settledGlideOutput (delaySamples + latency) - latency;
        return d >= 0.0f && d <= (float) length ? d : moving;
    }

    /** True when the smoother rests at this delay (settledDelay), so that reads need no step. */
    bool readsSteadilyAt (float delaySamples) const noexcept
    {
        const float settled = settledDelay (delaySamples);
        return settled == settled && ! isLoopingWithin();
    }

    /** readSample for the samples written from writeStart on while reads are steady
        (readsSteadilyAt), with the position in a register. Each sample's older neighbour is the
        previous sample's newer one (reads are at least one sample old), so one sample is loaded
        per read. */
    class SteadyReader
    {
    public:
        SteadyReader (DelayLineLinearFiltRead& line, int writeStart, float delaySamples) noexcept
            : data (line.buffer->getReadPointer (0)),
              length (line.length)
        {
            const float delay = line.settledDelay (delaySamples);
            const int whole = (int) delay;
            fraction = delay - (float) whole;
            position = line.wrap (whole + writeStart);
            olderSample = data[line.older (position)];
        }

        forcedinline float next() noexcept
        {
            const float newerSample = data[position];
            const float sample = newerSample + (olderSample - newerSample) * fraction;
            olderSample = newerSample;
            position = position > 0 ? position - 1 : length - 1;
            return sample;
        }

        void keep() noexcept {}

    private:
        const float* data;
        int length, position = 0;
        float fraction = 0.0f, olderSample = 0.0f;
    };

    /** The next n reads at delaySamples for the samples written from writeStart on, taken before
        any of them is written (delaySamples at least n + 2; a resting modulation line's at least 1
        when it has been written first). */
    void readRunFrom (int writeStart, float delaySamples, float* out, int n) noexcept
    {
        readRunWith (*this, writeStart, delaySamples, out, n);
    }

    /** The shortest delay the next reads at delaySamples may take, for a run of reads made before
        the run's writes: the smoothed delay runs from its state to the request and never overshoots,
        while the latency taken off it glides on its own between its value and its target. */
    float shortestDelay (float delaySamples) const noexcept
    {
        const float target = latencyGlide.getTargetValue();
        const float latency = juce::jmax (latencyGlide.getCurrentValue(), target);
        return juce::jmin (slewFilter.getState(), delaySamples + target) - latency;
    }

    float longestDelay (float delaySamples) const noexcept
    {
        const float target = latencyGlide.getTargetValue();
        const float latency = juce::jmin (latencyGlide.getCurrentValue(), target);
        return juce::jmax (slewFilter.getState(), delaySamples + target) - latency;
    }

    /** Cutoff of the delay-time smoothing, limited to 0.1 Hz ... half the sample rate. */
    void setSlewFrequency (float hz) override;

private:
    static constexpr float minimumSlewHz = 0.1f;

    /** The sample at a delay of 0 ... length samples, interpolated linearly. */
    float readAt (float delay) const noexcept
    {
        const int whole = (int) delay;
        const float fraction = delay - (float) whole;

        float newer, older;
        delayedPair (whole, newer, older);
        return newer + (older - newer) * fraction;
    }

    OnePoleTPTFilter slewFilter;
    // The latency taken off the smoothed delay; it glides over the fading models' fade time.
    juce::LinearSmoothedValue<float> latencyGlide;
};

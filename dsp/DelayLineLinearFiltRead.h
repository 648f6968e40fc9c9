#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/OnePoleTPTFilter.h"

/** "Tape": the delay time is smoothed by a one-pole low-pass (cutoff = the slew frequency) and read
    with linear interpolation, so a change of the delay glides and bends the pitch. */
class DelayLineLinearFiltRead : public AbstractDelayLine
{
public:
    DelayLineLinearFiltRead (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    float readSample (float delaySamples) override;
    /** Cutoff of the delay-time smoothing, limited to 0.1 Hz ... half the sample rate. */
    void setSlewFrequency (float hz) override;

private:
    static constexpr float minimumSlewHz = 0.1f;

    OnePoleTPTFilter slewFilter;
};

#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/DelayChangeFade.h"

/** "Old Digital": reads whole samples; a change of the delay is answered by a linear crossfade of
    1/30 s from the old tap to the new one. A change during a fade waits until the fade has ended. */
class DelayLineZeroFade : public AbstractDelayLine
{
public:
    DelayLineZeroFade (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    float readSample (float delaySamples) override;

private:
    DelayChangeFade fade;
    // The whole-sample taps of the fade's old and new delay, derived when those are set.
    int oldWhole = 0;
    int newWhole = 0;
};

/*
 * Sizes the model crossfade to 10 ms, at least one sample (441 at 44.1 kHz), and starts it with
 * the new model prepared at the requested delay before it takes the old one's loop.
 */
#include "dsp/DelayModelCrossfade.h"

#include <cmath>

void DelayModelCrossfade::prepare (double sampleRate) noexcept
{
    length = juce::jmax (1, (int) std::lround (fadeSeconds * sampleRate));
    remaining = 0;
}

void DelayModelCrossfade::start (AbstractDelayLine& from, AbstractDelayLine& to, float delaySamples) noexcept
{
    oldLine = &from;
    newLine = &to;
    to.prepareToPlay (to.getSampleRate(), delaySamples);
    to.continueLoopFrom (from);
    remaining = length;
}

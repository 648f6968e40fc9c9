#include "dsp/DelayLineThiran1AllpassFade.h"

#include "dsp/DenormalFlush.h"

DelayLineThiran1AllpassFade::DelayLineThiran1AllpassFade (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Modern";
}

void DelayLineThiran1AllpassFade::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    fade.reset (sampleRate, (double) (1.0f / fadesPerSecond));
    oldDelay = newDelay = delaySamples;
}

void DelayLineThiran1AllpassFade::reset()
{
    AbstractDelayLine::reset();
    allpassState[0] = allpassState[1] = 0.0f;
}

void DelayLineThiran1AllpassFade::flushDenormals()
{
    flushState (allpassState[0]);
    flushState (allpassState[1]);
}

float DelayLineThiran1AllpassFade::readTap (float delay, float& state) noexcept
{
    int whole = wholeSamples (delay);
    float fraction = delay - (float) whole;

    if (! (fraction >= 0.0f)) // also NaN
        fraction = 0.0f;
    else if (fraction > 1.0f)
        fraction = 1.0f;

    if (fraction < minimumFraction && whole > 1)
    {
        --whole;
        fraction += 1.0f;
    }

    const float k = (1.0f - fraction) / (1.0f + fraction);

    // y[t] = k x[t] + x[t-1] - k y[t-1] on the samples at delay `whole`.
    const float y = k * (delayedSample (whole) - state) + delayedSample (whole + 1);
    state = y;
    return y;
}

float DelayLineThiran1AllpassFade::readSample (float delaySamples)
{
    // Written as two comparisons so that a NaN delay starts no fade.
    if (! fade.isSmoothing() && (delaySamples < newDelay || delaySamples > newDelay))
    {
        fade.setTargetValue (0.0f);
        fade.reset (sampleRate, (double) (1.0f / fadesPerSecond));
        fade.setTargetValue (1.0f);
        oldDelay = newDelay;
        newDelay = delaySamples;
        allpassState[0] = allpassState[1]; // the outgoing tap keeps its allpass memory
    }

    if (! fade.isSmoothing())
        return readTap (newDelay, allpassState[1]);

    const float g = fade.getNextValue();
    const float oldTap = readTap (oldDelay, allpassState[0]);
    const float newTap = readTap (newDelay, allpassState[1]);
    return (1.0f - g) * oldTap + g * newTap;
}

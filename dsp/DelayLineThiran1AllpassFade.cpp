#include "dsp/DelayLineThiran1AllpassFade.h"

#include "dsp/DenormalFlush.h"
#include "dsp/Limit.h"

DelayLineThiran1AllpassFade::DelayLineThiran1AllpassFade (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Modern";
}

void DelayLineThiran1AllpassFade::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    fade.prepare (sampleRate, delaySamples);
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

DelayLineThiran1AllpassFade::Tap DelayLineThiran1AllpassFade::tapFor (float delay) const noexcept
{
    // Beyond the memory the oldest sample is read, as in the other models: the pair read at
    // `whole` and `whole + 1` must never wrap round to the newest sample.
    const float limited = limitOrLow (delay, 0.0f, (float) length);
    int whole = wholeSamples (limited);
    float fraction = limited - (float) whole;

    if (fraction < minimumFraction && whole > 1)
    {
        --whole;
        fraction += 1.0f;
    }

    return { delay, whole, (1.0f - fraction) / (1.0f + fraction) };
}

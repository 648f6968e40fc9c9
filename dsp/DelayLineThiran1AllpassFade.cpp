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

inline float DelayLineThiran1AllpassFade::readTap (float delay, Tap& tap, float& state) noexcept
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

float DelayLineThiran1AllpassFade::readSample (float delaySamples)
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

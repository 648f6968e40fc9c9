#include "dsp/DelayLineLinearFiltRead.h"

#include "dsp/Limit.h"

#include <cmath>

DelayLineLinearFiltRead::DelayLineLinearFiltRead (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Tape";
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    slewFilter.setCutoff (juce::jmin ((float) sampleRate * 0.5f, 100.0f));
}

void DelayLineLinearFiltRead::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    slewFilter.prepareToPlay (newSampleRate);
    slewFilter.setState (delaySamples); // the first read is exactly at the prepared delay
}

float DelayLineLinearFiltRead::readSample (float delaySamples)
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
    const int whole = (int) smoothed;
    const float fraction = smoothed - (float) whole;

    float newer, older;
    delayedPair (whole, newer, older);
    return newer + (older - newer) * fraction;
}

void DelayLineLinearFiltRead::setSlewFrequency (float hz)
{
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    slewFilter.setCutoff (limitOrLow (hz, minimumSlewHz, (float) sampleRate * 0.5f));
}

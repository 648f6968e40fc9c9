/*
 * Sets up the tape model's two smoothers: the slew low-pass that glides the requested delay and
 * the latency glide that readSample takes off the smoothed delay; prepareToPlay must run before
 * reads so that both start at rest.
 */
#include "dsp/DelayLineLinearFiltRead.h"

#include "dsp/DelayChangeFade.h"
#include "dsp/Limit.h"

DelayLineLinearFiltRead::DelayLineLinearFiltRead (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : AbstractDelayLine (buffer_, writeIndex_)
{
    name = "Tape";
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    // The cutoff starts at 100 Hz, or at half the sample rate when that is lower.
    slewFilter.setCutoff (juce::jmin ((float) sampleRate * 0.5f, 100.0f));
}

void DelayLineLinearFiltRead::prepareToPlay (double newSampleRate, float delaySamples)
{
    sampleRate = newSampleRate;
    slewFilter.prepareToPlay (newSampleRate);
    if (newSampleRate > 0.0)
        latencyGlide.reset (newSampleRate, DelayChangeFade::fadeSeconds());
    // The first read is exactly at the prepared delay.
    latencyGlide.setCurrentAndTargetValue (latencyGlide.getTargetValue());
    // The smoother's state includes the latency target because readSample feeds it the delay plus
    // that target.
    slewFilter.setState (delaySamples + latencyGlide.getTargetValue());
}

void DelayLineLinearFiltRead::setLatencyCompensation (float samples)
{
    latencyGlide.setTargetValue (samples);
}

void DelayLineLinearFiltRead::setSlewFrequency (float hz)
{
    slewFilter.setType (OnePoleTPTFilter::lowPass);
    slewFilter.setCutoff (limitOrLow (hz, minimumSlewHz, (float) sampleRate * 0.5f));
}

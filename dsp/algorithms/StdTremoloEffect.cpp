/*
 * Swings the gain around 1 with a sine oscillator per channel whose amplitude is 0.8 times the
 * normalised amount. Each oscillator sample passes through a 50 Hz one-pole low-pass before it is
 * added to 1, so sudden steps in the swing are rounded.
 */
#include "dsp/algorithms/StdTremoloEffect.h"

namespace
{
// At 100 % the gain swings between 0.2 and 1.8.
constexpr float maxDepth = 0.8f;
// Well above the 10 Hz top rate, so the swing itself passes almost unchanged.
constexpr float smootherCutoff = 50.0f;
} // namespace

StdTremoloEffect::StdTremoloEffect()
{
    name = "Tremolo";

    amount = new juce::CustomAudioParameterFloat ("AMT", "Amount", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (amount);
    rate = new juce::CustomAudioParameterDoubleLog ("RATE", "Rate", 0.1, 10.0, 1.0, 1.0, flagUpdate(), "Hz");
    addParameter (rate);
}

void StdTremoloEffect::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    lfoLeft.prepareToPlay (sampleRate, 0.0);
    lfoRight.prepareToPlay (sampleRate, 0.0);

    for (auto* smoother : { &smootherLeft, &smootherRight })
    {
        smoother->setType (OnePoleTPTFilter::lowPass);
        smoother->prepareToPlay (sampleRate);
        smoother->setCutoff (smootherCutoff);
    }
}

void StdTremoloEffect::updateParameters (const float*)
{
    const auto f = (float) rate->value.load();
    // Amount 50 % gives amplitude 0.4, a gain swinging between 0.6 and 1.4.
    const float a = maxDepth * amount->getValue();

    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->setFrequency (f);
        lfo->setAmplitude (a);
    }
}

void StdTremoloEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    const float oL = lfoLeft.getNextSample();
    const float oR = lfoRight.getNextSample();
    left *= 1.0f + smootherLeft.processLowPassSample (oL);
    right *= 1.0f + smootherRight.processLowPassSample (oR);
}

void StdTremoloEffect::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void StdTremoloEffect::processMonoSample (float& sample)
{
    updateIfNeeded();
    // Mono uses only the left oscillator and smoother.
    sample *= 1.0f + smootherLeft.processLowPassSample (lfoLeft.getNextSample());
}

void StdTremoloEffect::processEndOfBlock()
{
    // The smoother states are flushed once per block, not per sample.
    smootherLeft.flushDenormals();
    smootherRight.flushDenormals();
}

/*
 * Sweeps six all-pass stages per channel with a triangle oscillator, adds the previous chain
 * output back as feedback, and mixes dry and wet. Each sample reads the oscillator first. Every
 * eighth sample it turns the oscillator value o into stage coefficients as 10^o times each base
 * frequency. The feedback, dry and wet gains are smoothed toward targets set by updateParameters,
 * so setting changes ramp instead of jumping.
 */
#include "dsp/algorithms/StdPhaserEffect.h"

#include "dsp/DenormalFlush.h"
#include "dsp/FastMath.h"
#include "dsp/algorithms/CutoffLimit.h"

#include <cmath>

namespace
{
// All-pass stages pass every frequency at unit gain, so a fed-back share of 0.8 keeps the loop
// gain below 1.
constexpr float maxFeedback = 0.8f;
// At 48 kHz the mix ramps over 2400 samples and the feedback over 300.
constexpr double mixRampSeconds = 0.05;
constexpr double feedbackRampSeconds = 0.00625;
} // namespace

StdPhaserEffect::StdPhaserEffect()
{
    name = "Phaser";

    amount = new juce::CustomAudioParameterFloat ("AMT", "Amount", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (amount);
    rate = new juce::CustomAudioParameterDoubleLog ("RATE", "Rate", 0.05, 20.0, 1.0, 1.0, flagUpdate(), "Hz");
    addParameter (rate);
    feedback = new juce::CustomAudioParameterFloat ("FEED", "Feedback", 0.0f, 100.0f, 50.0f, 0.0f, flagUpdate(), "%");
    addParameter (feedback);
    mix = new juce::CustomAudioParameterFloat ("MIX", "Dry/Wet", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (mix);
}

void StdPhaserEffect::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    lfoLeft.prepareToPlay (sampleRate, 0.0);
    lfoRight.prepareToPlay (sampleRate, 0.0);
    // Starting at the interval makes the first sample after preparing compute coefficients at
    // once.
    stageUpdateCounter = stageUpdateInterval;
    feedbackStateLeft = feedbackStateRight = 0.0f;

    for (int i = 0; i < numStages; ++i)
        stagesLeft[i].s = stagesRight[i].s = 0.0f;

    // Without a positive rate, processChain returns 0 and only the dry signal remains.
    prepared = sampleRate > 0.0;

    // Resetting keeps the targets: the first update fades the phaser in from silence.
    dryGain.reset (sampleRate, mixRampSeconds);
    wetGain.reset (sampleRate, mixRampSeconds);
    feedbackGain.reset (sampleRate, feedbackRampSeconds);
}

void StdPhaserEffect::updateParameters (const float*)
{
    // Normalised feedback 0..1 becomes a fed-back share of 0..0.8.
    feedbackGain.setTargetValue (maxFeedback * feedback->getValue());

    // Equal-power is not used: at 50 % the dry and wet gains are both 0.5.
    const float wet = mix->getValue();
    dryGain.setTargetValue (1.0f - wet);
    wetGain.setTargetValue (wet);

    // The rate is read in Hz from the stored value, while the amount is normalised and sets the
    // oscillator's amplitude.
    const auto f = (float) rate->value.load();
    const float a = amount->getValue();

    for (auto* lfo : { &lfoLeft, &lfoRight })
    {
        lfo->setFrequency (f);
        lfo->setAmplitude (a);
    }
}

void StdPhaserEffect::setStageFrequencies (AllPassStage* stages, float o) noexcept
{
    // The sweep is 10^o: o = 0.5 gives about 3.16, moving the 160 Hz stage to about 506 Hz.
    const float sweep = fastMath::pow10 (o);
    const double sampleRate = getSampleRate();
    const auto rateFloat = (float) sampleRate;

    for (int i = 0; i < numStages; ++i)
    {
        const float hz = limitCutoff (sweep * phaserStageFrequencies[i], sampleRate);
        // Pre-warped g = tan(pi hz / rate): a stage at a quarter of the rate gives g = 1 and G =
        // 0.5.
        const float g = fastMath::tan (hz * piFloat / rateFloat);
        stages[i].G = g / (g + 1.0f);
    }
}

float StdPhaserEffect::processChain (AllPassStage* stages, float x) noexcept
{
    if (! prepared)
        return 0.0f;

    for (int i = 0; i < numStages; ++i)
        x = stages[i].process (x);

    return x;
}

void StdPhaserEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    const float oL = lfoLeft.getNextSample();
    const float oR = lfoRight.getNextSample();

    if (stageUpdateCounter >= stageUpdateInterval)
    {
        stageUpdateCounter = 0;
        setStageFrequencies (stagesLeft, oL);

        // Both oscillators run in step: the right channel mostly takes the left's coefficients.
        if (oR == oL)
            for (int i = 0; i < numStages; ++i)
                stagesRight[i].G = stagesLeft[i].G;
        else
            setStageFrequencies (stagesRight, oR);
    }

    ++stageUpdateCounter;

    // Feedback uses the previous sample's chain output, a one-sample delay, so the loop needs no
    // instantaneous solve.
    const float g = feedbackGain.getNextValue();
    const float yL = processChain (stagesLeft, left + g * feedbackStateLeft);
    const float yR = processChain (stagesRight, right + g * feedbackStateRight);
    feedbackStateLeft = yL;
    feedbackStateRight = yR;

    const float d = dryGain.getNextValue();
    const float w = wetGain.getNextValue();
    left = d * left + w * yL;
    right = d * right + w * yR;
}

void StdPhaserEffect::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void StdPhaserEffect::processMonoSample (float& sample)
{
    updateIfNeeded();

    // Mono runs only the left oscillator and stages; the right ones stay untouched.
    const float o = lfoLeft.getNextSample();

    if (stageUpdateCounter >= stageUpdateInterval)
    {
        stageUpdateCounter = 0;
        setStageFrequencies (stagesLeft, o);
    }

    ++stageUpdateCounter;

    const float g = feedbackGain.getNextValue();
    const float y = processChain (stagesLeft, sample + g * feedbackStateLeft);
    feedbackStateLeft = y;

    const float d = dryGain.getNextValue();
    const float w = wetGain.getNextValue();
    sample = d * sample + w * y;
}

void StdPhaserEffect::processEndOfBlock()
{
    for (int i = 0; i < numStages; ++i)
    {
        flushState (stagesLeft[i].s);
        flushState (stagesRight[i].s);
    }

    flushState (feedbackStateLeft);
    flushState (feedbackStateRight);
}

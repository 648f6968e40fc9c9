#include "dsp/algorithms/TubeDriveEffect.h"

#include "dsp/DenormalFlush.h"
#include "dsp/algorithms/SaturateRational.h"
#include "dsp/algorithms/SaturationTone.h"

#include <cmath>

namespace
{
/** Below this stage input the correction polynomial is left out (the correction is then 0). */
constexpr float polynomialThreshold = -0.25109684f;

/** A correction this large comes only from a stage input of several thousand (signals stay below
    0.001 up to +40 dB over full scale). */
constexpr float polynomialTermLimit = 1.0e6f;

/** Correction of the stage input above the threshold. */
inline float correctionPolynomial (float o) noexcept
{
    const float o3 = o * o * o;
    return (8.42395e-6f - 9.449697e-12f * o3) * o3 + 0.02942225f * o - 0.22971919f - 0.0006697137f * o * o;
}
} // namespace

TubeDriveEffect::TubeDriveEffect()
{
    name = "Tube";

    driveParameter = new juce::CustomAudioParameterFloat ("DRV", "Drive", 0.0f, 20.0f, 0.0f, 0.0f, flagUpdate(), "dB");
    toneParameter = new juce::CustomAudioParameterFloat ("TONE", "Tone", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (driveParameter);
    addParameter (toneParameter);
}

void TubeDriveEffect::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    for (auto& filter : toneFilters)
        filter.prepareToPlay (sampleRate);

    resetStages();
    inputGain.reset (sampleRate, rampSeconds);
    outputGain.reset (sampleRate, rampSeconds);
}

void TubeDriveEffect::rateChanged (double rate) noexcept
{
    for (auto& filter : toneFilters)
        filter.setSampleRate (rate);

    inputGain.reset (rate, rampSeconds);
    outputGain.reset (rate, rampSeconds);
}

void TubeDriveEffect::resetStages() noexcept
{
    for (auto& stage : stages)
        stage = restValues;
}

void TubeDriveEffect::updateParameters (const float*)
{
    const double rate = getSampleRate();
    tone.setTone (toneFilters, toneParameter->getValue(), rate);

    const float drive = driveParameter->value.load();
    inputGain.setTargetValue (drive > -100.0f ? std::pow (10.0f, drive * 0.05f) : 0.0f);
    outputGain.setTargetValue (0.005f * juce::jmax (std::pow (10.0f, (12.0f - drive) * 0.05f), 1.0f));

    period = 1.0f / (float) rate;
    integratorStep = period * integratorGain;

    const float g = std::tan (period * (piFloat * limitCutoff (dcBlockerHz, rate)));
    dcB0 = 1.0f / (g + 1.0f);
    dcA = (g - 1.0f) * dcB0;
    dcB1 = -dcB0;
}

float TubeDriveEffect::processStage (Stage& stage, float x, float inputGainNow, float outputGainNow) const noexcept
{
    // Midpoint step of dv/dt = integratorGain (m - leak v) over one period.
    const float m = stage.feedbackTerm + stage.polynomialTerm;
    const float v = stage.nodeValue;
    const float u = v + (m - leak * v) * integratorStep * 0.5f;
    const float vNext = v + (m - leak * u) * integratorStep;

    const float o = x * inputGainNow - vNext;
    float w = 200.0f - curveScale * saturateRational (0.5f * o + 0.75f);

    if (o > 0.0f)
        w *= 1.0f - 0.006f * o;

    // Limited to [0, currentLimit]; a NaN fails both tests and becomes 0.
    const float b = w > currentLimit ? currentLimit : (w > 0.0f ? w : 0.0f);

    stage.feedbackTerm = (currentLimit - b) * feedbackScale;
    stage.nodeValue = vNext;
    stage.polynomialTerm = o > polynomialThreshold ? (o - correctionPolynomial (o)) * polynomialScale : 0.0f;

    const float current = b - restCurrent;
    const float y = current * dcB0 + stage.dcState;
    stage.dcState = current * dcB1 - y * dcA;

    // An input far beyond any signal (some 70 dB over full scale, or infinite) throws the
    // correction so far that the node would take seconds to come back, or past the float range,
    // where the state stays NaN for good: the stage starts again from rest instead.
    if (! (stage.polynomialTerm < polynomialTermLimit))
        stage = restValues;

    return y * outputGainNow;
}

void TubeDriveEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    const float gi = inputGain.getNextValue();
    const float go = outputGain.getNextValue();
    const float stageLeft = processStage (stages[0], left, gi, go);
    const float stageRight = processStage (stages[1], right, gi, go);

    tone.processStereo (toneFilters, stageLeft, stageRight, left, right);
}

void TubeDriveEffect::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void TubeDriveEffect::processMonoSample (float& sample)
{
    updateIfNeeded();

    const float gi = inputGain.getNextValue();
    const float go = outputGain.getNextValue();
    const float stage = processStage (stages[0], sample, gi, go);

    sample = tone.processMono (toneFilters, stage);
}

void TubeDriveEffect::processEndOfBlock()
{
    // The stage states rest far from zero; only the tone filters decay.
    for (auto& filter : toneFilters)
        filter.flushDenormals();
}

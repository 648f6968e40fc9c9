/*
 * Runs a resonant low-pass per channel: three trapezoidal one-pole sections with a rational
 * saturator inside a feedback loop that is solved within each sample. updateParameters aims a ramp
 * at the cutoff's normalised value and stores the modulation. setCoefficients turns the ramp
 * position plus modulation, and the resonance, into the section, feedback and loop gains, once per
 * update and then once per sample while the ramp moves. Both channels share these gains but keep
 * separate states.
 */
#include "dsp/algorithms/MonotronFilter.h"

#include "dsp/DenormalFlush.h"
#include "dsp/algorithms/CutoffLimit.h"
#include "dsp/algorithms/SaturateRational.h"

#include <cmath>

namespace
{
// The section poles sit at phi^2 and 1 / phi^2 times the cutoff (phi the golden ratio): their
// product is 1 and their sum 3, the denominator s^2 + 3s + 1 without resonance.
constexpr double halfPhiSquared = 1.3090169943749475;            // phi^2 / 2
constexpr double quarterInversePhiSquared = 0.19098300562505255; // (3 - sqrt 5) / 4
constexpr double inversePhiSquared = 0.3819660112501051;         // (3 - sqrt 5) / 2
constexpr double twoPi = 6.283185307179586;

// Weights of the saturated and the linear copy of the loop signal in processChannel.
constexpr float saturatedShare = 0.9f;
constexpr float linearShare = 0.14999999f;
} // namespace

MonotronFilter::MonotronFilter()
{
    name = "Japanese";

    cutoff = new juce::CustomAudioParameterDoubleLog ("CUT", "Frequency", 20.0, 20000.0, 1000.0, 20000.0, flagUpdate(),
                                                      "Hz");
    addParameter (cutoff);

    resonance = new juce::CustomAudioParameterFloat ("RES", "Resonance", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (resonance);
}

void MonotronFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // Clears all six section states so no earlier signal rings into the new stream; the cutoff
    // ramp keeps its position.
    for (auto& channel : states)
        for (auto& s : channel)
            s = 0.0f;
}

void MonotronFilter::updateParameters (const float* delivered)
{
    float m = 0.0f;

    // Only a delivery carries modulation and clears the pending flag; without one the modulation
    // is 0.
    if (delivered != nullptr)
    {
        needsUpdate.store (false);
        m = *delivered;
    }

    const double rate = getSampleRate();

    if (! (rate > 0.0)) // not prepared yet: the filter stays silent
        return;

    modulation = m;

    cutoffRamp.follow (*cutoff, settingRampSamples (rate));

    smoothing = cutoffRamp.isMoving();
    setCoefficients();
}

void MonotronFilter::stepSmoothing() noexcept
{
    cutoffRamp.advance();
    smoothing = cutoffRamp.isMoving();
    setCoefficients();
}

void MonotronFilter::setCoefficients() noexcept
{
    const double rate = getSampleRate();
    const float r = resonance->getValue();
    // Normalised resonance r to k: r 0 gives 0, 0.5 gives 1, 0.75 gives 2 and 1 gives 3, so the
    // upper half spans twice the k of the lower.
    const float k = r >= 0.5f ? 1.0f + 4.0f * (r - 0.5f) : 2.0f * r;
    resonanceGain = k;

    const double fc = limitCutoff (cutoff->convertFrom0to1 (cutoffRamp.getCurrent() + modulation), rate);
    const double T = 1.0 / rate;
    // Pre-warped g = tan(pi fc / rate); with w = 2g / T the products below reduce to a1 = g phi^2
    // and a2 = g / phi^2.
    const double g = std::tan (fc * twoPi * T * 0.5);
    const double w = g * 2.0 / T;
    const double a1 = w * halfPhiSquared * T;
    const double a2 = w * quarterInversePhiSquared * T;
    // A section's trapezoidal gain is a / (1 + a): sections 1 and 3 take the lower pole, section 2
    // the higher.
    const double A1 = a1 / (1.0 + a1);
    const double A2 = a2 / (1.0 + a2);
    const double kc = inversePhiSquared * (double) k;

    stageGain1 = (float) A2;
    stageGain2 = (float) A1;
    stageGain3 = (float) A2;
    feedbackGain2 = (float) (kc * (1.0 - A2) / (1.0 + a1));
    feedbackGain3 = (float) (-inversePhiSquared / (1.0 + a2));
    // Divides out the part of the feedback that depends on this sample's own input, so the loop
    // needs no delay.
    loopGain = (float) (1.0 / (1.0 - kc * A1 + kc * A1 * A2));
}

float MonotronFilter::processChannel (float x, float (&s)[3]) noexcept
{
    // Trapezoidal one-pole: adding half-step t to the state gives the low-pass, and adding it
    // again gives the next state.
    const float t1 = (x - s[0]) * stageGain1;
    const float lp1 = s[0] + t1;
    s[0] = lp1 + t1;

    const float u = (feedbackGain2 * s[1] + lp1 + feedbackGain3 * s[2]) * loopGain;
    const float y = saturatedShare * saturateRational (drive * u) + linearShare * u;

    const float t2 = (y - s[1]) * stageGain2;
    const float lp2 = s[1] + t2;
    s[1] = lp2 + t2;

    const float t3 = (resonanceGain * lp2 - s[2]) * stageGain3;
    s[2] += 2.0f * t3;

    return lp2;
}

void MonotronFilter::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    // Coefficients step once per stereo pair, before either channel, so both use the same gains.
    if (smoothing)
        stepSmoothing();

    left = processChannel (left, states[leftChannel]);
    right = processChannel (right, states[rightChannel]);
}

void MonotronFilter::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void MonotronFilter::processMonoSample (float& sample)
{
    updateIfNeeded();

    if (smoothing)
        stepSmoothing();

    sample = processChannel (sample, states[leftChannel]);
}

void MonotronFilter::processEndOfBlock()
{
    for (auto& channel : states)
        for (auto& s : channel)
            flushState (s);
}

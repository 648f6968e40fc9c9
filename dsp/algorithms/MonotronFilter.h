#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/algorithms/SettingRamp.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "Japanese": a resonant nonlinear low-pass. Two trapezoidal one-pole sections with a rational
    saturator between them, and a third one-pole section that high-passes the output into the
    feedback loop; the loop is solved instantaneously within each sample. For small signals it is
    the bilinear image of 1 / (s^2 + (3 - k) s + 1), k rising from 0 to 3 with the resonance. */
class MonotronFilter : public AbstractEffect
{
public:
    MonotronFilter();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    enum Channel
    {
        leftChannel = 0,
        rightChannel,
        numChannels
    };

    float processChannel (float x, float (&s)[3]) noexcept;
    /** The coefficients from the resonance and from where the cutoff ramp stands, with the last
        modulation. */
    void setCoefficients() noexcept;
    /** One sample of the cutoff ramp. Out of line, so that the per-sample
        path at rest stays as small as it was. */
    [[gnu::noinline]] void stepSmoothing() noexcept;

    juce::CustomAudioParameterDoubleLog* cutoff = nullptr;
    juce::CustomAudioParameterFloat* resonance = nullptr;

    const float drive = 1.29999995f;
    float loopGain = 0.0f;
    float resonanceGain = 0.0f;
    float stageGain1 = 0.0f, stageGain2 = 0.0f, stageGain3 = 0.0f;
    float feedbackGain2 = 0.0f, feedbackGain3 = 0.0f;
    float states[numChannels][3] = {};

    // Cutoff moves glide on the parameter's normalised (logarithmic) scale.
    SettingRamp cutoffRamp;
    float modulation = 0.0f; // the filter slot's last delivery
    bool smoothing = false;  // the ramp runs
};

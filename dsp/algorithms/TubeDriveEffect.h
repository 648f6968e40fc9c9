#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/algorithms/SaturationTone.h"
#include "parameters/CustomAudioParameterFloat.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** "Tube": a single triode-like stage. The input drives a saturating current curve whose bias is
    set by a slow integrator fed back from the stage itself; the result is DC-blocked at 30 Hz,
    scaled down by an output gain that falls with the drive, and filtered by the tone control.
    The stage inverts the polarity. */
class TubeDriveEffect : public AbstractEffect
{
public:
    TubeDriveEffect();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    void rateChanged (double rate) noexcept override;

    /** The stage's recursive state of one channel. */
    struct Stage
    {
        float nodeValue;      // v
        float feedbackTerm;   // p
        float polynomialTerm; // q
        float dcState;        // z
    };

    float processStage (Stage& stage, float x, float inputGainNow, float outputGainNow) const noexcept;
    void resetStages() noexcept;

    static constexpr float leak = 0.001f;
    static constexpr float integratorGain = 100000.0f;
    static constexpr float currentLimit = 300.0f;
    static constexpr float feedbackScale = 1.0e-5f;
    static constexpr float polynomialScale = 5.0e-6f;
    static constexpr float curveScale = 100.0f;
    static constexpr float dcBlockerHz = 30.0f;
    static constexpr float rampSeconds = 0.05f;
    // The stage's own resting point for a silent input; the DC blocker rests at 0 there, as it
    // sees only the current's departure from its value at rest.
    static constexpr Stage restValues { 1.1655266f, 0.001165505f, 0.0f, 0.0f };
    // The current at rest. Blocking the whole current instead leaves the rounding errors of its 183,
    // divided by the blocker's pole distance, which shrinks with the rate, as an offset that never
    // decays (3e-4 at 192 kHz).
    static constexpr float restCurrent = currentLimit - restValues.feedbackTerm / feedbackScale;

    juce::CustomAudioParameterFloat* driveParameter;
    juce::CustomAudioParameterFloat* toneParameter;

    juce::LinearSmoothedValue<float> inputGain, outputGain;
    float period = 1.0f / 44100.0f;
    float integratorStep = period * integratorGain; // for the midpoint step
    float dcA = 0.0f, dcB0 = 0.0f, dcB1 = 0.0f;
    Stage stages[2] { restValues, restValues };
    OnePoleTPTFilter toneFilters[2];
    SaturationTone tone; // sets toneFilters, gliding and crossfading on a move
};

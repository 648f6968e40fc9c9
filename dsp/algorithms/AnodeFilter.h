#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/MultimodeTPTFilter.h"
#include "dsp/algorithms/SettingRamp.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "German/Canad.": a second-order analog low-pass whose coefficients follow from two resistances,
    one set by the cutoff and one by the resonance, taken to a biquad by the bilinear transform and
    run in a state-variable filter whose states saturate. */
class AnodeFilter : public AbstractEffect
{
public:
    AnodeFilter();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    void rateChanged (double rate) noexcept override;

    /** The biquad from the resonance and from where the cutoff ramp stands, with the last modulation. */
    void setCoefficients() noexcept;
    /** One sample of the cutoff ramp. Out of line, so that the per-sample
        path at rest stays as small as it was. */
    [[gnu::noinline]] void stepSmoothing() noexcept;

    juce::CustomAudioParameterDoubleLog* cutoff = nullptr;
    juce::CustomAudioParameterFloat* resonance = nullptr;

    MultimodeTPTFilter filters[2];

    // Cutoff moves glide on the parameter's normalised (logarithmic) scale.
    SettingRamp cutoffRamp;
    float modulation = 0.0f;                   // the filter slot's last delivery
    float logLowest = 0.0f, logHighest = 0.0f; // of the cutoff's range
    float resonanceSet = -1.0f;                // the resonance R2 belongs to
    float R2 = 0.0f;                           // the resonance resistance
    bool smoothing = false;                    // the ramp runs
};

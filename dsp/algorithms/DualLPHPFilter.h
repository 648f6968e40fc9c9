#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/StateVariableTPTFilter.h"
#include "dsp/algorithms/SettingRamp.h"
#include "dsp/algorithms/StructureFade.h"
#include "parameters/CustomAudioParameterChoice.h"
#include "parameters/CustomAudioParameterDoubleLog.h"

/** "Low/High Cut": a high-pass at the low cut followed by a low-pass at the high cut, both first
    order (6 dB/oct) or both second-order Butterworth (12 dB/oct). In the filter slot the modulation
    moves the high cut. */
class DualLPHPFilter : public AbstractEffect
{
public:
    DualLPHPFilter();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    void rateChanged (double rate) noexcept override;

    enum Slope
    {
        sixDbPerOctave = 0,
        twelveDbPerOctave = 1
    };

    float processChannel (int channel, float x) noexcept { return processSlope (slope, channel, x); }
    float processSlope (int chosenSlope, int channel, float x) noexcept;
    /** Sets the filters' cutoffs from where the ramps stand, with the last modulation. */
    void setCutoffs() noexcept;
    /** One sample of the cutoff ramps; returns the slope fade's share, or a negative value when
        no fade runs. */
    float stepSmoothing() noexcept;
    /** A sample while a cutoff glides or the slopes fade; right is null for a mono sample. Out of line, so that the
       per-sample path at rest stays as small as it was. */
    [[gnu::noinline]] void processMovingSample (float& left, float* right) noexcept;

    juce::CustomAudioParameterDoubleLog* lowCut = nullptr;
    juce::CustomAudioParameterDoubleLog* highCut = nullptr;
    juce::CustomAudioParameterChoice* attenuation = nullptr;

    StateVariableTPTFilter highPassSvf[2], lowPassSvf[2];
    OnePoleTPTFilter highPassOnePole[2], lowPassOnePole[2];
    int slope = twelveDbPerOctave;

    // Cutoff moves glide on the parameters' normalised (logarithmic) scale; a slope switch
    // crossfades from the pair it leaves (fadingSlope) to the pair it chooses.
    SettingRamp lowCutRamp, highCutRamp;
    StructureFade slopeFade;
    int fadingSlope = twelveDbPerOctave;
    float lowCutSet = -1.0f; // the cutoffs the filters were last given
    float highCutSet = -1.0f;
    float modulation = 0.0f; // the filter slot's last delivery
    bool updated = false;    // false until the first update, which takes every setting at once
    bool smoothing = false;  // a ramp or the fade runs
};

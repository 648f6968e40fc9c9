#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/StateVariableTPTFilter.h"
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

    float processChannel (int channel, float x) noexcept;

    juce::CustomAudioParameterDoubleLog* lowCut = nullptr;
    juce::CustomAudioParameterDoubleLog* highCut = nullptr;
    juce::CustomAudioParameterChoice* attenuation = nullptr;

    StateVariableTPTFilter highPassSvf[2], lowPassSvf[2];
    OnePoleTPTFilter highPassOnePole[2], lowPassOnePole[2];
    int slope = twelveDbPerOctave;
};

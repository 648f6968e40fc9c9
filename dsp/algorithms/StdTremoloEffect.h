#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/SimpleSineLFO.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "Tremolo": a gain swung around 1 by a sine oscillator, smoothed by a low-pass so that fast
    settings do not click. */
class StdTremoloEffect : public AbstractEffect
{
public:
    StdTremoloEffect();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    juce::CustomAudioParameterFloat* amount = nullptr;
    juce::CustomAudioParameterDoubleLog* rate = nullptr;

    OnePoleTPTFilter smootherLeft, smootherRight;
    SimpleSineLFO lfoLeft, lfoRight;
};

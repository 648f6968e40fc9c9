#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/SimpleTriangleLFO.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "Phaser": six first-order all-pass stages per channel, swept together by a triangle oscillator,
    with feedback around the chain and a dry/wet mix. */
class StdPhaserEffect : public AbstractEffect
{
public:
    StdPhaserEffect();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

    static constexpr int numStages = 6;

private:
    /** A first-order TPT all-pass: its coefficient G = g / (1 + g), g the pre-warped frequency. */
    struct AllPassStage
    {
        float G = 0.0f;
        float s = 0.0f;

        float process (float x) noexcept
        {
            float v;
            const float lowPass = OnePoleTPTFilter::lowPassStep (x, G, s, v, s);
            return lowPass - (x - lowPass);
        }
    };

    /** Sets the stages' frequencies from an oscillator output o: each base frequency times 10^o. */
    void setStageFrequencies (AllPassStage* stages, float o) noexcept;
    float processChain (AllPassStage* stages, float x) noexcept;

    // The stages' coefficients are refreshed every this many samples.
    static constexpr int stageUpdateInterval = 8;

    juce::CustomAudioParameterFloat* amount = nullptr;
    juce::CustomAudioParameterFloat* feedback = nullptr;
    juce::CustomAudioParameterFloat* mix = nullptr;
    juce::CustomAudioParameterDoubleLog* rate = nullptr;

    juce::LinearSmoothedValue<float> dryGain, wetGain, feedbackGain;
    AllPassStage stagesLeft[numStages], stagesRight[numStages];
    SimpleTriangleLFO lfoLeft, lfoRight;
    float feedbackStateLeft = 0.0f, feedbackStateRight = 0.0f;
    static constexpr float phaserStageFrequencies[numStages] = { 160.0f, 330.0f, 480.0f, 980.0f, 1600.0f, 2600.0f };
    int stageUpdateCounter = stageUpdateInterval;
    bool prepared = false; // silent until prepareToPlay
};

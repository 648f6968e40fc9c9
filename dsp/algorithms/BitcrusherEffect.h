#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/algorithms/SaturationTone.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "Bitcrusher": clamps, cuts the magnitude of a 16-bit word down to a coarser step (requantised
    only every few calls), shapes, holds the result for a number of calls (sample-rate reduction)
    and filters it through the tone control. */
class BitcrusherEffect : public AbstractEffect
{
public:
    BitcrusherEffect();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    void rateChanged (double rate) noexcept override;

    /** Requantises every bitsDropped + 1 calls; returns true when the held values are due. */
    bool quantiseDue() noexcept;
    /** Counts a call of the sample-rate reduction; returns true when the output is latched. */
    bool holdDue() noexcept;
    float requantise (float x) const noexcept;

    static constexpr float scale = 32767.0f;
    static constexpr float inverseScale = 1.0f / 32767.0f;
    static constexpr int maximumBitsDropped = 14;
    static constexpr int maximumHoldLength = 200;

    juce::CustomAudioParameterFloat* depthParameter;
    juce::CustomAudioParameterFloat* rateParameter;
    juce::CustomAudioParameterFloat* toneParameter;

    int quantiseCounter = 0;
    float heldLeft = 0.0f, heldRight = 0.0f;
    int bitsDropped = 0;
    int quantiseStep = 1; // 2^bitsDropped
    int holdCounter = 0;
    int holdLength = 1;
    float latchedLeft = 0.0f, latchedRight = 0.0f;
    OnePoleTPTFilter toneFilters[2];
    SaturationTone tone; // sets toneFilters, gliding and crossfading on a move
};

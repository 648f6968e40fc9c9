#pragma once

#include "dsp/Oversampling.h"

/** 2x oversampler of the filter and saturation stages. For now it repeats each sample and takes
    the first of each pair back, with no delay; the half-band FIR goes here. */
class OversamplingFIRPolyphase2V2 final : public Oversampling
{
public:
    OversamplingFIRPolyphase2V2 (int channel, juce::AudioBuffer<float>* oversampledBuffer);

    void processSamplesUp (const float* input, int n) override
    {
        float* twice = oversampledBuffer->getWritePointer (channel);

        for (int i = 0; i < n; ++i)
            twice[2 * i] = twice[2 * i + 1] = input[i];
    }

    void processSamplesDown (float* output, int n) override
    {
        const float* twice = oversampledBuffer->getReadPointer (channel);

        for (int i = 0; i < n; ++i)
            output[i] = twice[2 * i];
    }
};

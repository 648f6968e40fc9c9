#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A 2x up- and down-sampler for one channel of a shared twice-rate buffer: up turns n samples into
    2n samples of the buffer's channel from index 0, down turns them back. latency is the round
    trip's delay in base-rate samples. */
class Oversampling
{
public:
    Oversampling (int channel, juce::AudioBuffer<float>* oversampledBuffer);
    virtual ~Oversampling() = default;

    Oversampling (const Oversampling&) = delete;
    Oversampling& operator= (const Oversampling&) = delete;

    virtual void reset() {}
    virtual void processSamplesUp (const float* input, int n) = 0;
    virtual void processSamplesDown (float* output, int n) = 0;

    int factor = 2;
    int channel;
    juce::AudioBuffer<float>* oversampledBuffer;
    int latency = 0;
    juce::String name;
};

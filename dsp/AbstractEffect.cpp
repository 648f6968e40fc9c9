/*
 * Adapts the framework's block call to the per-sample interface: the buffer is split into left and
 * right, run through the stereo loop, and then the end-of-block cleanup runs.
 */
#include "dsp/AbstractEffect.h"

void AbstractEffect::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (sampleRate != getSampleRate())
        needsUpdate = true;

    setPlayConfigDetails (2, 2, sampleRate, maximumExpectedSamplesPerBlock);
}

void AbstractEffect::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (buffer.getNumChannels() == 0)
        return;

    float* left = buffer.getWritePointer (0);
    // With only one channel, both sides refer to the same samples.
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    processStereoBlock (left, right, buffer.getNumSamples());
    processEndOfBlock();
}

void AbstractEffect::processStereoBlock (float* left, float* right, int n)
{
    for (int i = 0; i < n; ++i)
        processStereoSample (left[i], right[i]);
}

void AbstractEffect::updateParameters (const float*)
{
}

/*
 * Keeps the channel and shared twice-rate buffer for subclasses to use.
 */
#include "dsp/Oversampling.h"

Oversampling::Oversampling (int channel_, juce::AudioBuffer<float>* oversampledBuffer_)
    : channel (channel_),
      oversampledBuffer (oversampledBuffer_)
{
}

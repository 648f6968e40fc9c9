#include "dsp/OversamplingFIRPolyphase2V2.h"

OversamplingFIRPolyphase2V2::OversamplingFIRPolyphase2V2 (int channel_, juce::AudioBuffer<float>* oversampledBuffer_)
    : Oversampling (channel_, oversampledBuffer_)
{
    name = "2 times FIR polyphase LR";
}

/*
 * Names the filter, clears its state and derives latency from the tap count.
 */
#include "dsp/OversamplingFIRPolyphase2V2.h"

OversamplingFIRPolyphase2V2::OversamplingFIRPolyphase2V2 (int channel_, juce::AudioBuffer<float>* oversampledBuffer_)
    : Oversampling (channel_, oversampledBuffer_)
{
    name = "2 times FIR polyphase LR";
    reset();
    // Integer division makes 25 / 2 = 12, the round trip's 24 twice-rate samples counted at the
    // base rate.
    latency = numTaps / 2;
}

void OversamplingFIRPolyphase2V2::reset()
{
    previousOddSum = 0.0f;
    std::fill (std::begin (upHistory), std::end (upHistory), 0.0f);
    std::fill (std::begin (evenHistory), std::end (evenHistory), 0.0f);
    std::fill (std::begin (oddHistory), std::end (oddHistory), 0.0f);
}

#include "dsp/OversamplingFIRPolyphase2V2.h"

OversamplingFIRPolyphase2V2::OversamplingFIRPolyphase2V2 (int channel_, juce::AudioBuffer<float>* oversampledBuffer_)
    : Oversampling (channel_, oversampledBuffer_)
{
    std::copy (halfbandCoefficients, halfbandCoefficients + numCoefficients, coefficients.get());
    name = "2 times FIR polyphase LR";
    reset();
    latency = numTaps / 2;
}

void OversamplingFIRPolyphase2V2::reset()
{
    previousOddSum = 0.0f;
    ringIndex = 0;
    ring.clear ((size_t) ringLength);
    upLine.clear ((size_t) branchLength);
    downLine.clear ((size_t) branchLength);
}

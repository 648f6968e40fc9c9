#pragma once

#include "dsp/Oversampling.h"

/** 2x oversampler with a linear-phase 25-tap half-band FIR in polyphase form. The half-band taps at
    even distances from the centre are 0, so each rate change needs only the centre tap (a plain
    delay of 6 base-rate samples) and one symmetric branch of 6 coefficients applied to pairs of
    samples. Each direction delays by 12 twice-rate samples: the round trip by latency = 12 base-rate
    samples, with a gain of 0.98981 at 0 Hz.

    Call processSamplesUp and processSamplesDown once per base-rate sample even while nothing runs
    at the twice rate (sending a copy of the signal and discarding the result), so that switching
    the twice-rate stages in continues from the recent signal instead of from silence. */
class OversamplingFIRPolyphase2V2 final : public Oversampling
{
public:
    static constexpr int numCoefficients = 6;
    /** Taps at distance 11, 9, 7, 5, 3, 1 from the centre of the half-band filter, on both sides. */
    static constexpr float halfbandCoefficients[numCoefficients] = { -0.015176692f, 0.028628666f, -0.03914652f,
                                                                     0.058592316f,  -0.10267985f, 0.31722212f };

    OversamplingFIRPolyphase2V2 (int channel, juce::AudioBuffer<float>* oversampledBuffer);

    void reset() override;

    /** n is limited to half the shared buffer's length; a non-positive n does nothing. */
    void processSamplesUp (const float* input, int n) override
    {
        n = juce::jmin (n, oversampledBuffer->getNumSamples() / factor);
        if (n <= 0)
            return;

        float* twice = oversampledBuffer->getWritePointer (channel);
        float* line = upLine.get();

        for (int i = 0; i < n; ++i)
        {
            shiftIn (line, 2.0f * input[i]);
            twice[2 * i] = line[ringLength / 2] * centreCoefficient;
            twice[2 * i + 1] = branchSum (line);
        }
    }

    void processSamplesDown (float* output, int n) override
    {
        n = juce::jmin (n, oversampledBuffer->getNumSamples() / factor);
        if (n <= 0)
            return;

        const float* twice = oversampledBuffer->getReadPointer (channel);
        float* evens = ring.get();
        float* odds = downLine.get();

        for (int i = 0; i < n; ++i)
        {
            evens[ringIndex] = twice[2 * i];
            if (++ringIndex > ringLength / 2)
                ringIndex = 0;

            // The oldest even sample (6 calls back) plus the odd branch of the previous call.
            output[i] = evens[ringIndex] * centreCoefficient + previousOddSum;
            shiftIn (odds, twice[2 * i + 1]);
            previousOddSum = branchSum (odds);
        }
    }

    static constexpr int numTaps = 25;
    /** Entries allocated for the even-sample ring; only ringLength / 2 + 1 of them are cycled. */
    static constexpr int ringLength = 13;
    static constexpr int branchLength = 12;
    static constexpr float centreCoefficient = 0.5f;

private:
    /** Moves a history one entry older (the oldest drops out) and puts x first. */
    static void shiftIn (float* history, float x) noexcept
    {
        for (int j = branchLength - 1; j > 0; --j)
            history[j] = history[j - 1];
        history[0] = x;
    }

    /** The odd-phase branch: symmetric pairs of the history, each pair weighted once. */
    float branchSum (const float* history) const noexcept
    {
        const float* c = coefficients.get();
        float sum = 0.0f;
        for (int k = 0; k < numCoefficients; ++k)
            sum += (history[k] + history[branchLength - 1 - k]) * c[k];
        return sum;
    }

    juce::HeapBlock<float> coefficients { (size_t) numCoefficients };
    float previousOddSum = 0.0f;
    int ringIndex = 0;
    juce::HeapBlock<float> upLine { (size_t) branchLength };
    juce::HeapBlock<float> ring { (size_t) ringLength };
    juce::HeapBlock<float> downLine { (size_t) branchLength };
};

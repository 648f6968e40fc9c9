#pragma once

#include "dsp/Oversampling.h"

/** 2x oversampler with a linear-phase 25-tap half-band FIR in polyphase form. The half-band taps at
    even distances from the centre are 0, so each rate change needs only the centre tap (a plain
    delay of 6 base-rate samples) and one symmetric branch of 6 coefficients applied to pairs of
    samples. Each direction delays by 12 twice-rate samples: the round trip by latency = 12 base-rate
    samples, with a gain of 0.98981 at 0 Hz.

    Keep the histories current even while nothing runs at the twice rate (keepHistory, or sending
    a copy of the signal up and down and discarding the result), so that switching the twice-rate
    stages in continues from the recent signal instead of from silence.

    Both directions work on runs of samples: each branch sum is formed for a whole run at a time, in
    the same order of additions as sample by sample, so that the compiler can vectorise it. */
class OversamplingFIRPolyphase2V2 final : public Oversampling
{
public:
    static constexpr int numCoefficients = 6;
    /** Taps at distance 11, 9, 7, 5, 3, 1 from the centre of the half-band filter, on both sides. */
    static constexpr float halfbandCoefficients[numCoefficients] = { -0.015176692f, 0.028628666f, -0.03914652f,
                                                                     0.058592316f,  -0.10267985f, 0.31722212f };
    static constexpr int numTaps = 25;
    static constexpr float centreCoefficient = 0.5f;
    /** Inputs that the state depends on: an odd-branch sum of the down direction reaches 23 back. */
    static constexpr int historyLength = 24;

    OversamplingFIRPolyphase2V2 (int channel, juce::AudioBuffer<float>* oversampledBuffer);

    void reset() override;

    /** n is limited to half the shared buffer's length; a non-positive n does nothing. */
    void processSamplesUp (const float* input, int n) override
    {
        n = juce::jmin (n, oversampledBuffer->getNumSamples() / factor);
        float* twice = oversampledBuffer->getWritePointer (channel);

        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = juce::jmin (chunkLength, n - start);
            float* x = upHistory + branchTaps; // x[i] is this chunk's input i, x[-k] the one k before

            for (int i = 0; i < m; ++i)
                x[i] = 2.0f * input[start + i];

            float odd[chunkLength];
            branchSums (x, odd, m);

            for (int i = 0; i < m; ++i)
            {
                twice[2 * (start + i)] = x[i - centreDelay] * centreCoefficient;
                twice[2 * (start + i) + 1] = odd[i];
            }

            keepLast (upHistory, branchTaps, m);
        }
    }

    void processSamplesDown (float* output, int n) override
    {
        n = juce::jmin (n, oversampledBuffer->getNumSamples() / factor);
        const float* twice = oversampledBuffer->getReadPointer (channel);

        for (int start = 0; start < n; start += chunkLength)
        {
            const int m = juce::jmin (chunkLength, n - start);
            float* even = evenHistory + centreDelay;
            float* odd = oddHistory + branchTaps;

            for (int i = 0; i < m; ++i)
            {
                even[i] = twice[2 * (start + i)];
                odd[i] = twice[2 * (start + i) + 1];
            }

            float oddSums[chunkLength];
            branchSums (odd, oddSums, m);

            // The even sample from centreDelay samples before, plus the odd branch of the previous one.
            for (int i = 0; i < m; ++i)
                output[start + i] =
                    even[i - centreDelay] * centreCoefficient + (i > 0 ? oddSums[i - 1] : previousOddSum);

            previousOddSum = oddSums[m - 1];
            keepLast (evenHistory, centreDelay, m);
            keepLast (oddHistory, branchTaps, m);
        }
    }

    /** Leaves the histories as n calls of processSamplesUp and processSamplesDown on input would,
        with no twice-rate samples to keep: they remember only the last historyLength inputs. */
    void keepHistory (const float* input, int n) noexcept
    {
        if (n > historyLength)
        {
            input += n - historyLength;
            n = historyLength;
        }

        const int chunk = juce::jmax (1, oversampledBuffer->getNumSamples() / factor);
        float discarded[historyLength];

        for (int start = 0; start < n; start += chunk)
        {
            const int m = juce::jmin (chunk, n - start);
            processSamplesUp (input + start, m);
            processSamplesDown (discarded, m);
        }
    }

private:
    static constexpr int chunkLength = 64;
    static constexpr int branchTaps = 11; // samples before the current one that a branch sum reaches
    static constexpr int centreDelay = 6; // the centre tap's delay in base-rate samples

    /** sums[i] = the odd-phase branch at x[i]: symmetric pairs of x[i - 11] ... x[i], each pair
        weighted once, added in the order of the coefficients. */
    static void branchSums (const float* x, float* sums, int m) noexcept
    {
        for (int i = 0; i < m; ++i)
            sums[i] = 0.0f;

        for (int k = 0; k < numCoefficients; ++k)
            for (int i = 0; i < m; ++i)
                sums[i] += (x[i - k] + x[i - branchTaps + k]) * halfbandCoefficients[k];
    }

    /** Moves the last `keep` samples before and of a chunk of m to the front of a history. */
    static void keepLast (float* history, int keep, int m) noexcept
    {
        std::copy (history + m, history + m + keep, history);
    }

    float previousOddSum = 0.0f;
    // Each: the history the next chunk needs, oldest first, then room for a chunk.
    float upHistory[branchTaps + chunkLength] {};
    float evenHistory[centreDelay + chunkLength] {};
    float oddHistory[branchTaps + chunkLength] {};
};

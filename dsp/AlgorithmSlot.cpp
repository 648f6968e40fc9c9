/*
 * Implements the slot's switching. prepareToPlay sizes the scratch memory and derives the fade
 * length from the processing rate. A pending request starts a fade that keeps the old algorithm as
 * previous. The block path runs both algorithms over chunks and blends them until the fade ends,
 * then the rest of the block runs only the new one. A rate change rescales a running fade's
 * position.
 */
#include "dsp/AlgorithmSlot.h"

#include <algorithm>
#include <cmath>

AlgorithmSlot::AlgorithmSlot (int initialIndex)
    : requestedIndex (initialIndex),
      currentIndex (initialIndex)
{
}

void AlgorithmSlot::addAlgorithm (AbstractEffect* algorithm)
{
    algorithms.add (algorithm);

    // Before the first sample the initial algorithm runs, so that an end-of-block call finds one.
    current = algorithmAt (currentIndex);
}

void AlgorithmSlot::prepareToPlay (double rate, int blockSize)
{
    for (auto* algorithm : algorithms)
        algorithm->prepareToPlay (rate, blockSize);

    fadeScratch.setSize (2, 2 * juce::jmax (1, blockSize));
    previous = nullptr;
    fadeLength = 0;
    processingRate = rate;
    updateFadeLength();
}

void AlgorithmSlot::setProcessingRate (double rate) noexcept
{
    if (rate == processingRate)
        return;

    processingRate = rate;

    for (auto* algorithm : algorithms)
        algorithm->setProcessingRate (rate);

    updateFadeLength();
}

void AlgorithmSlot::updateFadeLength() noexcept
{
    const double rate = processingRate;
    const int oldLength = fadeLength;
    // At 48000 Hz the 10 ms fade lasts 480 samples; a rate of zero or less gives no fade.
    fadeLength = rate > 0.0 ? (int) std::lround (fadeSeconds * rate) : 0;
    inverseFadeLength = fadeLength > 0 ? 1.0f / (float) fadeLength : 0.0f;

    // A fade under way goes on from where it stood, in the new rate's samples.
    if (previous != nullptr)
    {
        if (fadeLength <= 0)
            previous = nullptr;
        else
            fadePosition = juce::jlimit (0, fadeLength - 1, (int) ((long long) fadePosition * fadeLength / oldLength));
    }
}

void AlgorithmSlot::beginFade() noexcept
{
    previous = current;
    currentIndex = targetIndex();
    current = algorithmAt (currentIndex);
    fadePosition = 0;

    // Not prepared yet: nothing sounds, so there is nothing to fade.
    if (fadeLength <= 0)
        previous = nullptr;
}

void AlgorithmSlot::switchNow() noexcept
{
    previous = nullptr;
    currentIndex = targetIndex();
    current = algorithmAt (currentIndex);
}

void AlgorithmSlot::processFadingBlock (float* left, float* right, int n) noexcept
{
    float* oldLeft = fadeScratch.getWritePointer (0);
    float* oldRight = fadeScratch.getWritePointer (1);
    const int scratchLength = fadeScratch.getNumSamples();

    for (int start = 0; start < n && previous != nullptr;)
    {
        // Each chunk stops at the scratch size and at the fade's end, so nextFadeWeight clears
        // previous on the chunk's last sample.
        const int count = juce::jmin (n - start, scratchLength, fadeLength - fadePosition);
        float* l = left + start;
        float* r = right + start;
        std::copy (l, l + count, oldLeft);
        std::copy (r, r + count, oldRight);
        previous->processStereoBlock (oldLeft, oldRight, count);
        current->processStereoBlock (l, r, count);

        for (int i = 0; i < count; ++i)
        {
            const float w = nextFadeWeight();
            l[i] = oldLeft[i] + w * (l[i] - oldLeft[i]);
            r[i] = oldRight[i] + w * (r[i] - oldRight[i]);
        }

        start += count;

        // Once the fade has ended, the rest of the block goes to the new algorithm in one call,
        // and the loop exits.
        if (previous == nullptr && start < n)
            current->processStereoBlock (left + start, right + start, n - start);
    }
}

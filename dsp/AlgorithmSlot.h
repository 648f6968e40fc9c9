#pragma once

#include "dsp/AbstractEffect.h"

#include <atomic>

/** A stage of the signal path that runs one of a fixed list of algorithms. Any thread may request
    another algorithm; the audio thread switches to it at its next per-sample call, and the one it
    leaves keeps its state for when it is chosen again. An index with no algorithm behind it
    passes the samples through. */
class AlgorithmSlot
{
public:
    AlgorithmSlot (int initialIndex);
    ~AlgorithmSlot() = default;

    AlgorithmSlot (const AlgorithmSlot&) = delete;
    AlgorithmSlot& operator= (const AlgorithmSlot&) = delete;

    void setIndex (int index) noexcept
    {
        requestedIndex.exchange (index);
        changed.store (true);
    }

    int getIndex() const noexcept { return requestedIndex.load(); }
    /** The algorithm asked for, or null when the slot has none at that index. */
    AbstractEffect* getRequestedAlgorithm() const noexcept { return algorithmAt (requestedIndex.load()); }
    juce::String getAlgorithmName (int index) const;
    int getNumAlgorithms() const noexcept { return algorithms.size(); }

    void applyRequestedIndex() noexcept
    {
        currentIndex = requestedIndex.load();
        current = algorithmAt (currentIndex);
    }

    void prepareToPlay (double rate, int blockSize);

    void processStereoSample (float& left, float& right) noexcept
    {
        if (changed.load (std::memory_order_relaxed) && changed.exchange (false))
            applyRequestedIndex();

        if (current != nullptr)
            current->processStereoSample (left, right);
    }

    void processMonoSample (float& sample) noexcept
    {
        if (changed.load (std::memory_order_relaxed) && changed.exchange (false))
            applyRequestedIndex();

        if (current != nullptr)
            current->processMonoSample (sample);
    }

    void processEndOfBlock() noexcept
    {
        if (current != nullptr)
            current->processEndOfBlock();
    }

protected:
    AbstractEffect* algorithmAt (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, algorithms.size()) ? algorithms.getUnchecked (index) : nullptr;
    }

    std::atomic<bool> changed { true };
    std::atomic<int> requestedIndex;
    int currentIndex;
    AbstractEffect* current = nullptr; // algorithms[currentIndex], cached for the per-sample calls
    juce::OwnedArray<AbstractEffect> algorithms;
};

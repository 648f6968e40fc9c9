#pragma once

#include "dsp/AbstractEffect.h"

#include <atomic>

/** A stage of the signal path that runs one of a fixed list of algorithms. Any thread may request
    another algorithm; the audio thread switches to it at its next per-sample call, and the one it
    leaves keeps its state for when it is chosen again. */
class AlgorithmSlot
{
public:
    explicit AlgorithmSlot (int initialIndex);
    ~AlgorithmSlot() = default;

    AlgorithmSlot (const AlgorithmSlot&) = delete;
    AlgorithmSlot& operator= (const AlgorithmSlot&) = delete;

    void setIndex (int index) noexcept
    {
        requestedIndex.exchange (index);
        changed.store (true);
    }

    int getIndex() const noexcept { return requestedIndex.load(); }
    AbstractEffect* getRequestedAlgorithm() const noexcept { return algorithmAt (requestedIndex.load()); }
    AbstractEffect* getAlgorithm (int index) const noexcept { return algorithmAt (index); }
    juce::String getAlgorithmName (int index) const { return algorithmAt (index)->getName(); }
    int getNumAlgorithms() const noexcept { return algorithms.size(); }

    void applyRequestedIndex() noexcept
    {
        currentIndex = requestedIndex.load();
        current = algorithmAt (currentIndex);
    }

    void prepareToPlay (double rate, int blockSize);

    void processStereoSample (float& left, float& right) noexcept
    {
        if (takeChange())
            applyRequestedIndex();

        current->processStereoSample (left, right);
    }

    void processMonoSample (float& sample) noexcept
    {
        if (takeChange())
            applyRequestedIndex();

        current->processMonoSample (sample);
    }

    /** processStereoSample over n samples in place, with one call into the algorithm. */
    void processStereoBlock (float* left, float* right, int n) noexcept
    {
        applyPendingChange();
        current->processStereoBlock (left, right, n);
    }

    /** Switches to a requested algorithm now rather than at the next sample. */
    void applyPendingChange() noexcept
    {
        if (takeChange())
            applyRequestedIndex();
    }

    /** The index of the algorithm that runs (the requested one once a change has been applied). */
    int getCurrentIndex() const noexcept { return currentIndex; }

    void processEndOfBlock() noexcept { current->processEndOfBlock(); }

protected:
    /** Adds an algorithm; the last one added makes the list complete when the slot's initial index
        points to it or before, so that the running algorithm is always valid. */
    void addAlgorithm (AbstractEffect* algorithm);

    /** Audio thread: true once per request. The flag is cleared before the index is read, so a
        request landing meanwhile is applied at the next call rather than lost. */
    bool takeChange() noexcept { return changed.load (std::memory_order_relaxed) && changed.exchange (false); }

    /** The algorithm at an index, which is limited to the list. */
    AbstractEffect* algorithmAt (int index) const noexcept
    {
        return algorithms.getUnchecked (juce::jlimit (0, algorithms.size() - 1, index));
    }

    std::atomic<bool> changed { true };
    std::atomic<int> requestedIndex;
    int currentIndex;
    AbstractEffect* current = nullptr; // algorithms[currentIndex], cached for the per-sample calls
    juce::OwnedArray<AbstractEffect> algorithms;
};

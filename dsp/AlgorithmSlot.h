#pragma once

#include "dsp/AbstractEffect.h"

#include <atomic>

/** A stage of the signal path that runs one of a fixed list of algorithms. Any thread may request
    another algorithm; the audio thread cross-fades to it from its next call on, both algorithms
    running while the fade lasts, and the one it leaves keeps its state for when it is chosen
    again. A request landing during a fade is taken when that fade ends. */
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

    /** Message thread: prepares every algorithm at the rate and sizes the fade's scratch memory for
        runs of up to twice the block size. */
    void prepareToPlay (double rate, int blockSize);

    /** Audio thread: runs every algorithm on at another rate (the oversampler's, or back), states
        kept; nothing happens at the rate it already runs at. */
    void setProcessingRate (double rate) noexcept;
    bool runsAt (double rate) const noexcept { return rate == processingRate; }

    void processStereoSample (float& left, float& right) noexcept
    {
        applyPendingChange();

        if (previous == nullptr)
        {
            current->processStereoSample (left, right);
            return;
        }

        float oldLeft = left, oldRight = right;
        previous->processStereoSample (oldLeft, oldRight);
        current->processStereoSample (left, right);
        const float w = nextFadeWeight();
        left = oldLeft + w * (left - oldLeft);
        right = oldRight + w * (right - oldRight);
    }

    void processMonoSample (float& sample) noexcept
    {
        applyPendingChange();

        if (previous == nullptr)
        {
            current->processMonoSample (sample);
            return;
        }

        float old = sample;
        previous->processMonoSample (old);
        current->processMonoSample (sample);
        const float w = nextFadeWeight();
        sample = old + w * (sample - old);
    }

    /** processStereoSample over n samples in place, with one call into the algorithm while no fade
        runs. */
    void processStereoBlock (float* left, float* right, int n) noexcept
    {
        applyPendingChange();

        if (previous == nullptr)
            current->processStereoBlock (left, right, n);
        else
            processFadingBlock (left, right, n);
    }

    /** Starts the fade to a requested algorithm now rather than at the next sample. */
    void applyPendingChange() noexcept
    {
        if (previous == nullptr && targetIndex() != currentIndex)
            beginFade();
    }

    /** Audio thread: switches to the requested algorithm at once, with no fade, for a caller that
        has silenced the stage's output around the switch. */
    void switchNow() noexcept;

    /** Audio thread: while held, the slot fades to "No FX" (index 0 of every list) whatever is
        requested, and back once released, so that a caller can move the stage to another place in
        the signal path where its silence and its pass-through sound alike. */
    void holdAtPassThrough (bool hold) noexcept { held = hold; }

    /** True when the slot passes its input through untouched: "No FX" running, no fade. */
    bool isPassingThrough() const noexcept { return currentIndex == 0 && previous == nullptr; }

    void processEndOfBlock() noexcept
    {
        current->processEndOfBlock();
        if (previous != nullptr)
            previous->processEndOfBlock();
    }

    /** The fade between two algorithms, long enough to hide the jump between their outputs and
        short enough to follow the hand. */
    static constexpr double fadeSeconds = 0.01;

protected:
    /** Adds an algorithm; the last one added makes the list complete when the slot's initial index
        points to it or before, so that the running algorithm is always valid. */
    void addAlgorithm (AbstractEffect* algorithm);

    /** Audio thread: true once per request (index or, in the filter slot, modulation setting). The
        flag is cleared before the settings are read, so a request landing meanwhile is applied at
        the next call rather than lost. */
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

private:
    int targetIndex() const noexcept
    {
        return held ? 0 : juce::jlimit (0, algorithms.size() - 1, requestedIndex.load (std::memory_order_relaxed));
    }

    void beginFade() noexcept;
    void updateFadeLength() noexcept;
    void processFadingBlock (float* left, float* right, int n) noexcept;

    /** The weight of the new algorithm for the next sample: a smooth S from 0 to 1 over the fade,
        whose ends have no corner; the fade ends after its last sample. */
    float nextFadeWeight() noexcept
    {
        const float t = (float) ++fadePosition * inverseFadeLength;
        if (fadePosition >= fadeLength)
            previous = nullptr;
        return t >= 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t);
    }

    AbstractEffect* previous = nullptr; // the algorithm faded out, while a fade runs
    int fadePosition = 0, fadeLength = 0;
    float inverseFadeLength = 0.0f;
    bool held = false;
    double processingRate = 0.0;
    juce::AudioBuffer<float> fadeScratch; // the previous algorithm's output of a run
};

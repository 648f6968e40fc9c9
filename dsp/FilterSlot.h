#pragma once

#include "dsp/AlgorithmSlot.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/OnePoleTPTFilter.h"
#include "dsp/SimpleSineLFO.h"

/** The filter stage, whose cutoff an oscillator and the input's envelope modulate. The modulation
    value, smoothed by a 20 Hz low-pass, reaches the filter every eighth call while it is not 0, in
    units of the filter's normalised frequency. */
class FilterSlot : public AlgorithmSlot
{
public:
    FilterSlot();

    /** Depth of the oscillator, limited to [0, 1] (NaN gives 0). */
    void setLfoAmount (float amount) noexcept;
    /** Oscillator frequency, limited to [0.01, 100] Hz (NaN gives 0.01). */
    void setLfoRate (float hz) noexcept;
    /** Weight of the envelope, limited to [-1, 1] (NaN gives -1). */
    void setEnvelopeAmount (float amount) noexcept;

    void prepareToPlay (double rate, int blockSize);

    /** Audio thread: the algorithms and the modulation run on at another rate, states kept. */
    void setProcessingRate (double rate) noexcept;

    void processStereoSample (float& left, float& right) noexcept
    {
        modulate ((left + right) * 0.5f);
        AlgorithmSlot::processStereoSample (left, right);
    }

    void processMonoSample (float& sample) noexcept
    {
        modulate (sample);
        AlgorithmSlot::processMonoSample (sample);
    }

    /** processStereoSample over n samples in place: with the modulation idle, the follower steps
        over the run and the algorithm takes it in one call. */
    void processStereoBlock (float* left, float* right, int n) noexcept
    {
        applyPendingChange();

        if (! isModulationIdle())
        {
            for (int i = 0; i < n; ++i)
                processStereoSample (left[i], right[i]);
            return;
        }

        finishIdle (n);
        AlgorithmSlot::processStereoBlock (left, right, n);
    }

    /** Takes a requested algorithm or modulation setting now rather than at the next sample. */
    void applyPendingChange() noexcept
    {
        if (takeChange())
            updateModulation();

        AlgorithmSlot::applyPendingChange();
    }

    /** True when the modulation stays 0 for now: no change pending, the oscillator silent, the
        envelope's weight resting at 0 and the smoother at 0. Nothing of the modulation then moves:
        finishIdle after a run of samples stands in for modulate. */
    bool isModulationIdle() const noexcept
    {
        return ! changed.load (std::memory_order_relaxed) && lfo.isSilent() && ! envelopeAmountRamp.isSmoothing()
            && envelopeAmountRamp.getTargetValue() == 0.0f && modulationSmoother.getState() == 0.0f;
    }

    void finishIdle (int n) noexcept
    {
        followerBehind = true;
        lfo.skipSilent (n);
        modulationCounter = juce::jmin (modulationInterval, modulationCounter + n);
    }

    void processEndOfBlock() noexcept;

    std::atomic<float> lfoAmount { 0.0f };
    std::atomic<float> lfoRate { 1.0f };
    std::atomic<float> envelopeAmount { 0.0f };

    static constexpr int modulationInterval = 8; // calls between two deliveries of the modulation

private:
    void updateModulation() noexcept;

    /** The envelope's weight is not 0, or is on its way to or from 0: the follower listens. */
    bool isEnvelopeHeard() const noexcept
    {
        return envelopeAmountRamp.isSmoothing() || envelopeAmountRamp.getTargetValue() != 0.0f;
    }

    void modulate (float detectorInput) noexcept
    {
        applyPendingChange();

        const float o = lfo.getNextSample();
        float m;

        if (isEnvelopeHeard())
        {
            const float e = envelopeAmountRamp.getNextValue();
            const float level = follower.process (detectorInput);
            m = modulationSmoother.processSample (o + level * (e + e));
        }
        else
        {
            // The weight rests at 0: the follower's level would count for nothing.
            followerBehind = true;
            m = modulationSmoother.processSample (o);
        }

        if (m != 0.0f && m == m && modulationCounter >= modulationInterval)
        {
            current->updateParameters (&m);
            modulationCounter = 0;
        }

        // Stops at the interval: while the modulation is 0 the count would otherwise run on for ever.
        if (modulationCounter < modulationInterval)
            ++modulationCounter;
    }

    SimpleSineLFO lfo;
    EnvelopeFollower follower;
    juce::LinearSmoothedValue<float> envelopeAmountRamp;
    int modulationCounter = 0;
    OnePoleTPTFilter modulationSmoother;
    bool followerBehind = false; // samples passed that the follower did not hear
};

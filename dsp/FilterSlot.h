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

    void processStereoSample (float& left, float& right) noexcept
    {
        modulate ((left + right) * 0.5f);
        current->processStereoSample (left, right);
    }

    void processMonoSample (float& sample) noexcept
    {
        modulate (sample);
        current->processMonoSample (sample);
    }

    void processEndOfBlock() noexcept;

    std::atomic<float> lfoAmount { 0.0f };
    std::atomic<float> lfoRate { 1.0f };
    std::atomic<float> envelopeAmount { 0.0f };

    static constexpr int modulationInterval = 8; // calls between two deliveries of the modulation

private:
    void updateModulation() noexcept;

    void modulate (float detectorInput) noexcept
    {
        if (takeChange())
            updateModulation();

        const float e = envelopeAmountRamp.getNextValue();
        const float level = follower.process (detectorInput);
        const float o = lfo.getNextSample();
        float m = modulationSmoother.processSample (o + level * (e + e));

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
};

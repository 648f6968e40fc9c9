#pragma once

#include "dsp/AlgorithmSlot.h"

/** The filter stage, whose cutoff the processor's filter LFO and envelope settings modulate. */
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

    std::atomic<float> lfoAmount { 0.0f };
    std::atomic<float> lfoRate { 1.0f };
    std::atomic<float> envelopeAmount { 0.0f };
};

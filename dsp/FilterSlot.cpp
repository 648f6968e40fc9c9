#include "dsp/FilterSlot.h"

#include "dsp/algorithms/NoFXEffect.h"

namespace
{
float limit (float value, float low, float high) noexcept
{
    // Written so that NaN falls to the lower limit.
    return value >= low ? juce::jmin (value, high) : low;
}
} // namespace

FilterSlot::FilterSlot()
    : AlgorithmSlot (1)
{
    algorithms.add (new NoFXEffect());
}

void FilterSlot::setLfoAmount (float amount) noexcept
{
    lfoAmount.store (limit (amount, 0.0f, 1.0f));
    changed.store (true);
}

void FilterSlot::setLfoRate (float hz) noexcept
{
    lfoRate.store (limit (hz, 0.01f, 100.0f));
    changed.store (true);
}

void FilterSlot::setEnvelopeAmount (float amount) noexcept
{
    envelopeAmount.store (limit (amount, -1.0f, 1.0f));
    changed.store (true);
}

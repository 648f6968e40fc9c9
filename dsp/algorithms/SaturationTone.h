#pragma once

#include "dsp/OnePoleTPTFilter.h"
#include "dsp/algorithms/CutoffLimit.h"

#include <cmath>

/** The tone control of the bitcrusher and the tube, tone normalised to 0..1: up to the middle a
    low-pass from 100 Hz to 20 kHz, above it a high-pass from 20 Hz to 8 kHz, both on a cubic law. */
inline void setSaturationTone (OnePoleTPTFilter (&filters)[2], float tone, double sampleRate) noexcept
{
    int type;
    float hz;

    if (tone > 0.5f)
    {
        const float x = 2.0f * tone - 1.0f;
        type = OnePoleTPTFilter::highPass;
        hz = x * x * x * 7980.0f + 20.0f;
    }
    else
    {
        const float x = 2.0f * tone;
        type = OnePoleTPTFilter::lowPass;
        hz = x * x * x * 19900.0f + 100.0f;
    }

    hz = limitCutoff (hz, sampleRate);

    for (auto& filter : filters)
    {
        filter.setType (type);
        filter.setCutoff (hz);
    }
}

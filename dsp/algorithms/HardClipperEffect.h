#pragma once

#include "dsp/AbstractEffect.h"

/** "Hard Clip": each sample limited to [-1, 1]. No parameters and no state. */
class HardClipperEffect : public AbstractEffect
{
public:
    HardClipperEffect();

    /** x limited to [-1, 1]; a NaN fails both comparisons and becomes -1. */
    static float clip (float x) noexcept { return x > 1.0f ? 1.0f : (x >= -1.0f ? x : -1.0f); }

    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
};

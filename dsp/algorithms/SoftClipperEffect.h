#pragma once

#include "dsp/AbstractEffect.h"

/** "Soft Clip": each sample through the rational saturation curve. No parameters and no state. */
class SoftClipperEffect : public AbstractEffect
{
public:
    SoftClipperEffect();

    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
};

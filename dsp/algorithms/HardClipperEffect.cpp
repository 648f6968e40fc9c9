#include "dsp/algorithms/HardClipperEffect.h"

HardClipperEffect::HardClipperEffect()
{
    name = "Hard Clip";
}

void HardClipperEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();
    left = clip (left);
    right = clip (right);
}

void HardClipperEffect::processMonoSample (float& sample)
{
    updateIfNeeded();
    sample = clip (sample);
}

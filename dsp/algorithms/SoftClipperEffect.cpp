/*
 * Shapes each sample with saturateRational, with no state, so the stereo and mono paths bend every
 * sample alike; updateIfNeeded still runs first on each call.
 */
#include "dsp/algorithms/SoftClipperEffect.h"

#include "dsp/algorithms/SaturateRational.h"

SoftClipperEffect::SoftClipperEffect()
{
    name = "Soft Clip";
}

void SoftClipperEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();
    left = saturateRational (left);
    right = saturateRational (right);
}

void SoftClipperEffect::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void SoftClipperEffect::processMonoSample (float& sample)
{
    updateIfNeeded();
    sample = saturateRational (sample);
}

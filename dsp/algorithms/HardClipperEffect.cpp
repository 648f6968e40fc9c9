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

void HardClipperEffect::processStereoBlock (float* left, float* right, int n)
{
    // Stateless, with no parameters to follow within a run: one pass the compiler can vectorise.
    updateIfNeeded();

    for (int i = 0; i < n; ++i)
    {
        left[i] = clip (left[i]);
        right[i] = clip (right[i]);
    }
}

void HardClipperEffect::processMonoSample (float& sample)
{
    updateIfNeeded();
    sample = clip (sample);
}

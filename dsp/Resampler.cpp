#include "dsp/Resampler.h"

#include <libresample.h>

#include <cmath>

namespace
{
constexpr int highQuality = 1;
constexpr int lastInput = 1;
} // namespace

Resampler::~Resampler()
{
    close();
}

void Resampler::prepare (double newSourceRate, double newTargetRate, int newInputLength, int newOutputLength)
{
    sourceRate = newSourceRate;
    targetRate = newTargetRate;
    inputLength = newInputLength;
    const bool lengthChanged = newOutputLength != outputLength;
    outputLength = newOutputLength;

    const bool ratesUsable =
        sourceRate > 0.0 && targetRate > 0.0 && std::isfinite (sourceRate) && std::isfinite (targetRate);
    ratio = ratesUsable ? targetRate / sourceRate : 0.0;

    if (! ratesUsable)
    {
        close();
        return;
    }

    if (lengthChanged || handle == nullptr)
    {
        close();
        handle = resample_open (highQuality, ratio, ratio);
    }
}

void Resampler::reset()
{
    // The library has no reset of its own: a fresh handle is exactly a converter in its first state.
    if (handle != nullptr)
    {
        close();
        handle = resample_open (highQuality, ratio, ratio);
    }
}

int Resampler::process (const float* in, float* out)
{
    if (handle == nullptr || inputLength <= 0 || outputLength <= 0)
        return 0;

    int inputUsed = 0;
    // libresample only reads its input, but its interface is not const-correct.
    return resample_process (handle, ratio, const_cast<float*> (in), inputLength, lastInput, &inputUsed, out,
                             outputLength);
}

void Resampler::close()
{
    if (handle != nullptr)
        resample_close (handle);

    handle = nullptr;
}

#include "dsp/Resampler.h"

#include <libresample.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int highQuality = 1;
constexpr int lastInput = 1;
constexpr int pieceLength = 4096; // input samples per call: a few milliseconds even in a Debug build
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

int Resampler::process (const float* in, float* out, const std::function<bool()>& keepGoing)
{
    if (handle == nullptr || inputLength <= 0 || outputLength <= 0)
        return 0;

    // The library keeps its own history between calls, so the pieces give what one call would.
    int read = 0;
    int written = 0;

    while (read < inputLength && written < outputLength)
    {
        if (keepGoing && ! keepGoing())
            break;

        const int piece = std::min (pieceLength, inputLength - read);
        const int last = read + piece == inputLength ? lastInput : 0;
        int used = 0;
        // libresample only reads its input, but its interface is not const-correct.
        const int produced = resample_process (handle, ratio, const_cast<float*> (in + read), piece, last, &used,
                                               out + written, outputLength - written);

        if (produced < 0 || (used == 0 && produced == 0))
            break; // refused, or nothing more to be had

        read += used;
        written += produced;
    }

    return written;
}

void Resampler::close()
{
    if (handle != nullptr)
        resample_close (handle);

    handle = nullptr;
}

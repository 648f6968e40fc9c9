#pragma once

#include <functional>

/** One-shot sample-rate conversion of a whole buffer with libresample (high quality).
    Used by the convolution engine's worker thread only; it allocates. */
class Resampler
{
public:
    Resampler() = default;
    ~Resampler();

    /** Opens a converter for sourceRate -> targetRate; a rate that is not above zero opens none,
        and process then writes nothing. */
    void prepare (double sourceRate, double targetRate, int inputLength, int outputLength);

    /** Back to the state of a freshly opened converter. */
    void reset();

    /** Reads inputLength samples of in (as the last input) and writes at most outputLength samples
        to out; returns the number written. Works through the input in short pieces and gives up
        before the next piece when keepGoing (if given) returns false, so that a worker asked to
        stop is never held up by a whole conversion. */
    int process (const float* in, float* out, const std::function<bool()>& keepGoing = {});

private:
    void close();

    double sourceRate = 0.0;
    double targetRate = 0.0;
    int inputLength = 0;
    int outputLength = 0;
    void* handle = nullptr;
    double ratio = 0.0;

    Resampler (const Resampler&) = delete;
    Resampler& operator= (const Resampler&) = delete;
};

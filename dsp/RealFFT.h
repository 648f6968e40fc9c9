#pragma once

/*  Single-precision real FFT working on four interleaved lanes (SSE).

    The N input floats are read as N/4 vectors; lane l of vector k is x[4k + l], so each lane is a
    decimated sequence of length M = N/4 and the radix passes transform all four side by side. A
    final radix-4 step over the lanes builds the spectrum, which is kept in an internal order that
    forward transform, multiply-accumulate and backward transform share, so convolution needs no
    reordering. The spectrum is N/32 blocks of 32 floats; block k holds eight groups of 4 floats and
    float 32k + 4g + l, with b = 4k + l, holds:
        g = 0, 2: Re, Im X[b]          g = 1, 3: Re, Im X[N/4 - b]
        g = 4, 6: Re, Im X[N/4 + b]    g = 5, 7: Re, Im X[N/2 - b]
    except for b = 0: float 0 = X[0], 8 = X[N/2], 4/12 = X[N/8], 16/24 = X[N/4], 20/28 = X[3N/8].
    So every 16 floats are eight real parts, then the eight imaginary parts of the same bins, which
    the multiply-accumulate takes eight at a time where the processor can.

    Sizes: N a multiple of 32 whose quarter has no prime factor other than 2, 3 and 5.
    Both directions are unnormalised: backward (forward (x)) = N x.
    Every buffer must be 16-byte aligned (alignedMalloc gives 32). */
struct RealFFTSetup
{
    int size;               // N
    int factors[15];        // [0] = N/4, [1] = number of passes, then the radix of each pass
    int kind;               // 0 = real, the only kind
    int wideProducts;       // 1 where the processor has AVX: the multiply-accumulate uses it
    float* data;            // N floats from alignedMalloc, both twiddle tables
    float* combineTwiddles; // = data, 3N/4 floats for the step over the lanes
    float* laneTwiddles;    // = data + 3N/4, N/4 floats for the radix passes
};

/** Returns null when N/4 has a prime factor other than 2, 3 and 5, when N is not a positive
    multiple of 32, or when memory cannot be had. */
RealFFTSetup* realFFTNewSetup (int N);

/** Accepts null. */
void realFFTDestroySetup (RealFFTSetup* setup);

enum RealFFTDirection
{
    realFFTForward = 0,
    realFFTBackward = 1
};

/** Forward: N time samples to the internal spectrum; backward: the reverse. work holds N floats
    and differs from output; input may equal output. */
void realFFTTransform (const RealFFTSetup* setup, const float* input, float* output, float* work,
                       int direction) noexcept;

/** ab += a x b, bin by bin, in the internal order. Unscaled: for a convolution, one side is
    scaled by 1/N beforehand (once, not at every product). */
void realFFTConvolveAccumulate (const RealFFTSetup* setup, const float* a, const float* b, float* ab) noexcept;

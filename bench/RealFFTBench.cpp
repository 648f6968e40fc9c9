// Our real FFT (forward + backward) against FFTW's r2c/c2r plans, side by side in the same run.
#include "SideBySide.h"
#include "dsp/AlignedMemory.h"
#include "dsp/RealFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

namespace
{
// The same input for both transforms.
void fillTestSignal (float* signal, int n)
{
    // Each value (i * 7919) % 1000 lies in 0..999, so samples span -0.5 to 0.499; for example, i =
    // 1 gives 919, so 0.919 - 0.5 = 0.419.
    for (int i = 0; i < n; ++i)
        signal[i] = (float) ((i * 7919) % 1000) * 0.001f - 0.5f;
}

// One forward and backward round trip of our real FFT per run(), on n-float buffers from
// alignedMalloc, with work as its scratch.
struct OurPair
{
    explicit OurPair (int n)
        : size (n),
          setup (realFFTNewSetup (n)),
          signal (static_cast<float*> (alignedMalloc (sizeof (float) * (size_t) n))),
          spectrum (static_cast<float*> (alignedMalloc (sizeof (float) * (size_t) n))),
          work (static_cast<float*> (alignedMalloc (sizeof (float) * (size_t) n)))
    {
        fillTestSignal (signal, n);
    }

    ~OurPair()
    {
        realFFTDestroySetup (setup);
        alignedFree (signal);
        alignedFree (spectrum);
        alignedFree (work);
    }

    void run() noexcept
    {
        realFFTTransform (setup, signal, spectrum, work, realFFTForward);
        realFFTTransform (setup, spectrum, signal, work, realFFTBackward);
        // Keep the values bounded across iterations.
        signal[0] *= 1.0f / (float) size;
    }

    int size;
    RealFFTSetup* setup;
    float *signal, *spectrum, *work;
};

// The FFTW counterpart of OurPair: an r2c spectrum needs n / 2 + 1 complex bins, so n = 64 gives
// 33.
struct FftwPair
{
    explicit FftwPair (int n)
        : size (n),
          signal (fftwf_alloc_real ((size_t) n)),
          spectrum (fftwf_alloc_complex ((size_t) n / 2 + 1))
    {
        // Both plans are made before the signal is filled, because FFTW_MEASURE overwrites the
        // arrays while it times candidate plans.
        forward = fftwf_plan_dft_r2c_1d (n, signal, spectrum, FFTW_MEASURE);
        backward = fftwf_plan_dft_c2r_1d (n, spectrum, signal, FFTW_MEASURE);
        fillTestSignal (signal, n);
    }

    ~FftwPair()
    {
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (backward);
        fftwf_free (signal);
        fftwf_free (spectrum);
    }

    void run() noexcept
    {
        fftwf_execute (forward);
        fftwf_execute (backward);
        // The same rescale as OurPair, so that each run does the same work on both sides.
        signal[0] *= 1.0f / (float) size;
    }

    int size;
    float* signal;
    fftwf_complex* spectrum;
    fftwf_plan forward, backward;
};

void BM_RealFFT_ForwardBackward (benchmark::State& state)
{
    // Timed alone, with no alternation; DoNotOptimize on the pointer keeps the round trip from
    // being dropped.
    OurPair ours ((int) state.range (0));
    for (auto _ : state)
    {
        ours.run();
        benchmark::DoNotOptimize (ours.signal);
    }
}

void BM_FFTW_R2C_C2R (benchmark::State& state)
{
    FftwPair fftw ((int) state.range (0));
    for (auto _ : state)
    {
        fftw.run();
        benchmark::DoNotOptimize (fftw.signal);
    }
}

// Alternates the two in bursts (longer for the small sizes); ratio = ours / FFTW.
void BM_RealFFT_RatioToFFTW (benchmark::State& state)
{
    const int n = (int) state.range (0);
    OurPair ours (n);
    FftwPair fftw (n);
    // Small transforms get 256 runs per clock read, so reading the thread clock weighs little
    // against them; both sides are reported in ns per run.
    runSideBySide (state, ours, fftw, n <= 512 ? 256 : 32, "fftw", { "ns", 1e9 });
}
} // namespace

// Doubling from 64 to 8192 gives eight sizes, 2^6 through 2^13.
BENCHMARK (BM_RealFFT_ForwardBackward)->RangeMultiplier (2)->Range (64, 8192);
BENCHMARK (BM_FFTW_R2C_C2R)->RangeMultiplier (2)->Range (64, 8192);
BENCHMARK (BM_RealFFT_RatioToFFTW)->RangeMultiplier (2)->Range (64, 8192);

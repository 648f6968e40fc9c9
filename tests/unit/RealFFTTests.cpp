/*
 * Tests the real FFT against known results. It checks the round trip, the forward transform bin by
 * bin against a direct DFT, and the spectrum order for impulses and cosines. It also checks which
 * sizes are refused and multiply-accumulate as circular convolution. placeOfBin maps a DFT bin to
 * its real and imaginary floats in the internal spectrum order, and the bin test proves that every
 * float is used exactly once. AlignedFloats gives each buffer aligned storage, and SetupPtr frees
 * each setup with realFFTDestroySetup.
 */
#include "dsp/AlignedMemory.h"
#include "dsp/RealFFT.h"
#include "unit/DspTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Owns n aligned floats, zeroed at construction and freed once. Copying is deleted so two objects
// never free the same block.
struct AlignedFloats
{
    explicit AlignedFloats (int n)
        : size (n),
          data (static_cast<float*> (alignedMalloc (sizeof (float) * (size_t) n)))
    {
        std::fill (data, data + n, 0.0f);
    }
    ~AlignedFloats() { alignedFree (data); }
    AlignedFloats (const AlignedFloats&) = delete;
    AlignedFloats& operator= (const AlignedFloats&) = delete;

    float& operator[] (int i) { return data[i]; }
    int size;
    float* data;
};

// Lets unique_ptr release a setup through realFFTDestroySetup.
struct SetupDeleter
{
    void operator() (RealFFTSetup* s) const { realFFTDestroySetup (s); }
};
using SetupPtr = std::unique_ptr<RealFFTSetup, SetupDeleter>;

// Where bin m (0..N/2) lives in the internal spectrum order; imag = -1 for the two real bins.
struct BinPlace
{
    int real, imag;
};

// Within each 32-float block, group g holds the real parts of four bins at 4g..4g+3 and their
// imaginary parts 8 floats later. The special bins fill the b = 0 slots of the first block. For n
// = 256, bin 5 gives b = 5, group 0, index 32 + 1 = 33, with its imaginary part at 41. Bin 40
// gives b = 64 − 40 = 24, group 1, index 32 × 6 + 4 = 196, imaginary at 204.
BinPlace placeOfBin (int n, int m)
{
    if (m == 0)
        return { 0, -1 };
    if (m == n / 2)
        return { 8, -1 };
    if (m == n / 8)
        return { 4, 12 };
    if (m == n / 4)
        return { 16, 24 };
    if (m == 3 * n / 8)
        return { 20, 28 };

    int b = 0, group = 0;
    if (m < n / 8)
    {
        b = m;
        group = 0;
    }
    else if (m < n / 4)
    {
        b = n / 4 - m;
        group = 1;
    }
    else if (m < 3 * n / 8)
    {
        b = m - n / 4;
        group = 4;
    }
    else
    {
        b = n / 2 - m;
        group = 5;
    }

    const int index = 32 * (b / 4) + 4 * group + b % 4;
    return { index, index + 8 };
}

// Sizes expected to get a setup. They include non-powers of two such as 96, 160, 192 and 480.
const std::vector<int> supportedSizes { 32, 64, 96, 128, 160, 192, 256, 480, 512, 1024, 2048, 4096, 8192 };
} // namespace

TEST (RealFFT, BackwardOfForwardGivesNTimesTheSignalForEverySupportedSize)
{
    for (int n : supportedSizes)
    {
        SCOPED_TRACE (n);
        SetupPtr setup (realFFTNewSetup (n));
        ASSERT_NE (setup, nullptr);

        // Noise seeded by the size, so each size gets its own fixed signal.
        const auto x = dsptest::noise (n, (unsigned) n);
        AlignedFloats in (n), spectrum (n), back (n), work (n), inPlace (n);
        std::copy (x.begin(), x.end(), in.data);
        std::copy (x.begin(), x.end(), inPlace.data);

        // Neither direction scales, so forward then backward gives n times the input.
        realFFTTransform (setup.get(), in.data, spectrum.data, work.data, realFFTForward);
        realFFTTransform (setup.get(), spectrum.data, back.data, work.data, realFFTBackward);

        // Input = output in both directions gives the same as separate buffers.
        realFFTTransform (setup.get(), inPlace.data, inPlace.data, work.data, realFFTForward);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (inPlace[i], spectrum[i]) << "float " << i;

        realFFTTransform (setup.get(), inPlace.data, inPlace.data, work.data, realFFTBackward);

        // The error grows with the size. For n = 1024 the tolerance is about 0.002.
        const float tolerance = 2e-6f * (float) n;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (back[i], (float) n * x[(size_t) i], tolerance) << "sample " << i;
            // Working in place must match the separate-buffer result to the bit.
            ASSERT_EQ (inPlace[i], back[i]) << "sample " << i;
        }
    }
}

TEST (RealFFT, ForwardMatchesTheDirectDftAtEveryBinInTheInternalOrder)
{
    // The direct DFT is quadratic: the larger sizes only differ in pass counts already covered here.
    for (int n : { 32, 64, 96, 128, 160, 192, 256, 480, 512, 1024, 2048 })
    {
        SCOPED_TRACE (n);
        SetupPtr setup (realFFTNewSetup (n));
        ASSERT_NE (setup, nullptr);

        const auto x = dsptest::noise (n, 1000u + (unsigned) n);
        // Twiddle table e^(−2πit/n). Index m·t mod n reuses it for every bin.
        std::vector<std::complex<double>> root ((size_t) n);
        for (int t = 0; t < n; ++t)
            root[(size_t) t] = std::polar (1.0, -2.0 * dsptest::pi * t / n);
        AlignedFloats in (n), spectrum (n), work (n);
        std::copy (x.begin(), x.end(), in.data);
        realFFTTransform (setup.get(), in.data, spectrum.data, work.data, realFFTForward);

        // Counts how often each spectrum float is matched to a bin, for the check below.
        std::vector<int> uses ((size_t) n, 0);
        const double tolerance = 2e-6 * n;

        for (int m = 0; m <= n / 2; ++m)
        {
            std::complex<double> expected;
            for (int t = 0; t < n; ++t)
                expected += (double) x[(size_t) t] * root[(size_t) ((long long) m * t % n)];

            const auto place = placeOfBin (n, m);
            ASSERT_NEAR (spectrum[place.real], expected.real(), tolerance) << "Re X[" << m << "]";
            ++uses[(size_t) place.real];

            if (place.imag >= 0)
            {
                ASSERT_NEAR (spectrum[place.imag], expected.imag(), tolerance) << "Im X[" << m << "]";
                ++uses[(size_t) place.imag];
            }
        }

        // Every float of the spectrum holds exactly one value.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (uses[(size_t) i], 1) << "float " << i;
    }
}

TEST (RealFFT, ImpulseAndCosinesLandWhereTheOrderSays)
{
    // An impulse has a flat spectrum: every real part is 1 and every imaginary part is 0.
    const int n = 256;
    SetupPtr setup (realFFTNewSetup (n));
    AlignedFloats in (n), spectrum (n), work (n);

    in[0] = 1.0f;
    realFFTTransform (setup.get(), in.data, spectrum.data, work.data, realFFTForward);

    for (int i = 0; i < n; ++i)
    {
        // Real parts sit in groups 0, 1, 4 and 5 of each 32-float block. Float 8 is the real
        // Nyquist bin.
        const int group = (i % 32) / 4;
        const bool one = i == 0 || i == 8 || group % 4 < 2; // the real parts, and the Nyquist bin
        ASSERT_NEAR (spectrum[i], one ? 1.0f : 0.0f, 1e-6f) << "float " << i;
    }

    for (int m : { 0, 1, 5, n / 8, n / 8 + 3, n / 4, n / 4 + 7, 3 * n / 8, n / 2 - 1, n / 2 })
    {
        SCOPED_TRACE (m);
        for (int t = 0; t < n; ++t)
            in[t] = (float) std::cos (2.0 * dsptest::pi * m * t / n);

        realFFTTransform (setup.get(), in.data, spectrum.data, work.data, realFFTForward);
        // A cosine at bin m puts n/2 into that bin's real part, or n at DC and Nyquist where it
        // does not split between m and −m.
        const float peak = (m == 0 || m == n / 2) ? (float) n : (float) n / 2.0f;
        const int at = placeOfBin (n, m).real;

        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (spectrum[i], i == at ? peak : 0.0f, 2e-4f) << "float " << i;
    }
}

TEST (RealFFT, SizesItCannotDoGiveNoSetup)
{
    // Sizes the code refuses. 224 and 352 are 32 × 7 and 32 × 11. The rest are zero, negative, too
    // small or not multiples of 32.
    for (int n : { 224, 0, -32, 8, 16, 48, 100, 32 * 7, 32 * 11 })
        EXPECT_EQ (realFFTNewSetup (n), nullptr) << n;

    SetupPtr setup (realFFTNewSetup (96));
    ASSERT_NE (setup, nullptr);
    // The two stored factors for n = 96 are fixed by the test.
    EXPECT_EQ (setup->factors[0], 24);
    EXPECT_EQ (setup->factors[1], 3);
}

TEST (RealFFT, MultiplyAccumulateIsCircularConvolution)
{
    for (int n : { 32, 96, 512 })
    {
        SCOPED_TRACE (n);
        SetupPtr setup (realFFTNewSetup (n));
        const auto x = dsptest::noise (n, 7u);
        const auto h = dsptest::noise (n, 8u);
        const auto previous = dsptest::noise (n, 9u);

        AlignedFloats xs (n), hs (n), acc (n), work (n), out (n), impulse (n), unit (n);
        std::copy (x.begin(), x.end(), xs.data);
        std::copy (h.begin(), h.end(), hs.data);
        realFFTTransform (setup.get(), xs.data, xs.data, work.data, realFFTForward);
        realFFTTransform (setup.get(), hs.data, hs.data, work.data, realFFTForward);

        // Against the spectrum of a unit impulse, the products add a exactly, DC and Nyquist included.
        impulse[0] = 1.0f;
        realFFTTransform (setup.get(), impulse.data, unit.data, work.data, realFFTForward);
        std::copy (previous.begin(), previous.end(), acc.data);
        realFFTConvolveAccumulate (setup.get(), xs.data, unit.data, acc.data);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (acc[i], previous[(size_t) i] + xs[i]) << "float " << i;

        // Dividing one spectrum by n cancels the n that the unscaled backward transform adds, so
        // out is the plain circular convolution.
        for (int i = 0; i < n; ++i)
            hs[i] /= (float) n;
        std::fill (acc.data, acc.data + n, 0.0f);
        realFFTConvolveAccumulate (setup.get(), xs.data, hs.data, acc.data);
        realFFTTransform (setup.get(), acc.data, out.data, work.data, realFFTBackward);

        for (int i = 0; i < n; ++i)
        {
            double expected = 0.0;
            for (int j = 0; j < n; ++j)
                expected += (double) x[(size_t) j] * h[(size_t) ((i - j + n) % n)];
            ASSERT_NEAR (out[i], expected, 2e-5 * n) << "sample " << i;
        }

        // Recorded outputs must not depend on the processor: where it has AVX, the eight-wide
        // products give the same sums, to the bit, as the four-wide ones.
        if (__builtin_cpu_supports ("avx"))
        {
            AlignedFloats wide (n), narrow (n);
            std::copy (previous.begin(), previous.end(), wide.data);
            std::copy (previous.begin(), previous.end(), narrow.data);
            // Runs the same accumulate once with wideProducts on and once off, each onto its own
            // copy of previous.
            setup->wideProducts = 1;
            realFFTConvolveAccumulate (setup.get(), xs.data, hs.data, wide.data);
            setup->wideProducts = 0;
            realFFTConvolveAccumulate (setup.get(), xs.data, hs.data, narrow.data);

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (wide[i], narrow[i]) << "float " << i;
        }
    }
}

/*
 * Computes unnormalised real FFTs of N floats, where N is a multiple of 32 whose quarter factors
 * into 2, 3 and 5, and accumulates products of spectra for convolution. The input is read as N/4
 * four-float SSE vectors, so lane l holds samples l, l + 4, l + 8 and so on. The radix passes
 * transform all four lanes at once as real FFTs of length N/4, alternating between output and
 * work, and combineLanes merges the four lane spectra with one radix-4 step. The spectrum comes
 * out in groups of 32 floats, each holding 16 bins, with real and imaginary parts in runs of
 * eight. The backward transform runs separateLanes and then the passes in reverse order, so
 * backward after forward returns N times the input. realFFTNewSetup must come first: it checks N,
 * factorises N/4 and fills the one aligned twiddle table that every transform reads.
 */
#include "dsp/RealFFT.h"

#include "dsp/AlignedMemory.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <immintrin.h>

namespace
{
using v4 = __m128;

// Caps how many radices factorise records; a length still unfactored when the cap is reached makes
// setup fail.
constexpr int maxFactors = 13;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float sqrtHalf = 0.70710677f;
constexpr float sqrtTwo = 1.4142135f;
constexpr float radix3Real = -0.5f;       // cos (2 pi / 3)
constexpr float radix3Imag = 0.8660254f;  // sin (2 pi / 3)
constexpr float radix5Real1 = 0.309017f;  // cos (2 pi / 5)
constexpr float radix5Imag1 = 0.9510565f; // sin (2 pi / 5)
constexpr float radix5Real2 = -0.809017f; // cos (4 pi / 5)
constexpr float radix5Imag2 = 0.5877852f; // sin (4 pi / 5)

// Thin wrappers over SSE intrinsics, so each radix pass reads as arithmetic applied to four
// independent lanes at once.
inline v4 add (v4 a, v4 b) noexcept
{
    return _mm_add_ps (a, b);
}
inline v4 sub (v4 a, v4 b) noexcept
{
    return _mm_sub_ps (a, b);
}
inline v4 mul (v4 a, v4 b) noexcept
{
    return _mm_mul_ps (a, b);
}
inline v4 splat (float x) noexcept
{
    return _mm_set1_ps (x);
}

// The radix passes follow the classic mixed-radix real FFT. Indexing is 1-based as in its usual
// description: a forward pass reads cc (ido, l1, ip) and writes ch (ido, ip, l1); a backward pass
// reads cc (ido, ip, l1) and writes ch (ido, l1, ip). wa (i) is the twiddle i of the pass.

// Index macros in that 1-based form: forward cc (i, k, j) / ch (i, j, k), backward cc (i, j, k) / ch (i, k, j).
#define CC_F(i, k, j) cc[(i) -1 + ido * (((k) -1) + l1 * ((j) -1))]
#define CH_F(i, j, k) ch[(i) -1 + ido * (((j) -1) + ip * ((k) -1))]
#define CC_B(i, j, k) cc[(i) -1 + ido * (((j) -1) + ip * ((k) -1))]
#define CH_B(i, k, j) ch[(i) -1 + ido * (((k) -1) + l1 * ((j) -1))]
// WA broadcasts one twiddle to all four lanes, because every lane runs the same length-m transform
// with the same twiddles.
#define WA(w, i) splat ((w)[(i) -1])

// (re, im) times the conjugate of the twiddle (wr, wi).
inline void mulConj (v4& re, v4& im, v4 wr, v4 wi) noexcept
{
    // r is held aside because the new imaginary part still needs the old real part.
    const v4 r = add (mul (wr, re), mul (wi, im));
    im = sub (mul (wr, im), mul (wi, re));
    re = r;
}

// (re, im) times the twiddle (wr, wi).
inline void mulTwiddle (v4& re, v4& im, v4 wr, v4 wi) noexcept
{
    const v4 r = sub (mul (wr, re), mul (wi, im));
    im = add (mul (wr, im), mul (wi, re));
    re = r;
}

// Radix-2 forward pass: each of the l1 groups turns two halfcomplex sub-sequences of length ido
// into one block of 2·ido, writing sums forward from the block start and differences mirrored back
// from its end.
void forward2 (int ido, int l1, const v4* cc, v4* ch, const float* wa1) noexcept
{
    constexpr int ip = 2;

    for (int k = 1; k <= l1; ++k)
    {
        // Element 1 of each sub-sequence is real and takes no twiddle; the difference of the two
        // is the new block's Nyquist value, so it goes to the block's last float.
        CH_F (1, 1, k) = add (CC_F (1, k, 1), CC_F (1, k, 2));
        CH_F (ido, 2, k) = sub (CC_F (1, k, 1), CC_F (1, k, 2));
    }

    // With ido = 1 each sub-sequence is one real value and the pass is only a sum and a
    // difference; inputs 3 and 1 give the block (4, 2).
    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2)
            {
                // ic mirrors i inside the block: i = 3 pairs with ic = ido - 1, so each bin's
                // partner is written from the far end.
                const int ic = idp2 - i;
                v4 tr2 = CC_F (i - 1, k, 2), ti2 = CC_F (i, k, 2);
                // The second input's bin is rotated by the conjugate of the stored twiddle, read
                // from wa1[i - 3] and wa1[i - 2].
                mulConj (tr2, ti2, WA (wa1, i - 2), WA (wa1, i - 1));
                CH_F (i, 1, k) = add (CC_F (i, k, 1), ti2);
                CH_F (ic, 2, k) = sub (ti2, CC_F (i, k, 1));
                CH_F (i - 1, 1, k) = add (CC_F (i - 1, k, 1), tr2);
                CH_F (ic - 1, 2, k) = sub (CC_F (i - 1, k, 1), tr2);
            }

        // An odd ido has no middle element, so only an even ido goes on to the final loop.
        if (ido % 2 == 1)
            return;
    }

    // For even ido the middle element (i = ido) of each input is real; the second input's value
    // enters only as a negated imaginary part, and the first input's value passes through
    // unchanged.
    const v4 minusOne = splat (-1.0f);

    for (int k = 1; k <= l1; ++k)
    {
        CH_F (1, 2, k) = mul (minusOne, CC_F (ido, k, 2));
        CH_F (ido, 1, k) = CC_F (ido, k, 1);
    }
}

// Radix-2 backward pass, reading forward2's layout: it takes the mirrored pairs of each 2·ido
// block, forms the butterfly first and applies the unconjugated twiddle afterwards.
void backward2 (int ido, int l1, const v4* cc, v4* ch, const float* wa1) noexcept
{
    constexpr int ip = 2;

    for (int k = 1; k <= l1; ++k)
    {
        // The first input's DC and the Nyquist value that forward2 put in the block's last float
        // give the two real starting values.
        CH_B (1, k, 1) = add (CC_B (1, 1, k), CC_B (ido, 2, k));
        CH_B (1, k, 2) = sub (CC_B (1, 1, k), CC_B (ido, 2, k));
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2)
            {
                const int ic = idp2 - i;
                CH_B (i - 1, k, 1) = add (CC_B (i - 1, 1, k), CC_B (ic - 1, 2, k));
                v4 tr2 = sub (CC_B (i - 1, 1, k), CC_B (ic - 1, 2, k));
                CH_B (i, k, 1) = sub (CC_B (i, 1, k), CC_B (ic, 2, k));
                v4 ti2 = add (CC_B (i, 1, k), CC_B (ic, 2, k));
                mulTwiddle (tr2, ti2, WA (wa1, i - 2), WA (wa1, i - 1));
                CH_B (i - 1, k, 2) = tr2;
                CH_B (i, k, 2) = ti2;
            }

        if (ido % 2 == 1)
            return;
    }

    // Doubling keeps the middle elements at the same scale as the other outputs: forward then
    // backward returns twice the input for each radix-2 pass.
    const v4 two = splat (2.0f), minusTwo = splat (-2.0f);

    for (int k = 1; k <= l1; ++k)
    {
        CH_B (ido, k, 1) = mul (two, CC_B (ido, 1, k));
        CH_B (ido, k, 2) = mul (minusTwo, CC_B (1, 2, k));
    }
}

// Radix-3 forward pass. In a forward pass ido is the product of the factors after this one, and
// factorise puts every 3 and 5 after the 2s and 4s, so ido is odd here and no middle-element loop
// is needed.
void forward3 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2) noexcept
{
    constexpr int ip = 3;
    const v4 taur = splat (radix3Real), taui = splat (radix3Imag);

    for (int k = 1; k <= l1; ++k)
    {
        // With ido = 1 the block is (sum, Re bin 1, Im bin 1); inputs (1, 0, 0) give (1, 1, 0) and
        // (0, 1, 0) give (1, -0.5, -0.866).
        const v4 cr2 = add (CC_F (1, k, 2), CC_F (1, k, 3));
        CH_F (1, 1, k) = add (CC_F (1, k, 1), cr2);
        CH_F (1, 3, k) = mul (taui, sub (CC_F (1, k, 3), CC_F (1, k, 2)));
        CH_F (ido, 2, k) = add (CC_F (1, k, 1), mul (taur, cr2));
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            v4 dr2 = CC_F (i - 1, k, 2), di2 = CC_F (i, k, 2);
            mulConj (dr2, di2, WA (wa1, i - 2), WA (wa1, i - 1));
            v4 dr3 = CC_F (i - 1, k, 3), di3 = CC_F (i, k, 3);
            mulConj (dr3, di3, WA (wa2, i - 2), WA (wa2, i - 1));
            const v4 cr2 = add (dr2, dr3);
            const v4 ci2 = add (di2, di3);
            CH_F (i - 1, 1, k) = add (CC_F (i - 1, k, 1), cr2);
            CH_F (i, 1, k) = add (CC_F (i, k, 1), ci2);
            const v4 tr2 = add (CC_F (i - 1, k, 1), mul (taur, cr2));
            const v4 ti2 = add (CC_F (i, k, 1), mul (taur, ci2));
            const v4 tr3 = mul (taui, sub (di2, di3));
            const v4 ti3 = mul (taui, sub (dr3, dr2));
            CH_F (i - 1, 3, k) = add (tr2, tr3);
            CH_F (ic - 1, 2, k) = sub (tr2, tr3);
            CH_F (i, 3, k) = add (ti2, ti3);
            CH_F (ic, 2, k) = sub (ti3, ti2);
        }
}

void backward3 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2) noexcept
{
    constexpr int ip = 3;
    const v4 taur = splat (radix3Real), taui = splat (radix3Imag), taui2 = splat (2.0f * radix3Imag);

    for (int k = 1; k <= l1; ++k)
    {
        // Each stored part of bin 1 also stands for its conjugate bin 2, so the real part is
        // doubled here and the imaginary part by taui2.
        const v4 tr2 = add (CC_B (ido, 2, k), CC_B (ido, 2, k));
        const v4 cr2 = add (CC_B (1, 1, k), mul (taur, tr2));
        CH_B (1, k, 1) = add (CC_B (1, 1, k), tr2);
        const v4 ci3 = mul (taui2, CC_B (1, 3, k));
        CH_B (1, k, 2) = sub (cr2, ci3);
        CH_B (1, k, 3) = add (cr2, ci3);
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            const v4 tr2 = add (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k));
            const v4 cr2 = add (CC_B (i - 1, 1, k), mul (taur, tr2));
            CH_B (i - 1, k, 1) = add (CC_B (i - 1, 1, k), tr2);
            const v4 ti2 = sub (CC_B (i, 3, k), CC_B (ic, 2, k));
            const v4 ci2 = add (CC_B (i, 1, k), mul (taur, ti2));
            CH_B (i, k, 1) = add (CC_B (i, 1, k), ti2);
            const v4 cr3 = mul (taui, sub (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k)));
            const v4 ci3 = mul (taui, add (CC_B (i, 3, k), CC_B (ic, 2, k)));
            v4 dr2 = sub (cr2, ci3), dr3 = add (cr2, ci3);
            v4 di2 = add (ci2, cr3), di3 = sub (ci2, cr3);
            mulTwiddle (dr2, di2, WA (wa1, i - 2), WA (wa1, i - 1));
            mulTwiddle (dr3, di3, WA (wa2, i - 2), WA (wa2, i - 1));
            CH_B (i - 1, k, 2) = dr2;
            CH_B (i, k, 2) = di2;
            CH_B (i - 1, k, 3) = dr3;
            CH_B (i, k, 3) = di3;
        }
}

// Radix-4 forward pass, shaped like forward2 with four inputs per group; a 4 can come before other
// factors, so ido may be even and the middle-element loop is kept.
void forward4 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2, const float* wa3) noexcept
{
    constexpr int ip = 4;

    for (int k = 1; k <= l1; ++k)
    {
        const v4 tr1 = add (CC_F (1, k, 2), CC_F (1, k, 4));
        const v4 tr2 = add (CC_F (1, k, 1), CC_F (1, k, 3));
        CH_F (1, 1, k) = add (tr1, tr2);
        CH_F (ido, 4, k) = sub (tr2, tr1);
        CH_F (ido, 2, k) = sub (CC_F (1, k, 1), CC_F (1, k, 3));
        CH_F (1, 3, k) = sub (CC_F (1, k, 4), CC_F (1, k, 2));
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2)
            {
                const int ic = idp2 - i;
                v4 cr2 = CC_F (i - 1, k, 2), ci2 = CC_F (i, k, 2);
                mulConj (cr2, ci2, WA (wa1, i - 2), WA (wa1, i - 1));
                v4 cr3 = CC_F (i - 1, k, 3), ci3 = CC_F (i, k, 3);
                mulConj (cr3, ci3, WA (wa2, i - 2), WA (wa2, i - 1));
                v4 cr4 = CC_F (i - 1, k, 4), ci4 = CC_F (i, k, 4);
                mulConj (cr4, ci4, WA (wa3, i - 2), WA (wa3, i - 1));
                const v4 tr1 = add (cr2, cr4);
                const v4 tr4 = sub (cr4, cr2);
                const v4 ti1 = add (ci2, ci4);
                const v4 ti4 = sub (ci2, ci4);
                const v4 ti2 = add (CC_F (i, k, 1), ci3);
                const v4 ti3 = sub (CC_F (i, k, 1), ci3);
                const v4 tr2 = add (CC_F (i - 1, k, 1), cr3);
                const v4 tr3 = sub (CC_F (i - 1, k, 1), cr3);
                CH_F (i - 1, 1, k) = add (tr1, tr2);
                CH_F (ic - 1, 4, k) = sub (tr2, tr1);
                CH_F (i, 1, k) = add (ti1, ti2);
                CH_F (ic, 4, k) = sub (ti1, ti2);
                CH_F (i - 1, 3, k) = add (ti4, tr3);
                CH_F (ic - 1, 2, k) = sub (tr3, ti4);
                CH_F (i, 3, k) = add (tr4, ti3);
                CH_F (ic, 2, k) = sub (tr4, ti3);
            }

        if (ido % 2 == 1)
            return;
    }

    // The middle element of an even ido needs twiddles at odd multiples of an eighth turn, whose
    // parts are ±√½, so this loop reads no table.
    const v4 minusHalfSqrt2 = splat (-sqrtHalf);

    for (int k = 1; k <= l1; ++k)
    {
        const v4 ti1 = mul (minusHalfSqrt2, add (CC_F (ido, k, 2), CC_F (ido, k, 4)));
        const v4 tr1 = mul (minusHalfSqrt2, sub (CC_F (ido, k, 4), CC_F (ido, k, 2)));
        CH_F (ido, 1, k) = add (tr1, CC_F (ido, k, 1));
        CH_F (ido, 3, k) = sub (CC_F (ido, k, 1), tr1);
        CH_F (1, 2, k) = sub (ti1, CC_F (ido, k, 3));
        CH_F (1, 4, k) = add (ti1, CC_F (ido, k, 3));
    }
}

// Radix-4 backward pass, reading forward4's layout with the same mirrored reads and unconjugated
// twiddles as backward2.
void backward4 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2, const float* wa3) noexcept
{
    constexpr int ip = 4;

    for (int k = 1; k <= l1; ++k)
    {
        const v4 tr1 = sub (CC_B (1, 1, k), CC_B (ido, 4, k));
        const v4 tr2 = add (CC_B (1, 1, k), CC_B (ido, 4, k));
        // Bin 1's real and imaginary parts (floats 1 and 2 when ido = 1) are doubled because each
        // also stands for conjugate bin 3; bins 0 and 2 are real and stored once.
        const v4 tr3 = add (CC_B (ido, 2, k), CC_B (ido, 2, k));
        const v4 tr4 = add (CC_B (1, 3, k), CC_B (1, 3, k));
        CH_B (1, k, 1) = add (tr2, tr3);
        CH_B (1, k, 2) = sub (tr1, tr4);
        CH_B (1, k, 3) = sub (tr2, tr3);
        CH_B (1, k, 4) = add (tr1, tr4);
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
            for (int i = 3; i <= ido; i += 2)
            {
                const int ic = idp2 - i;
                const v4 ti1 = add (CC_B (i, 1, k), CC_B (ic, 4, k));
                const v4 ti2 = sub (CC_B (i, 1, k), CC_B (ic, 4, k));
                const v4 ti3 = sub (CC_B (i, 3, k), CC_B (ic, 2, k));
                const v4 tr4 = add (CC_B (i, 3, k), CC_B (ic, 2, k));
                const v4 tr1 = sub (CC_B (i - 1, 1, k), CC_B (ic - 1, 4, k));
                const v4 tr2 = add (CC_B (i - 1, 1, k), CC_B (ic - 1, 4, k));
                const v4 ti4 = sub (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k));
                const v4 tr3 = add (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k));
                CH_B (i - 1, k, 1) = add (tr2, tr3);
                v4 cr3 = sub (tr2, tr3);
                CH_B (i, k, 1) = add (ti2, ti3);
                v4 ci3 = sub (ti2, ti3);
                v4 cr2 = sub (tr1, tr4), cr4 = add (tr1, tr4);
                v4 ci2 = add (ti1, ti4), ci4 = sub (ti1, ti4);
                mulTwiddle (cr2, ci2, WA (wa1, i - 2), WA (wa1, i - 1));
                mulTwiddle (cr3, ci3, WA (wa2, i - 2), WA (wa2, i - 1));
                mulTwiddle (cr4, ci4, WA (wa3, i - 2), WA (wa3, i - 1));
                CH_B (i - 1, k, 2) = cr2;
                CH_B (i, k, 2) = ci2;
                CH_B (i - 1, k, 3) = cr3;
                CH_B (i, k, 3) = ci3;
                CH_B (i - 1, k, 4) = cr4;
                CH_B (i, k, 4) = ci4;
            }

        if (ido % 2 == 1)
            return;
    }

    // √2 is 2·√½: the middle values are doubled as in backward2 and then rotated by eighth turns.
    const v4 root2 = splat (sqrtTwo), minusRoot2 = splat (-sqrtTwo);

    for (int k = 1; k <= l1; ++k)
    {
        const v4 ti1 = add (CC_B (1, 2, k), CC_B (1, 4, k));
        const v4 ti2 = sub (CC_B (1, 4, k), CC_B (1, 2, k));
        const v4 tr1 = sub (CC_B (ido, 1, k), CC_B (ido, 3, k));
        const v4 tr2 = add (CC_B (ido, 1, k), CC_B (ido, 3, k));
        CH_B (ido, k, 1) = add (tr2, tr2);
        CH_B (ido, k, 2) = mul (root2, sub (tr1, ti1));
        CH_B (ido, k, 3) = add (ti2, ti2);
        CH_B (ido, k, 4) = mul (minusRoot2, add (tr1, ti1));
    }
}

// Radix-5 forward pass; as with radix 3, ido is odd here, so there is no middle-element loop.
// tr11/ti11 are the cosine and sine of the first harmonic, tr12/ti12 those of the second.
void forward5 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2, const float* wa3,
               const float* wa4) noexcept
{
    constexpr int ip = 5;
    const v4 tr11 = splat (radix5Real1), ti11 = splat (radix5Imag1), tr12 = splat (radix5Real2),
             ti12 = splat (radix5Imag2);

    for (int k = 1; k <= l1; ++k)
    {
        // Inputs 2 and 5, and inputs 3 and 4, meet the same cosine with opposite sines, so their
        // sums feed real parts and their differences feed imaginary parts.
        const v4 cr2 = add (CC_F (1, k, 5), CC_F (1, k, 2));
        const v4 ci5 = sub (CC_F (1, k, 5), CC_F (1, k, 2));
        const v4 cr3 = add (CC_F (1, k, 4), CC_F (1, k, 3));
        const v4 ci4 = sub (CC_F (1, k, 4), CC_F (1, k, 3));
        CH_F (1, 1, k) = add (CC_F (1, k, 1), add (cr2, cr3));
        CH_F (ido, 2, k) = add (CC_F (1, k, 1), add (mul (tr11, cr2), mul (tr12, cr3)));
        CH_F (1, 3, k) = add (mul (ti11, ci5), mul (ti12, ci4));
        CH_F (ido, 4, k) = add (CC_F (1, k, 1), add (mul (tr12, cr2), mul (tr11, cr3)));
        CH_F (1, 5, k) = sub (mul (ti12, ci5), mul (ti11, ci4));
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            v4 dr2 = CC_F (i - 1, k, 2), di2 = CC_F (i, k, 2);
            mulConj (dr2, di2, WA (wa1, i - 2), WA (wa1, i - 1));
            v4 dr3 = CC_F (i - 1, k, 3), di3 = CC_F (i, k, 3);
            mulConj (dr3, di3, WA (wa2, i - 2), WA (wa2, i - 1));
            v4 dr4 = CC_F (i - 1, k, 4), di4 = CC_F (i, k, 4);
            mulConj (dr4, di4, WA (wa3, i - 2), WA (wa3, i - 1));
            v4 dr5 = CC_F (i - 1, k, 5), di5 = CC_F (i, k, 5);
            mulConj (dr5, di5, WA (wa4, i - 2), WA (wa4, i - 1));
            const v4 cr2 = add (dr2, dr5);
            const v4 ci5 = sub (dr5, dr2);
            const v4 cr5 = sub (di2, di5);
            const v4 ci2 = add (di2, di5);
            const v4 cr3 = add (dr3, dr4);
            const v4 ci4 = sub (dr4, dr3);
            const v4 cr4 = sub (di3, di4);
            const v4 ci3 = add (di3, di4);
            CH_F (i - 1, 1, k) = add (CC_F (i - 1, k, 1), add (cr2, cr3));
            CH_F (i, 1, k) = add (CC_F (i, k, 1), add (ci2, ci3));
            const v4 tr2 = add (CC_F (i - 1, k, 1), add (mul (tr11, cr2), mul (tr12, cr3)));
            const v4 ti2 = add (CC_F (i, k, 1), add (mul (tr11, ci2), mul (tr12, ci3)));
            const v4 tr3 = add (CC_F (i - 1, k, 1), add (mul (tr12, cr2), mul (tr11, cr3)));
            const v4 ti3 = add (CC_F (i, k, 1), add (mul (tr12, ci2), mul (tr11, ci3)));
            const v4 tr5 = add (mul (ti11, cr5), mul (ti12, cr4));
            const v4 ti5 = add (mul (ti11, ci5), mul (ti12, ci4));
            const v4 tr4 = sub (mul (ti12, cr5), mul (ti11, cr4));
            const v4 ti4 = sub (mul (ti12, ci5), mul (ti11, ci4));
            CH_F (i - 1, 3, k) = add (tr2, tr5);
            CH_F (ic - 1, 2, k) = sub (tr2, tr5);
            CH_F (i, 3, k) = add (ti2, ti5);
            CH_F (ic, 2, k) = sub (ti5, ti2);
            CH_F (i - 1, 5, k) = add (tr3, tr4);
            CH_F (ic - 1, 4, k) = sub (tr3, tr4);
            CH_F (i, 5, k) = add (ti3, ti4);
            CH_F (ic, 4, k) = sub (ti4, ti3);
        }
}

// Radix-5 backward pass reading forward5's layout; as in backward3, the stored parts of bins 1 and
// 2 are doubled because each also stands for a conjugate bin.
void backward5 (int ido, int l1, const v4* cc, v4* ch, const float* wa1, const float* wa2, const float* wa3,
                const float* wa4) noexcept
{
    constexpr int ip = 5;
    const v4 tr11 = splat (radix5Real1), ti11 = splat (radix5Imag1), tr12 = splat (radix5Real2),
             ti12 = splat (radix5Imag2);

    for (int k = 1; k <= l1; ++k)
    {
        const v4 ti5 = add (CC_B (1, 3, k), CC_B (1, 3, k));
        const v4 ti4 = add (CC_B (1, 5, k), CC_B (1, 5, k));
        const v4 tr2 = add (CC_B (ido, 2, k), CC_B (ido, 2, k));
        const v4 tr3 = add (CC_B (ido, 4, k), CC_B (ido, 4, k));
        CH_B (1, k, 1) = add (CC_B (1, 1, k), add (tr2, tr3));
        const v4 cr2 = add (CC_B (1, 1, k), add (mul (tr11, tr2), mul (tr12, tr3)));
        const v4 cr3 = add (CC_B (1, 1, k), add (mul (tr12, tr2), mul (tr11, tr3)));
        const v4 ci5 = add (mul (ti11, ti5), mul (ti12, ti4));
        const v4 ci4 = sub (mul (ti12, ti5), mul (ti11, ti4));
        CH_B (1, k, 2) = sub (cr2, ci5);
        CH_B (1, k, 3) = sub (cr3, ci4);
        CH_B (1, k, 4) = add (cr3, ci4);
        CH_B (1, k, 5) = add (cr2, ci5);
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            const v4 ti5 = add (CC_B (i, 3, k), CC_B (ic, 2, k));
            const v4 ti2 = sub (CC_B (i, 3, k), CC_B (ic, 2, k));
            const v4 ti4 = add (CC_B (i, 5, k), CC_B (ic, 4, k));
            const v4 ti3 = sub (CC_B (i, 5, k), CC_B (ic, 4, k));
            const v4 tr5 = sub (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k));
            const v4 tr2 = add (CC_B (i - 1, 3, k), CC_B (ic - 1, 2, k));
            const v4 tr4 = sub (CC_B (i - 1, 5, k), CC_B (ic - 1, 4, k));
            const v4 tr3 = add (CC_B (i - 1, 5, k), CC_B (ic - 1, 4, k));
            CH_B (i - 1, k, 1) = add (CC_B (i - 1, 1, k), add (tr2, tr3));
            CH_B (i, k, 1) = add (CC_B (i, 1, k), add (ti2, ti3));
            const v4 cr2 = add (CC_B (i - 1, 1, k), add (mul (tr11, tr2), mul (tr12, tr3)));
            const v4 ci2 = add (CC_B (i, 1, k), add (mul (tr11, ti2), mul (tr12, ti3)));
            const v4 cr3 = add (CC_B (i - 1, 1, k), add (mul (tr12, tr2), mul (tr11, tr3)));
            const v4 ci3 = add (CC_B (i, 1, k), add (mul (tr12, ti2), mul (tr11, ti3)));
            const v4 cr5 = add (mul (ti11, tr5), mul (ti12, tr4));
            const v4 ci5 = add (mul (ti11, ti5), mul (ti12, ti4));
            const v4 cr4 = sub (mul (ti12, tr5), mul (ti11, tr4));
            const v4 ci4 = sub (mul (ti12, ti5), mul (ti11, ti4));
            v4 dr3 = sub (cr3, ci4), dr4 = add (cr3, ci4);
            v4 di3 = add (ci3, cr4), di4 = sub (ci3, cr4);
            v4 dr5 = add (cr2, ci5), dr2 = sub (cr2, ci5);
            v4 di5 = sub (ci2, cr5), di2 = add (ci2, cr5);
            mulTwiddle (dr2, di2, WA (wa1, i - 2), WA (wa1, i - 1));
            mulTwiddle (dr3, di3, WA (wa2, i - 2), WA (wa2, i - 1));
            mulTwiddle (dr4, di4, WA (wa3, i - 2), WA (wa3, i - 1));
            mulTwiddle (dr5, di5, WA (wa4, i - 2), WA (wa4, i - 1));
            CH_B (i - 1, k, 2) = dr2;
            CH_B (i, k, 2) = di2;
            CH_B (i - 1, k, 3) = dr3;
            CH_B (i, k, 3) = di3;
            CH_B (i - 1, k, 4) = dr4;
            CH_B (i, k, 4) = di4;
            CH_B (i - 1, k, 5) = dr5;
            CH_B (i, k, 5) = di5;
        }
}

#undef CC_F
#undef CH_F
#undef CC_B
#undef CH_B
#undef WA

// Twiddles of pass k start M - M/l1 floats into the lane table (l1 = product of the earlier radices).
void runForwardPass (const RealFFTSetup& s, int ip, int l1, const v4* in, v4* out) noexcept
{
    // factors[0] is the lane length m; ido is how many floats each of the l1 groups holds per
    // input, e.g. m = 24, l1 = 2, ip = 4 gives ido = 3.
    const int m = s.factors[0];
    const int ido = m / (l1 * ip);
    // Earlier passes used m - m/l1 floats of the table: for N = 96 (factors 2, 4, 3) the 2 pass
    // starts at 0, the 4 pass (l1 = 2) at 12 and the 3 pass (l1 = 8) at 21.
    const float* wa1 = s.laneTwiddles + (m - m / l1);
    // Each of the ip - 1 twiddled inputs has its own run of ido floats; radix 2 reads only wa1,
    // radix 3 reads wa1 and wa2, and so on.
    const float* wa2 = wa1 + ido;
    const float* wa3 = wa2 + ido;
    const float* wa4 = wa3 + ido;

    switch (ip)
    {
        case 2: forward2 (ido, l1, in, out, wa1); break;
        case 3: forward3 (ido, l1, in, out, wa1, wa2); break;
        case 4: forward4 (ido, l1, in, out, wa1, wa2, wa3); break;
        // factorise records only 2, 3, 4 and 5, so the default case is radix 5.
        default: forward5 (ido, l1, in, out, wa1, wa2, wa3, wa4); break;
    }
}

void runBackwardPass (const RealFFTSetup& s, int ip, int l1, const v4* in, v4* out) noexcept
{
    const int m = s.factors[0];
    const int ido = m / (l1 * ip);
    const float* wa1 = s.laneTwiddles + (m - m / l1);
    const float* wa2 = wa1 + ido;
    const float* wa3 = wa2 + ido;
    const float* wa4 = wa3 + ido;

    switch (ip)
    {
        case 2: backward2 (ido, l1, in, out, wa1); break;
        case 3: backward3 (ido, l1, in, out, wa1, wa2); break;
        case 4: backward4 (ido, l1, in, out, wa1, wa2, wa3); break;
        default: backward5 (ido, l1, in, out, wa1, wa2, wa3, wa4); break;
    }
}

// Reads lane l (0 to 3) by storing the vector to an aligned array.
inline float lane (v4 v, int l) noexcept
{
    alignas (16) float f[4];
    _mm_store_ps (f, v);
    return f[l];
}

// Radix-4 step across the lanes: lane spectra (halfcomplex) -> internal spectrum order.
void combineLanes (const RealFFTSetup& s, const v4* y, float* outFloats) noexcept
{
    // y holds m vectors, so y[m - 1] is each lane's Nyquist value, the last float of a halfcomplex
    // spectrum of even length m.
    const int m = s.factors[0];
    // Each block covers lane bins 4k to 4k + 3 and writes 32 floats, so the N/32 blocks cover bins
    // 0 to N/8 - 1, just below the lane Nyquist bin N/8.
    const int blocks = s.size / 32;
    v4* out = reinterpret_cast<v4*> (outFloats);

    for (int k = 0; k < blocks; ++k)
    {
        // Bin b = 4k + j sits at vectors 2b - 1 (real) and 2b (imaginary), one lane per sub-sequence.
        v4 r0 = k == 0 ? y[0] : y[8 * k - 1];
        // Bin 0 of a lane is real and has no imaginary slot, so block 0 borrows the Nyquist vector
        // there; lane 0 of this block's results is replaced after the loop.
        v4 i0 = k == 0 ? y[m - 1] : y[8 * k];
        v4 r1 = y[8 * k + 1], i1 = y[8 * k + 2];
        v4 r2 = y[8 * k + 3], i2 = y[8 * k + 4];
        v4 r3 = y[8 * k + 5], i3 = y[8 * k + 6];
        _MM_TRANSPOSE4_PS (r0, r1, r2, r3); // now r_l = Re Y_l over the four bins
        _MM_TRANSPOSE4_PS (i0, i1, i2, i3);

        // The block's 24 twiddles are the cosines, then the sines, of W^b, W^2b and W^3b for its
        // four bins, with W = e^(-2πi/N), as stored by realFFTNewSetup.
        const float* tw = s.combineTwiddles + 24 * k;
        mulTwiddle (r1, i1, _mm_load_ps (tw), _mm_load_ps (tw + 4));
        mulTwiddle (r2, i2, _mm_load_ps (tw + 8), _mm_load_ps (tw + 12));
        mulTwiddle (r3, i3, _mm_load_ps (tw + 16), _mm_load_ps (tw + 20));

        // A and C are Y0 ± W^2b·Y2, and B and D are W^b·Y1 ± W^3b·Y3: the even and odd halves of
        // the radix-4 butterfly.
        const v4 ar = add (r0, r2), ai = add (i0, i2);
        const v4 br = add (r1, r3), bi = add (i1, i3);
        const v4 cr = sub (r0, r2), ci = sub (i0, i2);
        const v4 dr = sub (r1, r3), di = sub (i1, i3);
        const v4 zero = _mm_setzero_ps();

        // The other three bins of each quarter follow from the conjugate symmetry of a real input,
        // so one block fills the reals of X[b] and X[N/4 - b], their imaginary parts, and then the
        // same for X[N/4 + b] and X[N/2 - b].
        v4* o = out + 8 * k;
        o[0] = add (ar, br); // X[b]
        o[2] = add (ai, bi);
        o[1] = sub (cr, di); // X[N/4 - b] = conj (C + iD)
        o[3] = sub (zero, add (ci, dr));
        o[4] = add (cr, di); // X[N/4 + b] = C - iD
        o[6] = sub (ci, dr);
        o[5] = sub (ar, br); // X[N/2 - b] = conj (A - B)
        o[7] = sub (bi, ai);
    }

    // Lane 0 of block 0: the purely real DC and Nyquist bins, and the three bins the rule misses.
    float c[4], v[4];
    // c holds the four lane DC values and v their Nyquist values, which the loop had borrowed for
    // lane 0.
    for (int l = 0; l < 4; ++l)
    {
        c[l] = lane (y[0], l);
        v[l] = lane (y[m - 1], l);
    }

    // X[0] sums the lane DCs and X[N/2] alternates their signs, since W^(l·N/2) = (-1)^l; X[N/2]
    // is real, so it takes X[0]'s imaginary slot at float 8.
    outFloats[0] = (c[0] + c[2]) + (c[1] + c[3]);
    outFloats[8] = (c[0] + c[2]) - (c[1] + c[3]);
    // For b = 0 the mirrored slots would repeat X[N/4] and X[N/2], so floats 4/12, 16/24 and 20/28
    // hold X[N/8], X[N/4] and X[3N/8]: the Nyquist values rotated by eighth turns and the DC
    // values by quarter turns.
    outFloats[4] = v[0] + sqrtHalf * (v[1] - v[3]);
    outFloats[12] = -v[2] - sqrtHalf * (v[1] + v[3]);
    outFloats[16] = c[0] - c[2];
    outFloats[24] = c[3] - c[1];
    outFloats[20] = v[0] - sqrtHalf * (v[1] - v[3]);
    outFloats[28] = v[2] - sqrtHalf * (v[1] + v[3]);
}

// Inverse of combineLanes, scaled by 4 so that the lane transforms complete backward = N x forward.
void separateLanes (const RealFFTSetup& s, const float* inFloats, v4* y) noexcept
{
    const int m = s.factors[0];
    const int blocks = s.size / 32;
    const v4* in = reinterpret_cast<const v4*> (inFloats);
    const v4 zero = _mm_setzero_ps();

    for (int k = 0; k < blocks; ++k)
    {
        const v4* g = in + 8 * k;
        const v4 s0r = g[0], s0i = g[2];             // X[b]
        const v4 s1r = g[4], s1i = g[6];             // X[b + N/4]
        // X[b + N/2] and X[b + 3N/4] are the conjugates of the stored X[N/2 - b] and X[N/4 - b],
        // hence the negated imaginary parts.
        const v4 s2r = g[5], s2i = sub (zero, g[7]); // X[b + N/2]
        const v4 s3r = g[1], s3i = sub (zero, g[3]); // X[b + 3N/4]

        const v4 ar = add (s0r, s2r), ai = add (s0i, s2i);
        const v4 br = add (s1r, s3r), bi = add (s1i, s3i);
        const v4 cr = sub (s0r, s2r), ci = sub (s0i, s2i);
        const v4 dr = sub (s1r, s3r), di = sub (s1i, s3i);

        // These give 4·W^(lb)·Y_l for l = 0 to 3; mulConj then strips W^(lb), leaving four times
        // each lane's bin.
        v4 r0 = add (ar, br), i0 = add (ai, bi);
        v4 r2 = sub (ar, br), i2 = sub (ai, bi);
        v4 r1 = sub (cr, di), i1 = add (ci, dr);
        v4 r3 = add (cr, di), i3 = sub (ci, dr);

        const float* tw = s.combineTwiddles + 24 * k;
        mulConj (r1, i1, _mm_load_ps (tw), _mm_load_ps (tw + 4));
        mulConj (r2, i2, _mm_load_ps (tw + 8), _mm_load_ps (tw + 12));
        mulConj (r3, i3, _mm_load_ps (tw + 16), _mm_load_ps (tw + 20));

        _MM_TRANSPOSE4_PS (r0, r1, r2, r3); // back to one vector per bin, one lane per sub-sequence
        _MM_TRANSPOSE4_PS (i0, i1, i2, i3);

        // For k = 0 the bin-0 vectors belong in y[0] and y[m - 1], which are built from the scalar
        // bins after the loop; 8k - 1 would also be -1.
        if (k > 0)
        {
            y[8 * k - 1] = r0;
            y[8 * k] = i0;
        }

        y[8 * k + 1] = r1;
        y[8 * k + 2] = i1;
        y[8 * k + 3] = r2;
        y[8 * k + 4] = i2;
        y[8 * k + 5] = r3;
        y[8 * k + 6] = i3;
    }

    // Floats 0 and 8 hold the real X[0] and X[N/2], and the lane-0 slots hold the bins X[N/8],
    // X[N/4] and X[3N/8] that combineLanes placed there.
    const float x0 = inFloats[0], xHalf = inFloats[8];
    const float pr = inFloats[4], pi = inFloats[12];  // X[N/8]
    const float qr = inFloats[16], qi = inFloats[24]; // X[N/4]
    const float ur = inFloats[20], ui = inFloats[28]; // X[3N/8]

    // Each lane's DC (y[0]) comes from X[0], X[N/2], and X[N/4] with its conjugate X[3N/4]; each
    // lane's Nyquist value (y[m - 1]) comes from X[N/8] and X[3N/8]; both are scaled by 4 like the
    // loop.
    const float sum = x0 + xHalf, diff = x0 - xHalf;
    y[0] = _mm_setr_ps (sum + 2.0f * qr, diff - 2.0f * qi, sum - 2.0f * qr, diff + 2.0f * qi);
    y[m - 1] = _mm_setr_ps (2.0f * (pr + ur), sqrtTwo * ((pr - ur) - (pi + ui)), 2.0f * (ui - pi),
                            sqrtTwo * ((ur - pr) - (pi + ui)));
}

void forwardTransform (const RealFFTSetup& s, const float* input, float* output, float* work) noexcept
{
    const int nf = s.factors[1];
    const int m = s.factors[0];

    // The last pass must end in work so that the step over the lanes can write output.
    v4* first = reinterpret_cast<v4*> (nf % 2 == 0 ? output : work);
    v4* second = reinterpret_cast<v4*> (nf % 2 == 0 ? work : output);

    // The passes read cc and write ch as separate arrays, so if input is where the first pass
    // would write, the buffers swap roles; input may then be overwritten, and the chain ends in
    // output rather than work.
    if (reinterpret_cast<const float*> (first) == input)
        std::swap (first, second);

    const v4* src = reinterpret_cast<const v4*> (input);
    v4* dst = first;
    // l1 starts at m and loses one factor per pass, so each pass sees the product of the factors
    // before it; for factors (2, 4, 3) and m = 24 the passes run 3, 4, 2 with l1 = 8, 2, 1.
    int l1 = m;

    for (int pass = nf - 1; pass >= 0; --pass)
    {
        const int ip = s.factors[2 + pass];
        l1 /= ip;
        runForwardPass (s, ip, l1, src, dst);
        src = dst;
        dst = (dst == first) ? second : first;
    }

    // combineLanes reads vectors of the next block, and y[m - 1], after writing earlier ones, so
    // when the passes ended in output it goes through work and the result is copied back.
    if (reinterpret_cast<const float*> (src) == output)
    {
        combineLanes (s, src, work);
        std::memcpy (output, work, sizeof (float) * (size_t) s.size);
    }
    else
    {
        combineLanes (s, src, output);
    }
}

void backwardTransform (const RealFFTSetup& s, const float* input, float* output, float* work) noexcept
{
    const int nf = s.factors[1];

    // The separation goes where the alternating passes then end in output.
    v4* first = reinterpret_cast<v4*> (nf % 2 == 0 ? output : work);
    v4* second = reinterpret_cast<v4*> (nf % 2 == 0 ? work : output);

    // The swap keeps separateLanes from writing over input; the passes then end in work, and the
    // result is copied to output at the end.
    if (reinterpret_cast<const float*> (first) == input)
        std::swap (first, second);

    // separateLanes also needs separate buffers: it writes y while bins of later blocks and the
    // lane-0 slots of block 0 are still to be read.
    separateLanes (s, input, first);

    const v4* src = first;
    v4* dst = second;
    // Backward passes run in factor order with l1 growing from 1, the reverse of forwardTransform,
    // so each pass sees the same ido and twiddles as its forward twin.
    int l1 = 1;

    for (int pass = 0; pass < nf; ++pass)
    {
        const int ip = s.factors[2 + pass];
        runBackwardPass (s, ip, l1, src, dst);
        l1 *= ip;
        src = dst;
        dst = (dst == first) ? second : first;
    }

    if (reinterpret_cast<const float*> (src) != output)
        std::memcpy (output, src, sizeof (float) * (size_t) s.size);
}

bool factorise (int m, int* factors) noexcept
{
    // 4 comes before 2, so every pair of 2s becomes one radix-4 pass and at most one 2 remains.
    // For m = 24, the 4 leaves 6, the 2 leaves 3 and the 3 leaves 1, giving factors 2, 4, 3.
    static constexpr int radices[] = { 4, 2, 3, 5 };
    int rest = m;
    int count = 0;

    for (int radix : radices)
    {
        while (rest % radix == 0 && count < maxFactors)
        {
            rest /= radix;

            if (radix == 2 && count > 0)
            {
                // A 2 goes first so that only the first pass has an odd-looking shape.
                for (int i = count; i > 0; --i)
                    factors[2 + i] = factors[1 + i];

                factors[2] = 2;
            }
            else
            {
                factors[2 + count] = radix;
            }

            ++count;
        }
    }

    // Every pass reads this layout: factors[0] = m, factors[1] = the count, then the radices in
    // pass order from factors[2].
    factors[0] = m;
    factors[1] = count;
    // Returns false when m has a prime factor above 5 (m = 56 leaves 7) or when maxFactors radices
    // do not use it up.
    return rest == 1;
}
} // namespace

RealFFTSetup* realFFTNewSetup (int N)
{
    // Each of the N/32 combine blocks needs four lane bins below the lane Nyquist bin, so N must
    // be a positive multiple of 32: 96 is accepted and 48 refused.
    if (N <= 0 || N % 32 != 0)
        return nullptr;

    auto* s = static_cast<RealFFTSetup*> (std::calloc (1, sizeof (RealFFTSetup)));

    if (s == nullptr)
        return nullptr;

    s->size = N;
    s->kind = 0;
    // The product loop is chosen once here: __builtin_cpu_supports asks the running processor
    // whether it has AVX.
    s->wideProducts = __builtin_cpu_supports ("avx") ? 1 : 0;

    const int m = N / 4;

    if (! factorise (m, s->factors))
    {
        std::free (s);
        return nullptr;
    }

    // One aligned block of N floats: 3N/4 combine twiddles, then N/4 = m lane twiddles.
    s->data = static_cast<float*> (alignedMalloc (sizeof (float) * (size_t) N));

    if (s->data == nullptr)
    {
        std::free (s);
        return nullptr;
    }

    s->combineTwiddles = s->data;
    s->laneTwiddles = s->data + 3 * N / 4;

    const float inverseN = 1.0f / (float) N;

    // For bin k and power mult, the cosine and sine of W^(mult·k) go to 24(k/4) + 8(mult - 1) +
    // k%4 and four floats later; k = 5, mult = 2 gives 33 and 37.
    for (int k = 0; k < N / 8; ++k)
        for (int mult = 1; mult <= 3; ++mult)
        {
            const float angle = (((float) mult * -twoPi) * (float) k) * inverseN;
            const int index = 24 * (k / 4) + 8 * (mult - 1) + (k % 4);
            s->combineTwiddles[index] = std::cos (angle);
            s->combineTwiddles[index + 4] = std::sin (angle);
        }

    // For each pass but the last, each of the ip - 1 twiddled inputs gets a run of ido floats
    // holding the cosine and sine of i·j·l1·2π/m for i = 1 to (ido - 1)/2, in the order
    // runForwardPass looks for them.
    const float step = twoPi / (float) m;
    int l1 = 1;
    int position = 0;
    const int nf = s->factors[1];

    // The last factor's ido is 1 and it needs no twiddles, so position ends at m minus the last
    // radix: 21 for N = 96.
    for (int f = 0; f < nf - 1; ++f)
    {
        const int ip = s->factors[2 + f];
        const int l2 = ip * l1;
        const int ido = m / l2;

        for (int j = 1; j < ip; ++j)
        {
            const float argld = (float) (j * l1) * step;

            for (int i = 1; i <= (ido - 1) / 2; ++i)
            {
                s->laneTwiddles[position + 2 * i - 2] = std::cos ((float) i * argld);
                s->laneTwiddles[position + 2 * i - 1] = std::sin ((float) i * argld);
            }

            position += ido;
        }

        l1 = l2;
    }

    // The lane table has N/4 floats; whatever the passes do not use stays defined.
    for (int i = position; i < m; ++i)
        s->laneTwiddles[i] = 0.0f;

    return s;
}

void realFFTDestroySetup (RealFFTSetup* setup)
{
    // Null does nothing; data came from alignedMalloc and the setup from calloc, so each is
    // released by its own call.
    if (setup == nullptr)
        return;

    alignedFree (setup->data);
    std::free (setup);
}

// Any direction other than realFFTForward runs the backward transform. input, output and work are
// accessed as __m128 arrays, so each must be 16-byte aligned and hold size floats; input may be
// the same buffer as output or work, and is then overwritten.
void realFFTTransform (const RealFFTSetup* setup, const float* input, float* output, float* work,
                       int direction) noexcept
{
    if (direction == realFFTForward)
        forwardTransform (*setup, input, output, work);
    else
        backwardTransform (*setup, input, output, work);
}

namespace
{
// Each 16 floats of the spectrum are the real parts of eight bins, then their imaginary parts.
void convolveAccumulateFourWide (int floats, const float* a, const float* b, float* ab) noexcept
{
    // floats is the spectrum size, a multiple of 32, so the 16-float steps cover it exactly; the
    // aligned loads need a, b and ab to be 16-byte aligned.
    for (int j = 0; j < floats; j += 16)
    {
        const float *pa = a + j, *pb = b + j;
        float* pab = ab + j;
        const v4 ar0 = _mm_load_ps (pa), ar1 = _mm_load_ps (pa + 4);
        const v4 ai0 = _mm_load_ps (pa + 8), ai1 = _mm_load_ps (pa + 12);
        const v4 br0 = _mm_load_ps (pb), br1 = _mm_load_ps (pb + 4);
        const v4 bi0 = _mm_load_ps (pb + 8), bi1 = _mm_load_ps (pb + 12);

        const v4 re0 = sub (mul (ar0, br0), mul (ai0, bi0));
        const v4 re1 = sub (mul (ar1, br1), mul (ai1, bi1));
        const v4 im0 = add (mul (ar0, bi0), mul (ai0, br0));
        const v4 im1 = add (mul (ar1, bi1), mul (ai1, br1));

        _mm_store_ps (pab, add (_mm_load_ps (pab), re0));
        _mm_store_ps (pab + 4, add (_mm_load_ps (pab + 4), re1));
        _mm_store_ps (pab + 8, add (_mm_load_ps (pab + 8), im0));
        _mm_store_ps (pab + 12, add (_mm_load_ps (pab + 12), im1));
    }
}

// The same operations in the same order, eight lanes at a time where the processor has them: the
// sums are the same to the bit, at about half the cost.
__attribute__ ((target ("avx"))) void convolveAccumulateEightWide (int floats, const float* a, const float* b,
                                                                   float* ab) noexcept
{
    for (int j = 0; j < floats; j += 16)
    {
        // These loads and stores are unaligned; one 8-float register holds exactly the eight real
        // or the eight imaginary parts of a group.
        const __m256 ar = _mm256_loadu_ps (a + j), ai = _mm256_loadu_ps (a + j + 8);
        const __m256 br = _mm256_loadu_ps (b + j), bi = _mm256_loadu_ps (b + j + 8);
        const __m256 re = _mm256_sub_ps (_mm256_mul_ps (ar, br), _mm256_mul_ps (ai, bi));
        const __m256 im = _mm256_add_ps (_mm256_mul_ps (ar, bi), _mm256_mul_ps (ai, br));
        _mm256_storeu_ps (ab + j, _mm256_add_ps (_mm256_loadu_ps (ab + j), re));
        _mm256_storeu_ps (ab + j + 8, _mm256_add_ps (_mm256_loadu_ps (ab + j + 8), im));
    }
}
} // namespace

void realFFTConvolveAccumulate (const RealFFTSetup* setup, const float* a, const float* b, float* ab) noexcept
{
    // Floats 0 and 8 hold the real DC and Nyquist values rather than one complex bin, so their old
    // sums are kept to be redone as real products below.
    const float dc = ab[0], nyquist = ab[8];

    if (setup->wideProducts != 0)
        convolveAccumulateEightWide (setup->size, a, b, ab);
    else
        convolveAccumulateFourWide (setup->size, a, b, ab);

    // DC and Nyquist are real and share lane 0 of the first bins: the complex rule does not apply.
    ab[0] = dc + a[0] * b[0];
    ab[8] = nyquist + a[8] * b[8];
}

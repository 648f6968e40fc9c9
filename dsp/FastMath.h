#pragma once

#include <cmath>
#include <cstddef>

/** Rational approximations of tanh, tan and 10^x for the per-sample and per-update paths where the
    standard functions would dominate the cost. Over its range each stays within 5e-9 relative of the
    exact function before the final rounding: evaluated in double precision, it nearly always gives
    the correctly rounded float, and never differs from the standard function by more than 1e-6
    relative. Outside its range each stays correct: tanh saturates to +-1 exactly, as the standard
    function does in single precision, tan and 10^x hand over to the standard functions. A NaN gives
    a NaN. */
namespace fastMath
{
/** From here on tanh rounds to +-1 in single precision. */
inline constexpr float tanhSaturatesFrom = 10.0f;

/** tan's range, up to just past 0.49 pi: the highest cutoff the algorithms pre-warp. */
inline constexpr float tanRange = 1.54f;

/** 10^x's range: a sweep of a decade either way. */
inline constexpr float pow10Range = 1.0f;

namespace detail
{
template <std::size_t N>
constexpr double polynomial (const double (&c)[N], double t) noexcept
{
    double y = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;)
        y = y * t + c[i];
    return y;
}

// Each x P(x^2) / Q(x^2), fitted for the least largest relative error over its range.
inline constexpr double tanhP[] = { 0.99999999603547496,   0.13632409716794533,    0.0038090619371020976,
                                    2.683004919581544e-05, 2.7841560767677449e-08, -1.0263365038149391e-11 };
inline constexpr double tanhQ[] = { 1.0, 0.46965739446809068, 0.027028248143660023, 0.0003834760997499069,
                                    1.2062169307841871e-06 };

inline constexpr double tanP[] = { 0.99999999954235086, -0.11555178087975659, 0.0013754981370267135,
                                   7.1339530531509994e-06 };
inline constexpr double tanQ[] = { 1.0, -0.44888512383778711, 0.017670572235855372 };

// 10^x = (1 + h) / (1 - h) with h = tanh (x ln(10) / 2) = w P(w^2) / Q(w^2), w = x ln(10) / 2.
inline constexpr double halfLn10 = 1.1512925464970229;
inline constexpr double pow10P[] = { 0.99999999944809548, 0.11058966081754333, 0.0010245290113179372 };
inline constexpr double pow10Q[] = { 1.0, 0.44392297039543666, 0.015665683820557746 };
} // namespace detail

/** tanh (x). */
inline float tanh (float x) noexcept
{
    // Written so that a NaN passes through both tests unchanged.
    const double limit = tanhSaturatesFrom;
    const double v = x < -limit ? -limit : (x > limit ? limit : (double) x);
    const double t = v * v;
    return (float) (v * detail::polynomial (detail::tanhP, t) / detail::polynomial (detail::tanhQ, t));
}

/** tan (x). */
inline float tan (float x) noexcept
{
    if (! (std::abs (x) <= tanRange))
        return std::tan (x);

    const double v = x;
    const double t = v * v;
    return (float) (v * detail::polynomial (detail::tanP, t) / detail::polynomial (detail::tanQ, t));
}

/** 10 to the power x. */
inline float pow10 (float x) noexcept
{
    if (! (std::abs (x) <= pow10Range))
        return std::pow (10.0f, x);

    const double w = x * detail::halfLn10;
    const double t = w * w;
    const double p = w * detail::polynomial (detail::pow10P, t);
    const double q = detail::polynomial (detail::pow10Q, t);
    return (float) ((q + p) / (q - p));
}
} // namespace fastMath

/*
 * Compares fastMath::tanh, tan and pow10 with their standard-library counterparts, using the
 * approximations table to drive both tests. Inside each function's stated range, the relative
 * error must stay within one part per million over a dense set of arguments. At NaN, just outside
 * the range, at large values and at infinities, the fast result must equal the standard one
 * exactly, or be NaN where the standard one is NaN.
 */
#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Function = float (*) (float);

struct Approximation
{
    const char* name;
    Function fast;
    Function standard;
    float range; // the approximation holds over [-range, range]
};

float standardTanh (float x)
{
    return std::tanh (x);
}

float standardTan (float x)
{
    return std::tan (x);
}

float standardPow10 (float x)
{
    return std::pow (10.0f, x);
}

// The ranges come from the fastMath constants themselves, so the tests follow any change to where
// each approximation applies.
const Approximation approximations[] = {
    { "tanh", fastMath::tanh, standardTanh, fastMath::tanhSaturatesFrom },
    { "tan", fastMath::tan, standardTan, fastMath::tanRange },
    { "pow10", fastMath::pow10, standardPow10, fastMath::pow10Range },
};

// This is a relative bound: the error is divided by the exact value, except at zero.
constexpr double tolerance = 1.0e-6;

/** Arguments over [-range, range]: evenly spaced, spaced by ratios down to the smallest normal float,
    the ends and the floats next to 0 and to the ends. */
std::vector<float> arguments (float range)
{
    std::vector<float> xs;
    constexpr int even = 400000;

    for (int i = 0; i <= even; ++i)
        xs.push_back (range * (float) (2 * i - even) / (float) even);

    // Each step is 3% smaller, down to the smallest normal float, so small arguments are covered
    // where an even grid would be too coarse.
    for (float x = range; x > std::numeric_limits<float>::min(); x *= 0.97f)
        xs.insert (xs.end(), { x, -x });

    // The largest float below the range end tests the boundary from the inside.
    const float inside = std::nextafter (range, 0.0f);
    const float tiny = std::numeric_limits<float>::denorm_min();
    xs.insert (xs.end(), { 0.0f, -0.0f, tiny, -tiny, range, -range, inside, -inside });
    return xs;
}
} // namespace

TEST (FastMathTests, WithinOnePartPerMillionOfTheStandardFunctionOverTheRange)
{
    for (const auto& a : approximations)
    {
        double largest = 0.0;
        float worst = 0.0f;

        for (float x : arguments (a.range))
        {
            const double exact = a.standard (x);
            // Where the exact value is 0 (tanh or tan at ±0), a relative error is undefined, so
            // the absolute size of the fast result is used.
            const double error = exact == 0.0 ? std::abs ((double) a.fast (x)) : std::abs (a.fast (x) / exact - 1.0);

            if (! (error <= largest))
            {
                largest = error;
                worst = x;
            }
        }

        EXPECT_LE (largest, tolerance) << a.name << " at " << worst;
    }
}

TEST (FastMathTests, OutsideTheRangeAsTheStandardFunction)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (const auto& a : approximations)
    {
        EXPECT_TRUE (std::isnan (a.fast (nan))) << a.name;

        // The points are just past the range end, 1.5 times the range, then 30, 1e30 and infinity,
        // each tried with both signs.
        for (float x : { std::nextafter (a.range, inf), 1.5f * a.range, 30.0f, 1.0e30f, inf })
        {
            for (float sx : { x, -x })
            {
                const float fast = a.fast (sx), standard = a.standard (sx);

                if (std::isnan (standard))
                    EXPECT_TRUE (std::isnan (fast)) << a.name << " at " << sx;
                else
                    EXPECT_EQ (fast, standard) << a.name << " at " << sx;
            }
        }
    }
}

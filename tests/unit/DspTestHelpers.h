#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <iomanip>
#include <random>
#include <sstream>
#include <vector>

namespace dsptest
{
inline constexpr double pi = juce::MathConstants<double>::pi;

/** The first numSamples samples of a per-sample process's response to a unit impulse. */
inline std::vector<float> impulseResponse (const std::function<float (float)>& process, int numSamples)
{
    std::vector<float> response ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        response[(size_t) i] = process (i == 0 ? 1.0f : 0.0f);

    return response;
}

/** Magnitude in dB of an impulse response at one frequency (a single DFT bin at any frequency). */
inline double magnitudeDb (const std::vector<float>& response, double sampleRate, double frequency)
{
    std::complex<double> sum, phasor (1.0, 0.0);
    const auto rotation = std::polar (1.0, -2.0 * pi * frequency / sampleRate);

    for (float h : response)
    {
        sum += (double) h * phasor;
        phasor *= rotation;
    }

    return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
}
/** numSamples of uniform white noise in [-1, 1), the same for the same seed. */
inline std::vector<float> noise (int numSamples, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples ((size_t) numSamples);

    for (auto& s : samples)
        s = distribution (generator);

    return samples;
}

/** Passes when two runs of samples agree in every bit (so 0 and -0 differ and NaNs compare); the
    failure names the first sample that differs. */
inline ::testing::AssertionResult bitIdentical (const std::vector<float>& expected, const std::vector<float>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " samples against " << actual.size();

    for (size_t i = 0; i < expected.size(); ++i)
        if (std::memcmp (&expected[i], &actual[i], sizeof (float)) != 0)
        {
            std::ostringstream values;
            values << std::setprecision (9) << expected[i] << " against " << actual[i];
            return ::testing::AssertionFailure() << "first difference at sample " << i << ": " << values.str();
        }

    return ::testing::AssertionSuccess();
}
} // namespace dsptest

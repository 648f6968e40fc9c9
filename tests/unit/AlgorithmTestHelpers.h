#pragma once

#include "dsp/AbstractEffect.h"
#include "unit/DspTestHelpers.h"

#include <cmath>
#include <vector>

namespace algotest
{
/** The host rates every algorithm must run at. */
inline const double sampleRates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

/** Sets an own parameter, by its position in the algorithm's list, from the text a user would type. */
inline void setOwn (AbstractEffect& algorithm, int index, const juce::String& text)
{
    auto* parameter = algorithm.getParameters()[index];
    parameter->setValue (parameter->getValueForText (text));
}

/** The first numSamples of the algorithm's mono response to a unit impulse. */
inline std::vector<float> monoImpulseResponse (AbstractEffect& algorithm, int numSamples)
{
    return dsptest::impulseResponse (
        [&] (float x)
        {
            algorithm.processMonoSample (x);
            return x;
        },
        numSamples);
}

/** Gain in dB of a steady sine through the mono path, measured after a settling time. */
inline double monoSineGainDb (AbstractEffect& algorithm, double sampleRate, double frequency, float amplitude = 0.25f)
{
    const int settle = (int) (0.5 * sampleRate), measure = (int) (0.5 * sampleRate);
    double in = 0.0, out = 0.0;

    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = amplitude * (float) std::sin (2.0 * dsptest::pi * frequency * i / sampleRate);
        float y = x;
        algorithm.processMonoSample (y);

        if (i >= settle)
        {
            in += (double) x * x;
            out += (double) y * y;
        }
    }

    return 10.0 * std::log10 ((out + 1.0e-30) / in);
}

/** Gain in dB of "Low/High Cut" at 12 dB/oct: the second-order Butterworth high-pass at lowHz and
    low-pass at highHz, on the bilinear transform's frequency axis tan(pi f / rate). */
inline double cutGainDb (double f, double lowHz, double highHz, double rate)
{
    const auto warped = [f, rate] (double fc)
    { return std::tan (dsptest::pi * f / rate) / std::tan (dsptest::pi * fc / rate); };
    const double l = std::pow (warped (lowHz), 4.0), h = std::pow (warped (highHz), 4.0);
    return 10.0 * std::log10 (l / (1.0 + l) / (1.0 + h));
}
} // namespace algotest

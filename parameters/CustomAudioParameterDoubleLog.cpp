/*
 * Maps a positive value to 0..1 by its base-10 logarithm between the minimum and the maximum, so
 * each decade of the range takes the same share. The value is stored as an atomic double. Every
 * conversion clamps to the range first, and texts use the shared fixed-decimal formatter and
 * reader.
 */
#include "parameters/CustomAudioParameterDoubleLog.h"

#include "dsp/Limit.h"

#include "parameters/ParameterText.h"

#include <cmath>

namespace juce
{

CustomAudioParameterDoubleLog::CustomAudioParameterDoubleLog (const String& parameterID, const String& parameterName,
                                                              double minimum, double maximum, double hostDefaultValue,
                                                              double initialValue, Callback onChangeCallback,
                                                              const String& parameterLabel,
                                                              AudioProcessor::WrapperType wrapper)
    : CustomAudioParameterGeneral (parameterID, parameterName, parameterLabel, false, wrapper,
                                   std::move (onChangeCallback)),
      value (initialValue),
      hostDefault (hostDefaultValue),
      minValue (minimum),
      maxValue (maximum)
{
    // The constructor stores initialValue as given. Only this normalised copy is clamped.
    normalisedInitialValue = convertTo0to1 (initialValue);
}

double CustomAudioParameterDoubleLog::limitRange (double v) const
{
    return limitOrLow (v, minValue, maxValue);
}

float CustomAudioParameterDoubleLog::convertTo0to1 (double v) const
{
    const double logMin = std::log10 (minValue);
    // The minimum must be above 0 and below the maximum for the logs and the division to be
    // finite. For example, on 1..1000 the value 10 gives (1 - 0) / (3 - 0) = 0.333.
    return static_cast<float> ((std::log10 (limitRange (v)) - logMin) / (std::log10 (maxValue) - logMin));
}

double CustomAudioParameterDoubleLog::convertFrom0to1 (float n) const
{
    const double logMin = std::log10 (minValue);
    // On 1..1000, n = 0.5 gives 10^1.5 ≈ 31.623. An n outside 0..1 overshoots and is clamped back
    // into range.
    return limitRange (std::pow (10.0, logMin + n * (std::log10 (maxValue) - logMin)));
}

float CustomAudioParameterDoubleLog::getValue() const
{
    return convertTo0to1 (value.load());
}

void CustomAudioParameterDoubleLog::storeValue (float newNormalisedValue)
{
    value.store (convertFrom0to1 (newNormalisedValue));
}

float CustomAudioParameterDoubleLog::getHostDefaultValue() const
{
    return convertTo0to1 (hostDefault);
}

String CustomAudioParameterDoubleLog::getText (float normalisedValue, int maximumStringLength) const
{
    // Three decimals, cut to the host's length limit by the formatter.
    return formatFixedDecimals (convertFrom0to1 (normalisedValue), 3, maximumStringLength);
}

float CustomAudioParameterDoubleLog::getValueForText (const String& text) const
{
    // Values outside the range are clamped, so "5000" on 1..1000 gives 1.
    return convertTo0to1 (readDouble (text));
}

} // namespace juce

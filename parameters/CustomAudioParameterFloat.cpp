/*
 * Keeps a linear parameter's real value in an atomic float and scales it to and from 0..1 with the
 * range's start and end. Only storeValue clamps the normalised value. getValue, the text
 * conversions and the default pass values outside the range through unchanged.
 */
#include "parameters/CustomAudioParameterFloat.h"

#include "parameters/ParameterText.h"

namespace juce
{

CustomAudioParameterFloat::CustomAudioParameterFloat (const String& parameterID, const String& parameterName,
                                                      float minValue, float maxValue, float hostDefaultValue,
                                                      float initialValue, Callback onChangeCallback,
                                                      const String& parameterLabel, AudioProcessor::WrapperType wrapper)
    : CustomAudioParameterGeneral (parameterID, parameterName, parameterLabel, false, wrapper,
                                   std::move (onChangeCallback)),
      value (initialValue),
      hostDefault (hostDefaultValue),
      range (minValue, maxValue, 0.0f, 1.0f, false)
{
    normalisedInitialValue = toNormalised (initialValue);
}

float CustomAudioParameterFloat::getValue() const
{
    return toNormalised (value.load());
}

void CustomAudioParameterFloat::storeValue (float newNormalisedValue)
{
    // The value is clamped before scaling: on -12..12, 1.5 stores 12 and 0.25 stores -6.
    value.store (fromNormalised (jlimit (0.0f, 1.0f, newNormalisedValue)));
}

float CustomAudioParameterFloat::getHostDefaultValue() const
{
    return toNormalised (hostDefault);
}

String CustomAudioParameterFloat::getText (float normalisedValue, int maximumStringLength) const
{
    // Two decimals, cut to the host's length limit by the shared formatter.
    return formatFixedDecimals (fromNormalised (normalisedValue), 2, maximumStringLength);
}

float CustomAudioParameterFloat::getValueForText (const String& text) const
{
    // No clamping here: on 0..10, "20" gives 2.0.
    return toNormalised (static_cast<float> (readDouble (text)));
}

} // namespace juce

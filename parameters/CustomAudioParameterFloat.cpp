#include "parameters/CustomAudioParameterFloat.h"

#include "parameters/ParameterText.h"

#include <cmath>

namespace juce
{

CustomAudioParameterFloat::CustomAudioParameterFloat (const String& parameterID, const String& parameterName,
                                                      float minValue, float maxValue, float hostDefaultValue,
                                                      float initialValue, Callback onChangeCallback,
                                                      const String& parameterLabel, AudioProcessor::WrapperType wrapper)
    : CustomAudioParameterGeneral (parameterID, parameterName, parameterLabel, false, wrapper),
      value (initialValue),
      hostDefault (hostDefaultValue),
      range (minValue, maxValue, 0.0f, 1.0f, false),
      onChange (std::move (onChangeCallback))
{
    normalisedInitialValue = toNormalised (initialValue);
}

float CustomAudioParameterFloat::getValue() const
{
    return toNormalised (value.load());
}

void CustomAudioParameterFloat::setValue (float newNormalisedValue)
{
    // A malformed state or host value must never become an unbounded gain.
    if (! std::isfinite (newNormalisedValue))
        return;

    value.store (fromNormalised (jlimit (0.0f, 1.0f, newNormalisedValue)));
    onChange();
}

float CustomAudioParameterFloat::getHostDefaultValue() const
{
    return toNormalised (hostDefault);
}

String CustomAudioParameterFloat::getText (float normalisedValue, int maximumStringLength) const
{
    return formatFixedDecimals (fromNormalised (normalisedValue), 2).substring (0, jmax (0, maximumStringLength));
}

float CustomAudioParameterFloat::getValueForText (const String& text) const
{
    return toNormalised (static_cast<float> (text.getDoubleValue()));
}

} // namespace juce

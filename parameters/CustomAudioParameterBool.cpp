/*
 * Stores an on/off parameter as an atomic bool and shows it to the host as 1 or 0. Any normalised
 * value above 0.5 means on, both when storing and when making text. Text from the host is matched
 * against the two state texts before being read as a number.
 */
#include "parameters/CustomAudioParameterBool.h"

#include "parameters/ParameterText.h"

namespace juce
{

CustomAudioParameterBool::CustomAudioParameterBool (const String& parameterID, const String& parameterName,
                                                    bool hostDefaultValue, bool initialValue, Callback onChangeCallback,
                                                    const String& falseStateText, const String& trueStateText,
                                                    AudioProcessor::WrapperType wrapper)
    : CustomAudioParameterGeneral (parameterID, parameterName, {}, false, wrapper, std::move (onChangeCallback)),
      value (initialValue),
      hostDefault (hostDefaultValue),
      falseText (falseStateText),
      trueText (trueStateText)
{
    // This is the normalised initial value the base class reports as the default under AAX.
    normalisedInitialValue = initialValue ? 1.0f : 0.0f;
}

float CustomAudioParameterBool::getValue() const
{
    return value.load() ? 1.0f : 0.0f;
}

void CustomAudioParameterBool::storeValue (float newNormalisedValue)
{
    // For example, 0.5 itself stores false and 0.51 stores true.
    value.store (newNormalisedValue > 0.5f);
}

float CustomAudioParameterBool::getHostDefaultValue() const
{
    return hostDefault ? 1.0f : 0.0f;
}

String CustomAudioParameterBool::getText (float normalisedValue, int) const
{
    // Uses the same 0.5 threshold as storeValue, so the text always matches what would be stored.
    return normalisedValue > 0.5f ? trueText : falseText;
}

float CustomAudioParameterBool::getValueForText (const String& text) const
{
    // Hosts hand back the texts they were shown, so those are read as well as numbers.
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase (trueText))
        return 1.0f;

    if (trimmed.equalsIgnoreCase (falseText))
        return 0.0f;

    // Text that matches neither state text counts as on when it reads as a nonzero integer.
    return readInteger (text) != 0 ? 1.0f : 0.0f;
}

} // namespace juce

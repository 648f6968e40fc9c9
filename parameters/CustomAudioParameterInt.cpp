/*
 * Holds a whole-number parameter as an atomic int and maps it linearly between [minValue,
 * maxValue] and the host's 0..1 range. Every conversion clamps to that range first, so stored,
 * default and text values always land inside it. Text is read with readInteger and written as the
 * int's plain decimal digits.
 */
#include "parameters/CustomAudioParameterInt.h"

#include "dsp/Limit.h"

#include "parameters/ParameterText.h"

namespace juce
{

CustomAudioParameterInt::CustomAudioParameterInt (const String& parameterID, const String& parameterName, int minimum,
                                                  int maximum, int hostDefaultValue, int initialValue,
                                                  Callback onChangeCallback, const String& parameterLabel,
                                                  AudioProcessor::WrapperType wrapper)
    : CustomAudioParameterGeneral (parameterID, parameterName, parameterLabel, false, wrapper,
                                   std::move (onChangeCallback)),
      minValue (minimum),
      maxValue (maximum),
      value (initialValue),
      hostDefault (hostDefaultValue)
{
    // Set in the body rather than the initialiser list, once minValue and maxValue exist, because
    // convertTo0to1 reads them. For example, a range of 0..10 with an initial value of 3 gives
    // 0.3.
    normalisedInitialValue = convertTo0to1 (initialValue);
}

int CustomAudioParameterInt::limitRange (int v) const
{
    return jlimit (minValue, maxValue, v);
}

float CustomAudioParameterInt::convertTo0to1 (int v) const
{
    // Out-of-range input is clamped before scaling. On -12..12, v = 6 gives 18 / 24 = 0.75, and v
    // = 20 is taken as 12, giving 1.0.
    return static_cast<float> (limitRange (v) - minValue) / static_cast<float> (maxValue - minValue);
}

int CustomAudioParameterInt::convertFrom0to1 (float n) const
{
    // Inverse of convertTo0to1, rounded to the nearest int. On -12..12, n = 0.75 gives -12 + 18 =
    // 6, and n = 0.77 gives 6.48, which rounds to 6.
    const float x = static_cast<float> (minValue) + n * static_cast<float> (maxValue - minValue);

    // Limited before the conversion so that NaN or a huge value never reaches the integer cast.
    return limitRange (roundToInt (limitOrLow (x, static_cast<float> (minValue), static_cast<float> (maxValue))));
}

float CustomAudioParameterInt::getValue() const
{
    return convertTo0to1 (value.load());
}

void CustomAudioParameterInt::storeValue (float newNormalisedValue)
{
    // The atomic store lets getValue read the value from another thread without a lock.
    value.store (convertFrom0to1 (newNormalisedValue));
}

float CustomAudioParameterInt::getHostDefaultValue() const
{
    return convertTo0to1 (hostDefault);
}

// maximumStringLength is ignored, since an int's digits are short.
String CustomAudioParameterInt::getText (float normalisedValue, int) const
{
    return String (convertFrom0to1 (normalisedValue));
}

float CustomAudioParameterInt::getValueForText (const String& text) const
{
    // Text with no leading digits reads as 0, and an overflowing number saturates; either result
    // is then clamped into the range.
    return convertTo0to1 (readInteger (text));
}

} // namespace juce

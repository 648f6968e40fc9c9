/*
 * Maps a choice index to the centre of its slice of 0..1 and back, keeping the selected index in
 * an atomic int. Every path for values, defaults and texts goes through convertTo0to1 and
 * convertFrom0to1. limitRange keeps the results valid even for an empty list.
 */
#include "parameters/CustomAudioParameterChoice.h"

#include "dsp/Limit.h"

namespace juce
{

CustomAudioParameterChoice::CustomAudioParameterChoice (const String& parameterID, const String& parameterName,
                                                        const StringArray& choiceTexts, int hostDefaultIndexValue,
                                                        int initialIndex, Callback onChangeCallback,
                                                        AudioProcessor::WrapperType wrapper, bool isMeta)
    : CustomAudioParameterGeneral (parameterID, parameterName, {}, isMeta, wrapper, std::move (onChangeCallback)),
      choices (choiceTexts),
      index (initialIndex),
      hostDefaultIndex (hostDefaultIndexValue)
{
    normalisedInitialValue = convertTo0to1 (initialIndex);
}

int CustomAudioParameterChoice::limitRange (int i) const
{
    // jmax keeps the upper bound at 0 for an empty list, so jlimit never gets a reversed range.
    return jlimit (0, jmax (0, choices.size() - 1), i);
}

float CustomAudioParameterChoice::convertTo0to1 (int i) const
{
    // Index i maps to the centre of its slice. With 4 choices, index 2 maps to 2.5 / 4 = 0.625,
    // away from the slice edges.
    return limitOrLow ((static_cast<float> (i) + 0.5f) / static_cast<float> (choices.size()), 0.0f, 1.0f);
}

int CustomAudioParameterChoice::convertFrom0to1 (float n) const
{
    // The slice is found by truncation. With 4 choices, 0.625 gives x = 2.5, which casts to 2. A
    // value of 1.0 gives 4, which is limited to 3.
    const float x = static_cast<float> (choices.size()) * n;

    // Limited in float so that NaN or a huge value never reaches the integer cast.
    return limitRange (static_cast<int> (limitOrLow (x, 0.0f, static_cast<float> (choices.size() - 1))));
}

float CustomAudioParameterChoice::getValue() const
{
    return convertTo0to1 (index.load());
}

void CustomAudioParameterChoice::storeValue (float newNormalisedValue)
{
    index.store (convertFrom0to1 (newNormalisedValue));
}

float CustomAudioParameterChoice::getHostDefaultValue() const
{
    return convertTo0to1 (hostDefaultIndex);
}

String CustomAudioParameterChoice::getText (float normalisedValue, int) const
{
    if (choices.isEmpty())
        return {};

    // Once the list is non-empty, convertFrom0to1 always returns a valid index.
    return choices[convertFrom0to1 (normalisedValue)];
}

float CustomAudioParameterChoice::getValueForText (const String& text) const
{
    const int i = choices.indexOf (text, false);
    // The match ignores letter case. Unknown text gives 0, which falls in the first choice's
    // slice.
    return i >= 0 ? convertTo0to1 (i) : 0.0f;
}

} // namespace juce

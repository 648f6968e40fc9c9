/*
 * Declares the list parameter: fixed choice texts, the selected index shared atomically and the
 * host default kept as an index. The conversions between index and normalised value are public.
 */
#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <atomic>

namespace juce
{

/** One of a list of texts; index i stands for the normalised value (i + 0.5) / count. */
class CustomAudioParameterChoice : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterChoice (const String& parameterID, const String& parameterName, const StringArray& choiceTexts,
                                int hostDefaultIndexValue, int initialIndex, Callback onChangeCallback,
                                AudioProcessor::WrapperType wrapper = AudioProcessor::wrapperType_Undefined,
                                bool isMeta = false);

    float getValue() const override;
    float getHostDefaultValue() const override;
    // One step per choice.
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    float convertTo0to1 (int i) const;
    int convertFrom0to1 (float n) const;
    int limitRange (int i) const;

    const StringArray choices;
    // When set through storeValue, it always lies within 0..count-1.
    std::atomic<int> index;
    // Kept as an index; getHostDefaultValue converts it to normalised form at each call.
    const int hostDefaultIndex;

protected:
    void storeValue (float newNormalisedValue) override;
};

} // namespace juce

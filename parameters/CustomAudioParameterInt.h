/*
 * Declares the integer parameter whose range, value and host default are public, so the processor
 * can read them directly. Only value changes after construction; it is atomic because it is
 * written through storeValue and read by getValue.
 */
#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <atomic>

namespace juce
{

/** A whole number on a linear range. */
class CustomAudioParameterInt : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterInt (const String& parameterID, const String& parameterName, int minimum, int maximum,
                             int hostDefaultValue, int initialValue, Callback onChangeCallback,
                             const String& parameterLabel = {},
                             AudioProcessor::WrapperType wrapper = AudioProcessor::wrapperType_Undefined);

    float getValue() const override;
    float getHostDefaultValue() const override;
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    float convertTo0to1 (int v) const;
    int convertFrom0to1 (float n) const;
    int limitRange (int v) const;

    // Kept const because the normalised values the host has stored depend on this range staying
    // the same.
    const int minValue;
    const int maxValue;
    // The current whole number, always within [minValue, maxValue] because storeValue clamps it.
    std::atomic<int> value;
    const int hostDefault;

protected:
    void storeValue (float newNormalisedValue) override;
};

} // namespace juce

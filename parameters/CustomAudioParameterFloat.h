/*
 * Declares the linear parameter: the real value held atomically, a fixed host default in real
 * units and the range that scales between them.
 */
#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <atomic>

namespace juce
{

/** A value on a linear range, shown with two decimals. */
class CustomAudioParameterFloat : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterFloat (const String& parameterID, const String& parameterName, float minValue, float maxValue,
                               float hostDefaultValue, float initialValue, Callback onChangeCallback,
                               const String& parameterLabel = {},
                               AudioProcessor::WrapperType wrapper = AudioProcessor::wrapperType_Undefined);

    float getValue() const override;
    float getHostDefaultValue() const override;
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    // Holds the real value, not the normalised one.
    std::atomic<float> value;
    const float hostDefault;
    // Built with interval 0 and skew 1, so only start and end matter. The two helpers below use
    // those fields directly.
    const NormalisableRange<float> range;

protected:
    void storeValue (float newNormalisedValue) override;

private:
    // Divides by end minus start, so the two ends must differ.
    float toNormalised (float v) const { return (v - range.start) / (range.end - range.start); }
    float fromNormalised (float n) const { return range.start + n * (range.end - range.start); }
};

} // namespace juce

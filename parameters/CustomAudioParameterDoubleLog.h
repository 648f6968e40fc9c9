#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <atomic>

namespace juce
{

/** A positive value on a logarithmic range (times, rates), shown with three decimals. */
class CustomAudioParameterDoubleLog : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterDoubleLog (const String& parameterID, const String& parameterName, double minimum,
                                   double maximum, double hostDefaultValue, double initialValue,
                                   Callback onChangeCallback, const String& parameterLabel = {},
                                   AudioProcessor::WrapperType wrapper = AudioProcessor::wrapperType_Undefined);

    float getValue() const override;
    float getHostDefaultValue() const override;
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    float convertTo0to1 (double v) const;
    /** Also takes modulated values outside 0..1; the result always stays inside the range. */
    double convertFrom0to1 (float n) const;
    double limitRange (double v) const;

    std::atomic<double> value;
    const double hostDefault;
    const double minValue;
    const double maxValue;

protected:
    void storeValue (float newNormalisedValue) override;
};

} // namespace juce

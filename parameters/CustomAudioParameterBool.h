/*
 * Declares the two-state parameter: the live state in an atomic bool, a fixed host default and the
 * texts shown for false and true.
 */
#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <atomic>

namespace juce
{

/** An on/off switch with a text for each state. */
class CustomAudioParameterBool : public CustomAudioParameterGeneral
{
public:
    CustomAudioParameterBool (const String& parameterID, const String& parameterName, bool hostDefaultValue,
                              bool initialValue, Callback onChangeCallback, const String& falseStateText,
                              const String& trueStateText,
                              AudioProcessor::WrapperType wrapper = AudioProcessor::wrapperType_Undefined);

    float getValue() const override;
    float getHostDefaultValue() const override;
    // Two steps, matching the only values getValue returns, 0 and 1.
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const String& text) const override;

    // Read and written only through load and store, so threads can share it without a lock.
    std::atomic<bool> value;
    const bool hostDefault;
    const String falseText;
    const String trueText;

protected:
    // The initial value is snapped to 0 or 1 with the same 0.5 threshold as storeValue before it
    // is reported as the AAX default.
    float initialValueAsDefault() const override { return normalisedInitialValue > 0.5f ? 1.0f : 0.0f; }
    void storeValue (float newNormalisedValue) override;
};

} // namespace juce

/*
 * Implements the behaviour every parameter type shares. setValue drops non-finite values, hands
 * the rest to the subclass's storeValue and then runs the change callback, so a subclass only
 * defines storage and conversion. getDefaultValue chooses between the two defaults by the wrapper
 * type given at construction.
 */
#include "parameters/CustomAudioParameterGeneral.h"

#include <cmath>

namespace juce
{

CustomAudioParameterGeneral::CustomAudioParameterGeneral (const String& parameterID, const String& parameterName,
                                                          const String& parameterLabel, bool isMeta,
                                                          AudioProcessor::WrapperType wrapper,
                                                          Callback onChangeCallback)
    : AudioProcessorParameterWithID (
        ParameterID { parameterID, 1 }, parameterName,
        AudioProcessorParameterWithIDAttributes().withLabel (parameterLabel).withMeta (isMeta).withAutomatable (true)),
      metaParameter (isMeta),
      wrapperType (wrapper),
      onChange (std::move (onChangeCallback))
{
}

void CustomAudioParameterGeneral::setValue (float newNormalisedValue)
{
    // A malformed state or host value is never stored (for a gain it would be unbounded).
    if (! std::isfinite (newNormalisedValue))
        return;

    storeValue (newNormalisedValue);
    // The callback runs after the value is stored, so it sees the new value.
    if (onChange != nullptr) // a parameter may be made without one
        onChange();
}

String CustomAudioParameterGeneral::getName (int maximumStringLength) const
{
    // A limit of zero or less gives an empty name, not the whole name.
    return maximumStringLength > 0 ? name.substring (0, maximumStringLength) : String();
}

float CustomAudioParameterGeneral::getDefaultValue() const
{
    // For example, a choice of 4 made with host default 0 and initial index 2 reports 0.125 to
    // most hosts but 0.625 under AAX.
    return wrapperType == AudioProcessor::wrapperType_AAX ? initialValueAsDefault() : getHostDefaultValue();
}

} // namespace juce

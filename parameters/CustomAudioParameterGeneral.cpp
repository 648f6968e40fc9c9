#include "parameters/CustomAudioParameterGeneral.h"

namespace juce
{

CustomAudioParameterGeneral::CustomAudioParameterGeneral (const String& parameterID, const String& parameterName,
                                                          const String& parameterLabel, bool isMeta,
                                                          AudioProcessor::WrapperType wrapper)
    : AudioProcessorParameterWithID (
        ParameterID { parameterID, 1 }, parameterName,
        AudioProcessorParameterWithIDAttributes().withLabel (parameterLabel).withMeta (isMeta).withAutomatable (true)),
      metaParameter (isMeta),
      wrapperType (wrapper)
{
}

String CustomAudioParameterGeneral::getName (int maximumStringLength) const
{
    return maximumStringLength > 0 ? name.substring (0, maximumStringLength) : String();
}

float CustomAudioParameterGeneral::getDefaultValue() const
{
    return wrapperType == AudioProcessor::wrapperType_AAX ? initialValueAsDefault() : getHostDefaultValue();
}

} // namespace juce

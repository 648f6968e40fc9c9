// The host state: the parameters as one XML element, written to and read from the host's block.
#include "processor/BrevantAudioProcessor.h"

#include "parameters/ParameterText.h"
#include "processor/DataFolder.h"

namespace
{
const char* const stateTag = "QUORVANEXML1.0.5";
const char* const olderStateTag = "QUORVANEXML";
const char* const presetAttribute = "PRESET";
constexpr int olderEffectCount = 4;
} // namespace

std::unique_ptr<juce::XmlElement> BrevantAudioProcessor::createStateXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (stateTag);

    for (auto* parameter : getParameters())
    {
        if (auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (parameter))
            xml->setAttribute (choice->paramID, choice->index.load());
        else if (auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameter))
            xml->setAttribute (general->paramID, juce::formatSignificant20 (general->getValue()));
    }

    return xml;
}

bool BrevantAudioProcessor::readStateXml (const juce::XmlElement& xml)
{
    const auto tag = xml.getTagName();
    const bool older = tag.equalsIgnoreCase (olderStateTag);

    if (! older && ! tag.equalsIgnoreCase (stateTag))
        return false;

    for (auto* parameter : getParameters())
    {
        auto* general = dynamic_cast<juce::CustomAudioParameterGeneral*> (parameter);

        if (general == nullptr)
            continue;

        const bool present = xml.hasAttribute (general->paramID);
        const auto text = xml.getStringAttribute (general->paramID);
        auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (general);
        float value = general->getHostDefaultValue();

        if (present && choice != nullptr && ! older)
        {
            // Indices past either end select the first or the last choice.
            const float count = (float) choice->choices.size();
            value = juce::jlimit (0.0f, 1.0f, ((float) juce::readInteger (text) + 0.5f) / count);
        }
        else if (present)
        {
            value = (float) text.getDoubleValue();

            // Older states normalised the effect choice over the four effects they knew.
            if (older && general == paramFxAlgo)
                value = value / (float) paramFxAlgo->choices.size() * (float) olderEffectCount;
        }

        general->setValueNotifyingHost (value);
    }

    return true;
}

void BrevantAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto xml = createStateXml();
    const juce::File current (currentPresetPath);

    if (currentPresetPath.isNotEmpty() && current.existsAsFile())
        xml->setAttribute (presetAttribute, current.getRelativePathFrom (getPresetsFolder (true, true)));

    copyXmlToBinary (*xml, destData);
}

void BrevantAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! readStateXml (*xml))
        return;

    // States written on Windows separate folders with backslashes.
    const auto relative = xml->getStringAttribute (presetAttribute).replaceCharacter ('\\', '/');

    if (relative.isNotEmpty())
    {
        const auto preset = getPresetsFolder (true, true).getChildFile (relative);

        // Only a preset file can become the target of a later Save, never any other file a state names.
        if (preset.existsAsFile() && preset.hasFileExtension (getPresetExtension()))
            currentPresetPath = preset.getFullPathName();
    }

    syncFilterParameters (false);
    syncEffectParameters (false);
    syncSaturationParameters (false);

    parametersChanged = true;
    presetModified = false;
    sendChangeMessage();
}

juce::String BrevantAudioProcessor::getCurrentPresetPath() const
{
    return currentPresetPath;
}

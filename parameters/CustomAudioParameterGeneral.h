#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace juce
{

/** Base of every parameter of the plug-in and of its algorithms: identity, texts, the two defaults
    (the host default, and the initial value an AAX host is told instead) and a change callback. */
class CustomAudioParameterGeneral : public AudioProcessorParameterWithID
{
public:
    using Callback = std::function<void()>;

    CustomAudioParameterGeneral (const String& parameterID, const String& parameterName, const String& parameterLabel,
                                 bool isMeta, AudioProcessor::WrapperType wrapper, Callback onChangeCallback);

    String getName (int maximumStringLength) const override;
    /** Ignores a non-finite value; otherwise stores it as the type does and runs the change callback. */
    void setValue (float newNormalisedValue) override;
    bool isAutomatable() const override { return automatable; }
    bool isMetaParameter() const override { return metaParameter; }

    /** AAX hosts are told the initial value as the default, every other host the host default. */
    float getDefaultValue() const override;

    /** The host default in normalised form. */
    virtual float getHostDefaultValue() const = 0;

    const bool metaParameter;
    const bool automatable = true;
    float normalisedInitialValue = 0.0f;
    const AudioProcessor::WrapperType wrapperType;

protected:
    virtual float initialValueAsDefault() const { return normalisedInitialValue; }

    /** Stores a finite normalised value in the type's own form. */
    virtual void storeValue (float newNormalisedValue) = 0;

private:
    const Callback onChange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomAudioParameterGeneral)
};

} // namespace juce

#pragma once

#include "parameters/CustomAudioParameterBool.h"
#include "parameters/CustomAudioParameterChoice.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"
#include "parameters/CustomAudioParameterInt.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in's processor: owns the 40 host parameters and every signal-processing block. */
class BrevantAudioProcessor : public juce::AudioProcessor,
                              public juce::ChangeBroadcaster
{
public:
    static constexpr int numChannels = 2;
    static constexpr int numFilterParameters = 4;
    static constexpr int numEffectParameters = 5;
    static constexpr int numSaturationParameters = 4;
    static constexpr int delayBufferLength = 1152000 + 1001;
    static constexpr int modBufferLength = 5760 + 1;

    BrevantAudioProcessor();
    ~BrevantAudioProcessor() override;

    // Kept on a 32-byte boundary for the vector code of the signal path.
    static void* operator new (std::size_t size);
    static void operator delete (void* block) noexcept;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::String getCurrentPresetPath() const;

    std::atomic<bool> presetModified { false };

    juce::CustomAudioParameterFloat* paramInput = nullptr;
    juce::CustomAudioParameterFloat* paramOutput = nullptr;
    juce::CustomAudioParameterFloat* paramMix = nullptr;
    juce::CustomAudioParameterChoice* paramDelayMode = nullptr;
    juce::CustomAudioParameterDoubleLog* paramDelayL = nullptr;
    juce::CustomAudioParameterDoubleLog* paramDelayR = nullptr;
    juce::CustomAudioParameterChoice* paramDelaySyncL = nullptr;
    juce::CustomAudioParameterChoice* paramDelaySyncR = nullptr;
    juce::CustomAudioParameterChoice* paramDelayVT = nullptr;
    juce::CustomAudioParameterInt* paramDelayBPM = nullptr;
    juce::CustomAudioParameterFloat* paramFeedback = nullptr;
    juce::CustomAudioParameterFloat* paramCFeedback = nullptr;
    juce::CustomAudioParameterFloat* paramDelaySlew = nullptr;
    juce::CustomAudioParameterChoice* paramDlyType = nullptr;
    juce::CustomAudioParameterBool* paramFreeze = nullptr;
    juce::CustomAudioParameterFloat* paramReverb = nullptr;
    juce::CustomAudioParameterFloat* paramAttack = nullptr;
    juce::CustomAudioParameterFloat* paramModAmount = nullptr;
    juce::CustomAudioParameterDoubleLog* paramModRate = nullptr;
    juce::CustomAudioParameterFloat* paramModFiltAmount = nullptr;
    juce::CustomAudioParameterDoubleLog* paramModFiltRate = nullptr;
    juce::CustomAudioParameterFloat* paramModEnvAmount = nullptr;
    juce::CustomAudioParameterChoice* paramFiltAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numFilterParameters> paramFiltPrm {};
    juce::CustomAudioParameterChoice* paramFiltLoc = nullptr;
    juce::CustomAudioParameterChoice* paramFxAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numEffectParameters> paramFxPrm {};
    juce::CustomAudioParameterChoice* paramEffLoc = nullptr;
    juce::CustomAudioParameterChoice* paramNlAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numSaturationParameters> paramNlPrm {};

    std::atomic<double> hostBpm { 120.0 };
    bool dataFolderFound = false;
    std::atomic<bool> parametersChanged { false };

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> preReverbBuffer;

    juce::LinearSmoothedValue<float> inputGain, outputGain, dryLevel, wetLevel, reverbDryLevel, reverbWetLevel;
    std::array<juce::LinearSmoothedValue<float>, numChannels> ownFeedback, crossFeedback;

    std::array<juce::AudioBuffer<float>, numChannels> delayBuffers;
    std::array<juce::AudioBuffer<float>, numChannels> modBuffers;
    std::array<int, numChannels> delayWriteIndex {};
    std::array<int, numChannels> modWriteIndex {};

    juce::String currentPresetPath;

private:
    void addParameters();
    void onParameterChanged();

    std::unique_ptr<juce::XmlElement> createStateXml() const;
    /** Sets every parameter from a state element; false (and nothing changed) for a foreign tag. */
    bool readStateXml (const juce::XmlElement& xml);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};

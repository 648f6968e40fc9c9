#include "processor/BrevantAudioProcessor.h"

#include "dsp/AlignedMemory.h"
#include "parameters/ParameterText.h"
#include "processor/DataFolder.h"
#include "processor/TempoDivisions.h"

#include <limits>
#include <new>

namespace
{
constexpr double rampSeconds = 0.05;
constexpr double defaultBpm = 120.0;
const char* const stateTag = "QUORVANEXML1.0.5";
const char* const olderStateTag = "QUORVANEXML";
const char* const presetAttribute = "PRESET";
constexpr int olderEffectCount = 4;
} // namespace

void* BrevantAudioProcessor::operator new (std::size_t size)
{
    // JUCE's wrappers use the new processor at once, so a failed allocation must not return null.
    if (void* block = alignedMalloc (size))
        return block;

    throw std::bad_alloc();
}

void BrevantAudioProcessor::operator delete (void* block) noexcept
{
    alignedFree (block);
}

BrevantAudioProcessor::BrevantAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        delayBuffers[(size_t) channel].setSize (1, delayBufferLength);
        delayBuffers[(size_t) channel].clear();
        modBuffers[(size_t) channel].setSize (1, modBufferLength);
        modBuffers[(size_t) channel].clear();
    }

    presetModified = false;
    addParameters();
    dataFolderFound = checkDataFolders();
    parametersChanged = true;
}

BrevantAudioProcessor::~BrevantAudioProcessor() = default;

void BrevantAudioProcessor::onParameterChanged()
{
    parametersChanged = true;
    presetModified = true;
}

void BrevantAudioProcessor::addParameters()
{
    const auto wrapper = wrapperType;
    const auto changed = [this] { onParameterChanged(); };

    auto addFloat = [&] (const juce::String& id, const juce::String& name, float min, float max, float hostDefault, float initial,
                         const char* label) {
        auto* p = new juce::CustomAudioParameterFloat (id, name, min, max, hostDefault, initial, changed, label, wrapper);
        addParameter (p);
        return p;
    };
    auto addLog = [&] (const juce::String& id, const juce::String& name, double min, double max, double hostDefault, double initial,
                       const char* label) {
        auto* p = new juce::CustomAudioParameterDoubleLog (id, name, min, max, hostDefault, initial, changed, label, wrapper);
        addParameter (p);
        return p;
    };
    auto addChoice = [&] (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int hostDefault,
                          int initial, bool isMeta = false) {
        auto* p = new juce::CustomAudioParameterChoice (id, name, choices, hostDefault, initial, changed, wrapper, isMeta);
        addParameter (p);
        return p;
    };

    // The host automates by index: this order is part of the plug-in's interface.
    paramInput = addFloat ("INPUT", "Input", 0.0f, 40.0f, 20.0f, 0.0f, "dB");
    paramOutput = addFloat ("OUTPUT", "Output", -20.0f, 20.0f, 20.0f, 0.0f, "dB");
    paramMix = addFloat ("MIX", "Mix", 0.0f, 100.0f, 50.0f, 50.0f, "%");
    paramDelayMode = addChoice ("DELAYMODE", "Delay Mode", { "Single", "Ping Pong", "Dual/Stereo" }, 0, 0);
    paramDelayL = addLog ("DELAYL", "Delay Left", 0.1, 6000.0, 100.0, 100.0, "ms");
    paramDelayR = addLog ("DELAYR", "Delay Right", 0.1, 6000.0, 100.0, 100.0, "ms");
    paramDelaySyncL = addChoice ("DELAYSYNCL", "Delay Sync Left", getTempoDivisionNames(), 0, 22);
    paramDelaySyncR = addChoice ("DELAYSYNCR", "Delay Sync Right", getTempoDivisionNames(), 0, 22);
    paramDelayVT = addChoice ("DELAYVT", "Delay Sync Type", { "Free", "BPM", "Host" }, 0, 0);
    paramDelayBPM = new juce::CustomAudioParameterInt ("DELAYBPM", "Delay BPM", 20, 300, 120, 120, changed, "BPM", wrapper);
    addParameter (paramDelayBPM);
    paramFeedback = addFloat ("FEEDBACK", "Feedback", 0.0f, 110.0f, 0.0f, 0.0f, "%");
    paramCFeedback = addFloat ("CFEEDBACK", "Cross Feedback", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramDelaySlew = addFloat ("DELAYSLEW", "Delay Slew", 0.0f, 100.0f, 50.0f, 50.0f, "%");
    paramDlyType = addChoice ("DLYTYPE", "Delay Line Type", { "Old Digital", "Tape", "Modern" }, 2, 2);
    paramFreeze = new juce::CustomAudioParameterBool ("FREEZE", "Freeze / Looper", false, false, changed, "OFF", "ON", wrapper);
    addParameter (paramFreeze);
    paramReverb = addFloat ("REVERB", "Reverb", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramAttack = addFloat ("ATTACK", "Attack", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModAmount = addFloat ("MODAMOUNT", "Mod. Amount", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModRate = addLog ("MODRATE", "Mod. Rate", 0.05, 20.0, 1.0, 1.0, "Hz");
    paramModFiltAmount = addFloat ("MODFILTAMOUNT", "Filter LFO", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModFiltRate = addLog ("MODFILTRATE", "LFO Rate", 0.05, 20.0, 1.0, 1.0, "Hz");
    paramModEnvAmount = addFloat ("MODENVAMOUNT", "Filter EF", -100.0f, 100.0f, 0.0f, 0.0f, "%");

    paramFiltAlgo = addChoice ("FILTALGO", "Filter Type",
                               { "No FX", "Low/High Cut", "Low/High Sh.", "Japanese", "German/Canad." }, 1, 1, true);
    for (int i = 0; i < numFilterParameters; ++i)
    {
        const float value = i == 0 ? 0.0f : 100.0f;
        paramFiltPrm[(size_t) i] = addFloat (("FILTPRM" + juce::String (i + 1)),
                                             ("Filter Prm " + juce::String (i + 1)), 0.0f, 100.0f, value,
                                             value, "%");
    }
    paramFiltLoc = addChoice ("FILTLOC", "Filt. Location", { "Main", "Feedback" }, 0, 0);

    paramFxAlgo = addChoice ("FXALGO", "Effect Type", { "No FX", "Low/High Cut", "Low/High Sh.", "Phaser", "Tremolo" },
                             0, 0, true);
    for (int i = 0; i < numEffectParameters; ++i)
        paramFxPrm[(size_t) i] = addFloat (("FXPRM" + juce::String (i + 1)),
                                           ("Effect Prm " + juce::String (i + 1)), 0.0f, 100.0f, 0.0f, 0.0f,
                                           "%");
    paramEffLoc = addChoice ("EFFLOC", "FX Location", { "Pre-Mix", "Post-Mix" }, 1, 1);

    paramNlAlgo = addChoice ("NLALGO", "Saturation Type", { "No FX", "Hard Clip", "Soft Clip", "Bitcrusher", "Tube" }, 1,
                             1, true);
    for (int i = 0; i < numSaturationParameters; ++i)
        paramNlPrm[(size_t) i] = addFloat (("NLPRM" + juce::String (i + 1)),
                                           ("Sat Prm " + juce::String (i + 1)), 0.0f, 100.0f, 0.0f, 0.0f, "%");
}

const juce::String BrevantAudioProcessor::getName() const
{
    return "Quorvane";
}

void BrevantAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    if (sampleRate > 0.0)
    {
        for (auto* ramp : { &inputGain, &outputGain, &dryLevel, &wetLevel, &reverbDryLevel, &reverbWetLevel })
            ramp->reset (sampleRate, rampSeconds);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            ownFeedback[(size_t) channel].reset (sampleRate, rampSeconds);
            crossFeedback[(size_t) channel].reset (sampleRate, rampSeconds);
        }
    }

    dryBuffer.setSize (numChannels, juce::jmax (0, blockSize));
    preReverbBuffer.setSize (numChannels, juce::jmax (0, blockSize));

    delayWriteIndex.fill (0);
    modWriteIndex.fill (0);

    hostBpm = defaultBpm;
    // A new channel layout may change the feedback rules, so everything is applied again.
    parametersChanged = true;
}

void BrevantAudioProcessor::releaseResources()
{
}

bool BrevantAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void BrevantAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! dataFolderFound)
        return;
}

double BrevantAudioProcessor::getTailLengthSeconds() const
{
    // Echoes and the frozen loop can sound for ever; a VST3 tail of 0 would let hosts cut them.
    return wrapperType == wrapperType_VST3 ? std::numeric_limits<double>::infinity() : 0.0;
}

juce::AudioProcessorEditor* BrevantAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

const juce::String BrevantAudioProcessor::getProgramName (int)
{
    return "default preset";
}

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

    parametersChanged = true;
    presetModified = false;
    sendChangeMessage();
}

juce::String BrevantAudioProcessor::getCurrentPresetPath() const
{
    return currentPresetPath;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevantAudioProcessor();
}

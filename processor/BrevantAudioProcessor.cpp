// The processor as an object: construction, its 40 parameters, preparation and the host's queries.
#include "processor/BrevantAudioProcessor.h"

#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "dsp/SimpleSawtoothLFO.h"
#include "dsp/SimpleSineLFO.h"
#include "dsp/SimpleSquareLFO.h"
#include "dsp/SimpleTriangleLFO.h"
#include "editor/BrevantAudioProcessorEditor.h"
#include "processor/DataFolder.h"
#include "processor/ParameterTable.h"

#include <limits>

namespace
{
// Time every gain, level and feedback ramp takes to reach a new target once prepareToPlay resets
// it with the rate.
constexpr double rampSeconds = 0.05;
// The tempo that hostBpm is set back to at every preparation.
constexpr double defaultBpm = 120.0;

// Builds a StringArray from a C array of texts. The template overload below passes the array's own
// length, so a caller cannot give a wrong count.
juce::StringArray textsOf (const char* const* texts, int count)
{
    return juce::StringArray (texts, count);
}

template <size_t n>
juce::StringArray textsOf (const char* const (&texts)[n])
{
    return textsOf (texts, (int) n);
}
} // namespace

// Both buses default to stereo; isBusesLayoutSupported also accepts mono in and out.
BrevantAudioProcessor::BrevantAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Placeholder of 2 samples until prepareToPlay sizes it for twice the block.
    oversampledBuffer.setSize (numChannels, 2);
    oversampledBuffer.clear();

    // The delay memory is sized by prepareToPlay, for the prepared rate.
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        // All models of a channel point at this one buffer and one write index, so a model switch
        // reads the same recorded history. The pointers stay valid because both arrays are members
        // that live as long as the lines.
        auto& memory = delayBuffers[channel];
        memory.setSize (1, 0);
        // The order of adding fixes the model indices: 0 is zero-fade, 1 is linear with filtered
        // read, and 2 is Thiran allpass, which delayLineType = 2 selects. The same order becomes
        // the dlyType choice names.
        delayLines[channel].add (new DelayLineZeroFade (&memory, &delayWriteIndex[channel]));
        delayLines[channel].add (new DelayLineLinearFiltRead (&memory, &delayWriteIndex[channel]));
        delayLines[channel].add (new DelayLineThiran1AllpassFade (&memory, &delayWriteIndex[channel]));

        // Unlike the delay memory, the modulation memory has a fixed length and is made and
        // cleared here.
        modBuffers[channel].setSize (1, modBufferLength);
        modBuffers[channel].clear();
        modLines[channel].add (new DelayLineLinearFiltRead (&modBuffers[channel], &modWriteIndex[channel]));
    }

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        // The order sets the meaning of lfoIndex: 0 is sine, 1 triangle, 2 sawtooth and 3 square.
        lfos[channel].add (new SimpleSineLFO());
        lfos[channel].add (new SimpleTriangleLFO());
        lfos[channel].add (new SimpleSawtoothLFO());
        lfos[channel].add (new SimpleSquareLFO());
    }

    delayLineType = 2;
    modLineType = 0;
    lfoIndex = 0;
    presetModified = false;
    // Must come after the delay lines are filled, because the dlyType choices take their names
    // from delayLines[0].
    addParameters();

    // Needs paramDelaySyncL, which addParameters has just set. The division names are parsed here
    // once, so the audio thread never parses text.
    for (int i = 0; i < numTempoDivisions; ++i)
        tempoDivisions[(size_t) i] = parseTempoDivision (paramDelaySyncL->choices[i]);

    // With true, each slot's chosen algorithm loads its own values into the generic parameters;
    // this happens before the notifier is given the groups.
    syncFilterParameters (true);
    syncEffectParameters (true);
    syncSaturationParameters (true);
    // Ties each stage to its generic parameters, the set that algorithmLoaded reports to the host
    // for that stage.
    hostNotifier.setGroup (filterStage, { paramFiltPrm.begin(), paramFiltPrm.end() });
    hostNotifier.setGroup (effectStage, { paramFxPrm.begin(), paramFxPrm.end() });
    hostNotifier.setGroup (saturationStage, { paramNlPrm.begin(), paramNlPrm.end() });
    dataFolderFound = checkDataFolders();
    // Makes the first processed block apply every parameter.
    parametersChanged = true;
}

BrevantAudioProcessor::~BrevantAudioProcessor() = default;

// Callback of every parameter except the three algorithm choices. It flags the audio thread to
// reapply parameters and marks the preset as edited.
void BrevantAudioProcessor::onParameterChanged()
{
    parametersChanged = true;
    presetModified = true;
}

void BrevantAudioProcessor::addParameters()
{
    const auto changed = [this] { onParameterChanged(); };

    juce::StringArray delayLineNames;
    for (auto* line : delayLines[0])
        delayLineNames.add (line->getName());

    // The algorithm choices request their algorithm and load its own values into the generic
    // parameters; a host that made the choice is told those values by the notifier.
    auto callbackFor = [this, changed] (int index) -> juce::CustomAudioParameterGeneral::Callback
    {
        switch (index)
        {
            case ParameterIndex::filtAlgo:
                return [this]
                {
                    syncFilterParameters (true);
                    hostNotifier.algorithmLoaded (filterStage);
                };
            case ParameterIndex::fxAlgo:
                return [this]
                {
                    syncEffectParameters (true);
                    hostNotifier.algorithmLoaded (effectStage);
                };
            case ParameterIndex::nlAlgo:
                return [this]
                {
                    syncSaturationParameters (true);
                    hostNotifier.algorithmLoaded (saturationStage);
                };
            default: return changed;
        }
    };

    // Captures delayLineNames by reference; this is safe because it is only called inside the loop
    // below, while that local exists.
    auto choicesFor = [&] (int index)
    {
        switch (index)
        {
            case ParameterIndex::delayMode: return textsOf (delayModeNames);
            case ParameterIndex::delaySyncL:
            case ParameterIndex::delaySyncR: return getTempoDivisionNames();
            case ParameterIndex::delayVT: return textsOf (syncTypeNames);
            case ParameterIndex::dlyType: return delayLineNames;
            case ParameterIndex::filtAlgo: return algorithmNames (filterSlot);
            case ParameterIndex::filtLoc: return textsOf (filterLocationNames);
            case ParameterIndex::fxAlgo: return algorithmNames (effectSlot);
            case ParameterIndex::effLoc: return textsOf (effectLocationNames);
            case ParameterIndex::nlAlgo: return algorithmNames (saturationSlot);
            // Every index that the table declares as a choice must have a case here; any other
            // index asserts in a debug build and gets an empty list.
            default: jassertfalse; return juce::StringArray();
        }
    };

    // The host automates by index: the table's order is part of the plug-in's interface.
    for (int index = 0; index < numParameters; ++index)
    {
        // The table supplies each parameter's class, range, host default, initial value and label.
        const auto& info = parameterTable[index];
        const auto callback = callbackFor (index);
        juce::AudioProcessorParameter* parameter = nullptr;

        switch (info.type)
        {
            case ParameterClass::linear:
                parameter = new juce::CustomAudioParameterFloat (
                    info.id, info.name, (float) info.minimum, (float) info.maximum, (float) info.hostDefault,
                    (float) info.initial, callback, info.label, wrapperType);
                break;
            case ParameterClass::logarithmic:
                parameter = new juce::CustomAudioParameterDoubleLog (info.id, info.name, info.minimum, info.maximum,
                                                                     info.hostDefault, info.initial, callback,
                                                                     info.label, wrapperType);
                break;
            case ParameterClass::integer:
                parameter = new juce::CustomAudioParameterInt (info.id, info.name, (int) info.minimum,
                                                               (int) info.maximum, (int) info.hostDefault,
                                                               (int) info.initial, callback, info.label, wrapperType);
                break;
            case ParameterClass::toggle:
                // A toggle is on when its table value is nonzero. Its two display texts come from
                // freezeTexts.
                parameter = new juce::CustomAudioParameterBool (info.id, info.name, info.hostDefault != 0.0,
                                                                info.initial != 0.0, callback, freezeTexts[0],
                                                                freezeTexts[1], wrapperType);
                break;
            case ParameterClass::choice:
                parameter = new juce::CustomAudioParameterChoice (info.id, info.name, choicesFor (index),
                                                                  (int) info.hostDefault, (int) info.initial, callback,
                                                                  wrapperType, isAlgorithmChoice (index));
                break;
        }

        // Added in table order, so the host's parameter index equals the table index; the
        // processor owns each added parameter.
        addParameter (parameter);
    }

    // getUnchecked and static_cast check nothing. Each index cast below must name a parameter that
    // the table built with the matching class.
    auto at = [this] (int index) { return getParameters().getUnchecked (index); };
    auto linear = [&] (int index) { return static_cast<juce::CustomAudioParameterFloat*> (at (index)); };
    auto logarithmic = [&] (int index) { return static_cast<juce::CustomAudioParameterDoubleLog*> (at (index)); };
    auto choice = [&] (int index) { return static_cast<juce::CustomAudioParameterChoice*> (at (index)); };

    namespace P = ParameterIndex;
    paramInput = linear (P::input);
    paramOutput = linear (P::output);
    paramMix = linear (P::mix);
    paramDelayMode = choice (P::delayMode);
    paramDelayL = logarithmic (P::delayL);
    paramDelayR = logarithmic (P::delayR);
    paramDelaySyncL = choice (P::delaySyncL);
    paramDelaySyncR = choice (P::delaySyncR);
    paramDelayVT = choice (P::delayVT);
    paramDelayBPM = static_cast<juce::CustomAudioParameterInt*> (at (P::delayBPM));
    paramFeedback = linear (P::feedback);
    paramCFeedback = linear (P::cFeedback);
    paramDelaySlew = linear (P::delaySlew);
    paramDlyType = choice (P::dlyType);
    paramFreeze = static_cast<juce::CustomAudioParameterBool*> (at (P::freeze));
    paramReverb = linear (P::reverb);
    paramAttack = linear (P::attack);
    paramModAmount = linear (P::modAmount);
    paramModRate = logarithmic (P::modRate);
    paramModFiltAmount = linear (P::modFiltAmount);
    paramModFiltRate = logarithmic (P::modFiltRate);
    paramModEnvAmount = linear (P::modEnvAmount);
    paramFiltAlgo = choice (P::filtAlgo);
    paramFiltLoc = choice (P::filtLoc);
    paramFxAlgo = choice (P::fxAlgo);
    paramEffLoc = choice (P::effLoc);
    paramNlAlgo = choice (P::nlAlgo);

    // The generic parameters of each stage sit at consecutive table indices, starting at filtPrm1,
    // fxPrm1 and nlPrm1.
    for (int i = 0; i < numFilterParameters; ++i)
        paramFiltPrm[(size_t) i] = linear (P::filtPrm1 + i);
    for (int i = 0; i < numEffectParameters; ++i)
        paramFxPrm[(size_t) i] = linear (P::fxPrm1 + i);
    for (int i = 0; i < numSaturationParameters; ++i)
        paramNlPrm[(size_t) i] = linear (P::nlPrm1 + i);
}

// Names are listed in the slot's own order, so a choice index equals the algorithm index.
juce::StringArray BrevantAudioProcessor::algorithmNames (const AlgorithmSlot& slot)
{
    juce::StringArray names;
    for (int i = 0; i < slot.getNumAlgorithms(); ++i)
        names.add (slot.getAlgorithmName (i));
    return names;
}

void BrevantAudioProcessor::setIComponentHandler (Steinberg::FUnknown* handler)
{
    hostNotifier.setComponentHandler (handler);
}

const juce::String BrevantAudioProcessor::getName() const
{
    return "Quorvane";
}

// Sets up every stage for the rate and block size and clears all signal history.
void BrevantAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    reverb.prepare (sampleRate);

    // The ramps cannot take a rate of 0; nothing is processed at such a rate anyway.
    if (sampleRate > 0.0)
        for (auto* ramp :
             { &inputGain, &outputGain, &dryLevel, &wetLevel, &reverbDryLevel, &reverbWetLevel, &pingPongShare })
            ramp->reset (sampleRate, rampSeconds);

    // jmax guards against a negative block size; a block of 0 gives empty buffers.
    dryBuffer.setSize (numChannels, juce::jmax (0, blockSize));
    preReverbBuffer.setSize (numChannels, juce::jmax (0, blockSize));
    envelope.prepareToPlay (sampleRate);
    // Runs before the lines are prepared below, so that they prepare over memory of the final
    // size.
    prepareDelayMemory();

    // The path first: the lines are prepared for the delay it reads, latency included.
    filterSlot.prepareToPlay (sampleRate, blockSize);
    effectSlot.prepareToPlay (sampleRate, blockSize);
    saturationSlot.prepareToPlay (sampleRate, blockSize);
    // Puts the path where the parameters ask, at once, after the slots know the rate.
    // preparationDelaySamples below depends on it.
    startOnRequestedPath();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = (size_t) channel;
        // The same delay is used for all three models of a channel, so the channel's current model
        // and any later one agree.
        const float delay = preparationDelaySamples (channel);

        for (auto* line : delayLines[c])
        {
            line->prepareToPlay (sampleRate, delay);
            // Each line is reset after prepareToPlay, so every model starts from cleared state.
            line->reset();
        }

        for (auto* line : modLines[c])
        {
            // The modulation line is prepared with a delay of 0.
            line->prepareToPlay (sampleRate, 0.0f);
            line->reset();
        }

        for (auto* lfo : lfos[c])
            lfo->prepareToPlay (sampleRate, 0.0);

        // Restarts writing at the start of memory, in step with the cleared lines.
        delayWriteIndex[c] = 0;
        modWriteIndex[c] = 0;

        // Feedback ramps follow the same guard as the gain ramps above: a rate of 0 leaves them as
        // they were.
        if (sampleRate > 0.0)
        {
            ownFeedback[c].reset (sampleRate, rampSeconds);
            crossFeedback[c].reset (sampleRate, rampSeconds);
        }
    }

    // Room for a block at twice the rate: the loop shapes its wet samples in runs.
    oversampledBuffer.setSize (numChannels, 2 * juce::jmax (1, blockSize));
    // One channel for each RunChannel entry (the reads and writes of each side), with at least one
    // sample.
    runBuffer.setSize (numRunChannels, juce::jmax (1, blockSize));
    oversampledBuffer.clear();
    oversamplerL.reset();
    oversamplerR.reset();

    hostBpm = defaultBpm;
    // A new channel layout may change the feedback rules, and a new rate the oscillators' steps,
    // so everything is applied again.
    parametersChanged = true;
}

// A buffer that already has delayMemoryLength samples is kept as it is, so preparing again at
// another rate neither reallocates it nor re-zeroes it. After a resize, each line of the channel
// is told the new length.
void BrevantAudioProcessor::prepareDelayMemory()
{
    // Made at the first preparation rather than at construction: a host that only scans the plug-in
    // never pays for zeroing it.
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        if (delayBuffers[channel].getNumSamples() == delayMemoryLength)
            continue;

        delayBuffers[channel].setSize (1, delayMemoryLength);
        for (auto* line : delayLines[channel])
            line->takeMemoryLength();
    }
}

void BrevantAudioProcessor::releaseResources()
{
    // The delay memory stays until the next preparation: a block that a host sends without one
    // still finds memory of the size the lines were prepared for.
}

// Only mono to mono and stereo to stereo are accepted; unequal input and output sets are refused.
bool BrevantAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

// Other formats report no tail.
double BrevantAudioProcessor::getTailLengthSeconds() const
{
    // Echoes and the frozen loop can sound for ever; a VST3 tail of 0 would let hosts cut them.
    return wrapperType == wrapperType_VST3 ? std::numeric_limits<double>::infinity() : 0.0;
}

juce::AudioProcessorEditor* BrevantAudioProcessor::createEditor()
{
    return new BrevantAudioProcessorEditor (*this);
}

// Only program 0 exists; any other index is ignored.
void BrevantAudioProcessor::setCurrentProgram (int index)
{
    if (index == 0)
        loadDefaultPreset();
}

// The one program has a fixed name, whatever index is asked for.
const juce::String BrevantAudioProcessor::getProgramName (int)
{
    return "default preset";
}

// JUCE's plug-in factory; the wrapper that calls it takes ownership of the returned processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevantAudioProcessor();
}

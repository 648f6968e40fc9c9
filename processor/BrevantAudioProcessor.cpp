#include "processor/BrevantAudioProcessor.h"

#include "dsp/AlignedMemory.h"
#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "dsp/SimpleSawtoothLFO.h"
#include "dsp/SimpleSineLFO.h"
#include "dsp/SimpleSquareLFO.h"
#include "dsp/SimpleTriangleLFO.h"
#include "parameters/ParameterText.h"
#include "processor/DataFolder.h"
#include "processor/TempoDivisions.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double rampSeconds = 0.05;
constexpr double defaultBpm = 120.0;
const char* const stateTag = "QUORVANEXML1.0.5";
const char* const olderStateTag = "QUORVANEXML";
const char* const presetAttribute = "PRESET";
constexpr int olderEffectCount = 4;

constexpr float silentDb = -100.0f;      // gains at or below it are 0
constexpr float expanderRangeDb = 60.0f; // "ATTACK" 0 ... 100 % spans -40 ... +20 dB
constexpr float expanderLowestDb = -40.0f;
constexpr float expanderHighestDb = 20.0f;
constexpr int minimumDelaySamples = 10;
constexpr double modulationSeconds = 0.0075; // centre of the modulation line, swung by the oscillator
constexpr float outputClip = 4.0f;
constexpr float percent = 0.01f;
constexpr float modulationDepthPerPercent = 0.005f;

float decibelsToGain (float dB) noexcept
{
    return dB > silentDb ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}

/** Keeps a non-finite sample out of the delay memory, where the feedback would keep it for ever. */
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Delay in samples for the loop: x limited to [10, length], and 10 for NaN. */
float limitDelay (float x, int length) noexcept
{
    return x >= (float) minimumDelaySamples ? juce::jmin (x, (float) length) : (float) minimumDelaySamples;
}

void clipBlock (float* samples, int numSamples) noexcept
{
    // NaN fails both comparisons and becomes 0.
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        samples[i] = x <= outputClip ? (x >= -outputClip ? x : -outputClip) : (x > outputClip ? outputClip : 0.0f);
    }
}
} // namespace

BrevantAudioProcessor::BrevantAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    oversampledBuffer.setSize (numChannels, 2);
    oversampledBuffer.clear();

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto& memory = delayBuffers[channel];
        memory.setSize (1, delayBufferLength);
        memory.clear();
        delayLines[channel].add (new DelayLineZeroFade (&memory, &delayWriteIndex[channel]));
        delayLines[channel].add (new DelayLineLinearFiltRead (&memory, &delayWriteIndex[channel]));
        delayLines[channel].add (new DelayLineThiran1AllpassFade (&memory, &delayWriteIndex[channel]));

        modBuffers[channel].setSize (1, modBufferLength);
        modBuffers[channel].clear();
        modLines[channel].add (new DelayLineLinearFiltRead (&modBuffers[channel], &modWriteIndex[channel]));
    }

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        lfos[channel].add (new SimpleSineLFO());
        lfos[channel].add (new SimpleTriangleLFO());
        lfos[channel].add (new SimpleSawtoothLFO());
        lfos[channel].add (new SimpleSquareLFO());
    }

    delayLineType = 2;
    modLineType = 0;
    lfoIndex = 0;
    presetModified = false;
    addParameters();

    for (int i = 0; i < numTempoDivisions; ++i)
        tempoDivisions[(size_t) i] = parseTempoDivision (paramDelaySyncL->choices[i]);

    syncFilterParameters (true);
    syncEffectParameters (true);
    syncSaturationParameters (true);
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

    auto addFloat = [&] (const juce::String& id, const juce::String& name, float min, float max, float hostDefault,
                         float initial, const char* label)
    {
        auto* p =
            new juce::CustomAudioParameterFloat (id, name, min, max, hostDefault, initial, changed, label, wrapper);
        addParameter (p);
        return p;
    };
    auto addLog = [&] (const juce::String& id, const juce::String& name, double min, double max, double hostDefault,
                       double initial, const char* label)
    {
        auto* p =
            new juce::CustomAudioParameterDoubleLog (id, name, min, max, hostDefault, initial, changed, label, wrapper);
        addParameter (p);
        return p;
    };
    auto addChoice = [&] (const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                          int hostDefault, int initial, bool isMeta = false,
                          juce::CustomAudioParameterGeneral::Callback callback = {})
    {
        auto* p = new juce::CustomAudioParameterChoice (id, name, choices, hostDefault, initial,
                                                        callback ? std::move (callback) : changed, wrapper, isMeta);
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
    paramDelayBPM =
        new juce::CustomAudioParameterInt ("DELAYBPM", "Delay BPM", 20, 300, 120, 120, changed, "BPM", wrapper);
    addParameter (paramDelayBPM);
    paramFeedback = addFloat ("FEEDBACK", "Feedback", 0.0f, 110.0f, 0.0f, 0.0f, "%");
    paramCFeedback = addFloat ("CFEEDBACK", "Cross Feedback", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramDelaySlew = addFloat ("DELAYSLEW", "Delay Slew", 0.0f, 100.0f, 50.0f, 50.0f, "%");
    juce::StringArray delayLineNames;
    for (auto* line : delayLines[0])
        delayLineNames.add (line->getName());
    paramDlyType = addChoice ("DLYTYPE", "Delay Line Type", delayLineNames, 2, 2);
    paramFreeze =
        new juce::CustomAudioParameterBool ("FREEZE", "Freeze / Looper", false, false, changed, "OFF", "ON", wrapper);
    addParameter (paramFreeze);
    paramReverb = addFloat ("REVERB", "Reverb", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramAttack = addFloat ("ATTACK", "Attack", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModAmount = addFloat ("MODAMOUNT", "Mod. Amount", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModRate = addLog ("MODRATE", "Mod. Rate", 0.05, 20.0, 1.0, 1.0, "Hz");
    paramModFiltAmount = addFloat ("MODFILTAMOUNT", "Filter LFO", 0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramModFiltRate = addLog ("MODFILTRATE", "LFO Rate", 0.05, 20.0, 1.0, 1.0, "Hz");
    paramModEnvAmount = addFloat ("MODENVAMOUNT", "Filter EF", -100.0f, 100.0f, 0.0f, 0.0f, "%");

    paramFiltAlgo =
        addChoice ("FILTALGO", "Filter Type", { "No FX", "Low/High Cut", "Low/High Sh.", "Japanese", "German/Canad." },
                   1, 1, true, [this] { syncFilterParameters (true); });
    for (int i = 0; i < numFilterParameters; ++i)
    {
        const float value = i == 0 ? 0.0f : 100.0f;
        paramFiltPrm[(size_t) i] = addFloat (("FILTPRM" + juce::String (i + 1)), ("Filter Prm " + juce::String (i + 1)),
                                             0.0f, 100.0f, value, value, "%");
    }
    paramFiltLoc = addChoice ("FILTLOC", "Filt. Location", { "Main", "Feedback" }, 0, 0);

    paramFxAlgo = addChoice ("FXALGO", "Effect Type", { "No FX", "Low/High Cut", "Low/High Sh.", "Phaser", "Tremolo" },
                             0, 0, true, [this] { syncEffectParameters (true); });
    for (int i = 0; i < numEffectParameters; ++i)
        paramFxPrm[(size_t) i] = addFloat (("FXPRM" + juce::String (i + 1)), ("Effect Prm " + juce::String (i + 1)),
                                           0.0f, 100.0f, 0.0f, 0.0f, "%");
    paramEffLoc = addChoice ("EFFLOC", "FX Location", { "Pre-Mix", "Post-Mix" }, 1, 1);

    paramNlAlgo = addChoice ("NLALGO", "Saturation Type", { "No FX", "Hard Clip", "Soft Clip", "Bitcrusher", "Tube" },
                             1, 1, true, [this] { syncSaturationParameters (true); });
    for (int i = 0; i < numSaturationParameters; ++i)
        paramNlPrm[(size_t) i] = addFloat (("NLPRM" + juce::String (i + 1)), ("Sat Prm " + juce::String (i + 1)), 0.0f,
                                           100.0f, 0.0f, 0.0f, "%");
}

const juce::String BrevantAudioProcessor::getName() const
{
    return "Quorvane";
}

void BrevantAudioProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    reverb.prepare (sampleRate, blockSize);

    // The ramps cannot take a rate of 0; nothing is processed at such a rate anyway.
    if (sampleRate > 0.0)
        for (auto* ramp : { &inputGain, &outputGain, &dryLevel, &wetLevel, &reverbDryLevel, &reverbWetLevel })
            ramp->reset (sampleRate, rampSeconds);

    dryBuffer.setSize (numChannels, juce::jmax (0, blockSize));
    preReverbBuffer.setSize (numChannels, juce::jmax (0, blockSize));
    envelope.prepareToPlay (sampleRate);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = (size_t) channel;
        const float delay = preparationDelaySamples (channel);

        for (auto* line : delayLines[c])
        {
            line->prepareToPlay (sampleRate, delay);
            line->reset();
        }

        for (auto* line : modLines[c])
        {
            line->prepareToPlay (sampleRate, 0.0f);
            line->reset();
        }

        for (auto* lfo : lfos[c])
            lfo->prepareToPlay (sampleRate, 0.0);

        delayWriteIndex[c] = 0;
        modWriteIndex[c] = 0;

        if (sampleRate > 0.0)
        {
            ownFeedback[c].reset (sampleRate, rampSeconds);
            crossFeedback[c].reset (sampleRate, rampSeconds);
        }
    }

    // Preparing them once per channel, as the channels are walked, would change nothing more.
    filterSlot.prepareToPlay (sampleRate, blockSize);
    effectSlot.prepareToPlay (sampleRate, blockSize);
    saturationSlot.prepareToPlay (sampleRate, blockSize);

    oversamplerL.reset();
    oversamplerR.reset();

    hostBpm = defaultBpm;
    // A new channel layout may change the feedback rules, and a new rate the oscillators' steps,
    // so everything is applied again.
    parametersChanged = true;
}

float BrevantAudioProcessor::preparationDelaySamples (int channel) const
{
    const float x = (float) (getDelayTimeSeconds (channel) * getSampleRate()) - 1.0f;
    const int length = delayLines[(size_t) channel][delayLineType]->getLength();
    return x >= 1.0f ? juce::jmin (x, (float) length) : 1.0f;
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

void BrevantAudioProcessor::updateFromParameters()
{
    inputGain.setTargetValue (decibelsToGain (paramInput->value.load()));
    outputGain.setTargetValue (decibelsToGain (paramOutput->value.load()));

    const float mix = paramMix->getValue();
    if (mix > 0.5f)
    {
        dryLevel.setTargetValue (1.0f - (mix - 0.5f) * 2.0f);
        wetLevel.setTargetValue (1.0f);
    }
    else
    {
        dryLevel.setTargetValue (1.0f);
        wetLevel.setTargetValue (2.0f * mix);
    }

    const float reverbAmount = paramReverb->getValue();
    reverbDryLevel.setTargetValue (1.0f - reverbAmount);
    reverbWetLevel.setTargetValue (reverbAmount);

    const float attack = paramAttack->getValue();
    float threshold = silentDb;
    if (attack != 0.0f)
    {
        const float t = expanderRangeDb * attack + expanderLowestDb;
        threshold = t < silentDb ? silentDb : juce::jmin (t, expanderHighestDb);
    }
    envelope.setThreshold (threshold);

    const float g = paramFeedback->value.load() * percent;
    const float h = paramCFeedback->value.load() * percent;
    const int type = juce::jlimit (0, delayLines[0].size() - 1, paramDlyType->index.load());
    const int mode = paramDelayMode->index.load();
    const bool monoInput = getTotalNumInputChannels() == 1;
    const float slewHz = std::pow (10.0f, 4.0f * (1.0f - paramDelaySlew->getValue()) - 2.0f);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = (size_t) channel;
        float own = g;
        float cross = 0.0f;

        if (! monoInput && mode == 1) // "Ping Pong": the left line hears the right one, and only that
        {
            own = 0.0f;
            cross = channel == 0 ? g : 0.0f;
        }
        else if (! monoInput && mode == 2) // "Dual/Stereo"
        {
            own = g > 0.0f && h > 0.0f ? g * (1.0f - h) : g;
            cross = h;
        }

        ownFeedback[c].setTargetValue (own);
        crossFeedback[c].setTargetValue (cross);

        auto* line = delayLines[c][type];
        if (type != delayLineType)
        {
            // Not reset: every model reads the memory and write position the old one wrote.
            line->prepareToPlay (getSampleRate(), preparationDelaySamples (channel));
            line->continueLoopFrom (*delayLines[c][delayLineType]);
        }

        line->setSlewFrequency (slewHz);
    }

    delayLineType = type;

    const auto modulationRate = (float) paramModRate->value.load();
    const float modulationDepth = paramModAmount->value.load() * modulationDepthPerPercent;
    for (auto& channelLfos : lfos)
    {
        channelLfos[lfoIndex]->setFrequency (modulationRate);
        channelLfos[lfoIndex]->setAmplitude (modulationDepth);
    }

    filterSlot.setLfoAmount (paramModFiltAmount->value.load() * percent);
    filterSlot.setLfoRate ((float) paramModFiltRate->value.load());
    filterSlot.setEnvelopeAmount (paramModEnvAmount->value.load() * percent);

    pushGenericParameters (filterSlot, paramFiltPrm.data(), numFilterParameters);
    pushGenericParameters (effectSlot, paramFxPrm.data(), numEffectParameters);
    pushGenericParameters (saturationSlot, paramNlPrm.data(), numSaturationParameters);
}

void BrevantAudioProcessor::pushGenericParameters (AlgorithmSlot& slot,
                                                   juce::CustomAudioParameterFloat* const* generics, int count)
{
    auto* algorithm = slot.getRequestedAlgorithm();
    if (algorithm == nullptr)
        return;

    const auto& own = algorithm->getParameters();
    for (int j = 0; j < own.size(); ++j)
        own.getUnchecked (j)->setValue (j < count ? generics[j]->getValue() : 0.0f);
}

float BrevantAudioProcessor::getDelayTimeSeconds (int channel) const
{
    const bool rightSide = channel != 0 && paramDelayMode->index.load() >= 2;
    const auto* delay = rightSide ? paramDelayR : paramDelayL;
    const auto* sync = rightSide ? paramDelaySyncR : paramDelaySyncL;
    double bpm = 0.0;

    switch (paramDelayVT->index.load())
    {
        case 0: return (float) delay->value.load() * 0.001f;
        case 1: bpm = paramDelayBPM->value.load(); break;
        default:
            // processBlock stores the play head's tempo before anything asks for a delay.
            bpm = hostBpm.load();
            break;
    }

    const int index = sync->index.load();
    if (! juce::isPositiveAndBelow (index, numTempoDivisions))
        return (float) tempoDivisionToSeconds (TempoDivision {}, bpm);

    return (float) tempoDivisionToSeconds (tempoDivisions[(size_t) index], bpm);
}

void BrevantAudioProcessor::syncFilterParameters (bool algorithmChanged)
{
    syncSlotParameters (filterSlot, *paramFiltAlgo, paramFiltPrm.data(), numFilterParameters, algorithmChanged);
}

void BrevantAudioProcessor::syncEffectParameters (bool algorithmChanged)
{
    syncSlotParameters (effectSlot, *paramFxAlgo, paramFxPrm.data(), numEffectParameters, algorithmChanged);
}

void BrevantAudioProcessor::syncSaturationParameters (bool algorithmChanged)
{
    syncSlotParameters (saturationSlot, *paramNlAlgo, paramNlPrm.data(), numSaturationParameters, algorithmChanged);
}

void BrevantAudioProcessor::syncSlotParameters (AlgorithmSlot& slot, const juce::CustomAudioParameterChoice& choice,
                                                juce::CustomAudioParameterFloat* const* generics, int count,
                                                bool algorithmChanged)
{
    slot.setIndex (choice.index.load());
    auto* algorithm = slot.getRequestedAlgorithm();

    if (algorithm == nullptr)
    {
        // No algorithm behind this choice yet, so no generic parameter is written that would set the flags.
        if (algorithmChanged)
            onParameterChanged();
        return;
    }

    const auto& own = algorithm->getParameters();

    if (algorithmChanged)
    {
        for (int j = 0; j < count; ++j)
            generics[j]->setValueNotifyingHost (j < own.size() ? own.getUnchecked (j)->getValue() : 0.0f);
    }
    else
    {
        for (int j = 0; j < own.size() && j < count; ++j)
            own.getUnchecked (j)->setValue (generics[j]->getValue());
    }
}

void BrevantAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! dataFolderFound)
        return;

    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    if (numInputs <= 0)
        return;

    for (int c = numInputs; c < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    // The tempo first, so that a delay computed while applying parameters already uses it.
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0) // anything else would silence or stall the echoes
                    hostBpm.store (*bpm);

    if (parametersChanged.exchange (false))
        updateFromParameters();

    // Hosts may send more than they announced: the buffers hold the prepared size, so go piecewise.
    const int prepared = dryBuffer.getNumSamples();
    const int total = buffer.getNumSamples();

    if (prepared <= 0)
        return;

    for (int start = 0; start < total; start += prepared)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numInputs, start,
                                        juce::jmin (prepared, total - start));
        processPiece (piece, numInputs);
    }
}

void BrevantAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int numInputs)
{
    const int n = buffer.getNumSamples();
    const int numStereo = juce::jmin (numInputs, (int) numChannels);

    applyGainRamp (buffer, inputGain);

    for (int c = 0; c < numStereo; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, n);

    freezeOn = paramFreeze->value.load();
    filterInFeedback = paramFiltLoc->index.load() == 1;
    oversamplingOn = saturationSlot.getIndex() != 0 || filterSlot.getIndex() > 2;

    if (numInputs == 1)
        processMonoDelay (buffer.getWritePointer (0), n);
    else
        processStereoDelay (buffer.getWritePointer (0), buffer.getWritePointer (1), n);

    filterSlot.processEndOfBlock();
    saturationSlot.processEndOfBlock();
    envelope.flushDenormals();

    const bool effectAfterMix = paramEffLoc->index.load() == 1;

    if (! effectAfterMix)
        applyInsertEffect (buffer, numInputs);

    mixWithRamps (buffer, wetLevel, dryBuffer, dryLevel);

    if (effectAfterMix)
        applyInsertEffect (buffer, numInputs);

    for (int c = 0; c < numStereo; ++c)
        preReverbBuffer.copyFrom (c, 0, buffer, c, 0, n);

    if (reverbWetLevel.isSmoothing() || reverbWetLevel.getTargetValue() != 0.0f)
    {
        for (int c = 0; c < numInputs; ++c)
            reverb.process (buffer.getWritePointer (c), n, c);

        mixWithRamps (buffer, reverbWetLevel, preReverbBuffer, reverbDryLevel);
    }
    else
    {
        // Kept at their targets while unused, so that raising "REVERB" later fades in only the reverb.
        reverbDryLevel.setCurrentAndTargetValue (reverbDryLevel.getTargetValue());
        reverbWetLevel.setCurrentAndTargetValue (reverbWetLevel.getTargetValue());
    }

    for (int c = 0; c < numInputs; ++c)
        clipBlock (buffer.getWritePointer (c), n);

    applyGainRamp (buffer, outputGain);
}

void BrevantAudioProcessor::applyGainRamp (juce::AudioBuffer<float>& buffer, juce::LinearSmoothedValue<float>& gain)
{
    const int n = buffer.getNumSamples();

    if (! gain.isSmoothing())
    {
        buffer.applyGain (gain.getTargetValue());
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float g = gain.getNextValue();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.getWritePointer (c)[i] *= g;
    }
}

void BrevantAudioProcessor::mixWithRamps (juce::AudioBuffer<float>& buffer, juce::LinearSmoothedValue<float>& level,
                                          const juce::AudioBuffer<float>& other,
                                          juce::LinearSmoothedValue<float>& otherLevel)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (buffer.getNumChannels(), other.getNumChannels());

    if (! level.isSmoothing() && ! otherLevel.isSmoothing())
    {
        buffer.applyGain (level.getTargetValue());
        for (int c = 0; c < channels; ++c)
            buffer.addFrom (c, 0, other, c, 0, n, otherLevel.getTargetValue());
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float a = otherLevel.getNextValue();
        const float b = level.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            float* out = buffer.getWritePointer (c);
            out[i] = out[i] * b + other.getSample (c, i) * a;
        }
    }
}

inline void BrevantAudioProcessor::shapeWetMono (float& x)
{
    if (oversamplingOn)
    {
        oversamplerL.processSamplesUp (&x, 1);
        float* twice = oversampledBuffer.getWritePointer (0);

        if (! filterInFeedback)
        {
            filterSlot.processMonoSample (twice[0]);
            filterSlot.processMonoSample (twice[1]);
        }

        saturationSlot.processMonoSample (twice[0]);
        saturationSlot.processMonoSample (twice[1]);
        oversamplerL.processSamplesDown (&x, 1);
        return;
    }

    float history = x;
    oversamplerL.processSamplesUp (&history, 1);
    oversamplerL.processSamplesDown (&history, 1);

    if (! filterInFeedback)
        filterSlot.processMonoSample (x);

    saturationSlot.processMonoSample (x);
}

inline void BrevantAudioProcessor::shapeWetStereo (float& left, float& right)
{
    if (oversamplingOn)
    {
        oversamplerL.processSamplesUp (&left, 1);
        oversamplerR.processSamplesUp (&right, 1);
        float* twiceL = oversampledBuffer.getWritePointer (0);
        float* twiceR = oversampledBuffer.getWritePointer (1);

        if (! filterInFeedback)
        {
            filterSlot.processStereoSample (twiceL[0], twiceR[0]);
            filterSlot.processStereoSample (twiceL[1], twiceR[1]);
        }

        saturationSlot.processStereoSample (twiceL[0], twiceR[0]);
        saturationSlot.processStereoSample (twiceL[1], twiceR[1]);
        oversamplerL.processSamplesDown (&left, 1);
        oversamplerR.processSamplesDown (&right, 1);
        return;
    }

    float historyL = left, historyR = right;
    oversamplerL.processSamplesUp (&historyL, 1);
    oversamplerR.processSamplesUp (&historyR, 1);
    oversamplerL.processSamplesDown (&historyL, 1);
    oversamplerR.processSamplesDown (&historyR, 1);

    if (! filterInFeedback)
        filterSlot.processStereoSample (left, right);

    saturationSlot.processStereoSample (left, right);
}

void BrevantAudioProcessor::processMonoDelay (float* io, int numSamples)
{
    auto* line = delayLines[0][delayLineType];
    auto* modLine = modLines[0][modLineType];
    auto* lfo = lfos[0][lfoIndex];
    const float* dry = dryBuffer.getReadPointer (0);
    const double sampleRate = getSampleRate();
    const int latency = oversamplingOn ? oversamplerL.latency : 0;

    // Constant over the block, so taken once rather than per sample.
    const float d =
        limitDelay ((float) (getDelayTimeSeconds (0) * sampleRate) - 1.0f - (float) latency, line->getLength());
    const int loopLength = juce::roundToInt (d);
    const auto modLength = (float) modLine->getLength();
    const auto modulationScale = (float) (modulationSeconds * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float u = (lfo->getNextSample() + 1.0f) * modulationScale;
        const float m = u >= 1.0f ? juce::jmin (u, modLength) : 1.0f;

        const float y = line->readSample (d);
        float x = modLine->readSample (m);
        shapeWetMono (x);

        if (! freezeOn)
        {
            float fb = ownFeedback[0].getNextValue() * x;
            if (filterInFeedback)
                filterSlot.processMonoSample (fb);

            const float in = dry[i];
            const float e = envelope.getExpanderGain (in);
            line->writeSample (finiteOrZero (e * in - fb));
        }
        else
        {
            line->freezeStep (loopLength);
        }

        modLine->writeSample (y);
        io[i] = x;
    }

    line->flushDenormals();
    modLine->flushDenormals();
}

void BrevantAudioProcessor::processStereoDelay (float* left, float* right, int numSamples)
{
    auto* lineL = delayLines[0][delayLineType];
    auto* lineR = delayLines[1][delayLineType];
    auto* modLineL = modLines[0][modLineType];
    auto* modLineR = modLines[1][modLineType];
    auto* lfoL = lfos[0][lfoIndex];
    auto* lfoR = lfos[1][lfoIndex];
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    const double sampleRate = getSampleRate();
    const auto latency = (float) (oversamplingOn ? oversamplerL.latency : 0);
    const bool pingPong = paramDelayMode->index.load() == 1;

    const float dL = limitDelay ((float) (getDelayTimeSeconds (0) * sampleRate) - 1.0f - latency, lineL->getLength());
    const float dR = limitDelay ((float) (getDelayTimeSeconds (1) * sampleRate) - 1.0f - latency, lineR->getLength());
    const int loopL = juce::roundToInt (dL);
    const int loopR = juce::roundToInt (dR);
    const auto modLengthL = (float) modLineL->getLength();
    const auto modLengthR = (float) modLineR->getLength();
    const auto modulationScale = (float) (modulationSeconds * sampleRate);

    // Without a running ramp the feedback amounts are the ramps' targets for the whole block.
    const bool feedbackRamping = ownFeedback[0].isSmoothing() || ownFeedback[1].isSmoothing()
        || crossFeedback[0].isSmoothing() || crossFeedback[1].isSmoothing();
    const float steadyOwnL = ownFeedback[0].getTargetValue(), steadyOwnR = ownFeedback[1].getTargetValue();
    const float steadyCrossL = crossFeedback[0].getTargetValue(), steadyCrossR = crossFeedback[1].getTargetValue();

    for (int i = 0; i < numSamples; ++i)
    {
        const float vL = lfoL->getNextSample();
        const float vR = lfoR->getNextSample();
        // In single precision: within one rounding of the double-precision product, at a
        // fraction of its cost per sample.
        const float uL = (vL + 1.0f) * modulationScale;
        const float uR = (vR + 1.0f) * modulationScale;
        const float mL = uL >= 1.0f ? juce::jmin (uL, modLengthL) : 1.0f;
        const float mR = uR >= 1.0f ? juce::jmin (uR, modLengthR) : 1.0f;

        const float yL = lineL->readSample (dL);
        const float yR = lineR->readSample (dR);
        float xL = modLineL->readSample (mL);
        float xR = modLineR->readSample (mR);
        shapeWetStereo (xL, xR);

        float inL, inR;
        if (pingPong)
        {
            inL = (dryL[i] + dryR[i]) * 0.5f;
            inR = xL;
        }
        else
        {
            inL = dryL[i];
            inR = dryR[i];
        }

        float oL = steadyOwnL, cL = steadyCrossL, oR = steadyOwnR, cR = steadyCrossR;
        if (feedbackRamping)
        {
            oL = ownFeedback[0].getNextValue();
            cL = crossFeedback[0].getNextValue();
            oR = ownFeedback[1].getNextValue();
            cR = crossFeedback[1].getNextValue();
        }
        float fbL = xR * cL + xL * oL;
        float fbR = xR * oR + xL * cR;

        if (filterInFeedback)
            filterSlot.processStereoSample (fbL, fbR);

        const float detectorInput = (inL + inR) * 0.5f;

        if (! freezeOn)
        {
            const float e = envelope.getExpanderGain (detectorInput);
            lineL->writeSample (finiteOrZero (e * inL - fbL));
        }
        else
        {
            lineL->freezeStep (loopL);
        }

        modLineL->writeSample (yL);
        left[i] = xL;

        if (! freezeOn)
        {
            const float e = envelope.getExpanderGain (detectorInput);
            lineR->writeSample (finiteOrZero (e * inR - fbR));
        }
        else
        {
            lineR->freezeStep (loopR);
        }

        modLineR->writeSample (yR);
        right[i] = xR;
    }

    lineL->flushDenormals();
    modLineL->flushDenormals();
    lineR->flushDenormals();
    modLineR->flushDenormals();
}

void BrevantAudioProcessor::applyInsertEffect (juce::AudioBuffer<float>& buffer, int numInputs)
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);

    if (numInputs == 1)
    {
        for (int i = 0; i < n; ++i)
            effectSlot.processMonoSample (left[i]);
    }
    else
    {
        float* right = buffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
            effectSlot.processStereoSample (left[i], right[i]);
    }

    effectSlot.processEndOfBlock();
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrevantAudioProcessor();
}

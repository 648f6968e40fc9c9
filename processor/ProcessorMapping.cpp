// From parameters to engine settings: gains, mix, feedback per delay mode, delay times, the
// delay-line model, the oscillators, the expander, and the generic parameters of the algorithms.
#include "processor/BrevantAudioProcessor.h"

#include "processor/ParameterTable.h"

#include <cmath>

namespace
{
constexpr float silentDb = -100.0f;      // gains at or below it are 0
constexpr float expanderRangeDb = 60.0f; // "ATTACK" 0 ... 100 % spans -40 ... +20 dB
constexpr float expanderLowestDb = -40.0f;
constexpr float expanderHighestDb = 20.0f;
constexpr float percent = 0.01f;
constexpr float modulationDepthPerPercent = 0.005f;

float decibelsToGain (float dB) noexcept
{
    return dB > silentDb ? std::pow (10.0f, 0.05f * dB) : 0.0f;
}
} // namespace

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

    pingPongShare.setTargetValue (! monoInput && mode == DelayMode::pingPong ? 1.0f : 0.0f);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto c = (size_t) channel;
        float own = g;
        float cross = 0.0f;

        if (! monoInput && mode == DelayMode::pingPong) // the left line hears the right one, and only that
        {
            own = 0.0f;
            cross = channel == 0 ? g : 0.0f;
        }
        else if (! monoInput && mode == DelayMode::dualStereo)
        {
            own = g > 0.0f && h > 0.0f ? g * (1.0f - h) : g;
            cross = h;
        }

        ownFeedback[c].setTargetValue (own);
        crossFeedback[c].setTargetValue (cross);

        delayLines[c][type]->setSlewFrequency (slewHz);
    }

    // The loop moves to another model through a crossfade (followRequestedDelayModel).
    requestedDelayLineType = type;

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

    pushGenericParameters (filterSlot, filterGenericsOwner, paramFiltPrm.data(), numFilterParameters);
    pushGenericParameters (effectSlot, effectGenericsOwner, paramFxPrm.data(), numEffectParameters);
    pushGenericParameters (saturationSlot, saturationGenericsOwner, paramNlPrm.data(), numSaturationParameters);
}

void BrevantAudioProcessor::pushGenericParameters (AlgorithmSlot& slot, std::atomic<int>& genericsOwner,
                                                   juce::CustomAudioParameterFloat* const* generics, int count)
{
    // Only while the generic parameters hold the requested algorithm's values: a choice callback on
    // another thread may be loading a newly chosen algorithm's values into them right now.
    const int index = slot.getIndex();
    const int owner = genericsOwner.load();
    if (owner < 0 || ownerIndex (owner) != index)
        return;

    auto* algorithm = slot.getAlgorithm (index);
    const auto& own = algorithm->getParameters();
    std::array<float, numEffectParameters> values {};
    const int n = juce::jmin (own.size(), (int) values.size());

    for (int j = 0; j < n; ++j)
        values[(size_t) j] = j < count ? generics[j]->getValue() : 0.0f;

    // Read before any new loading began (each loading makes a new owner, so even a switch away and
    // back is seen), so these are the values of this algorithm.
    if (genericsOwner.load() != owner || slot.getIndex() != index)
        return;

    for (int j = 0; j < n; ++j)
        own.getUnchecked (j)->setValue (values[(size_t) j]);
}

float BrevantAudioProcessor::getDelayTimeSeconds (int channel) const
{
    const bool rightSide = channel != 0 && paramDelayMode->index.load() >= DelayMode::dualStereo;
    const auto* delay = rightSide ? paramDelayR : paramDelayL;
    const auto* sync = rightSide ? paramDelaySyncR : paramDelaySyncL;
    double bpm = 0.0;

    switch (paramDelayVT->index.load())
    {
        case SyncType::free: return (float) delay->value.load() * 0.001f;
        case SyncType::bpm: bpm = paramDelayBPM->value.load(); break;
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
    syncSlotParameters (filterSlot, filterGenericsOwner, *paramFiltAlgo, paramFiltPrm.data(), numFilterParameters,
                        algorithmChanged);
}

void BrevantAudioProcessor::syncEffectParameters (bool algorithmChanged)
{
    syncSlotParameters (effectSlot, effectGenericsOwner, *paramFxAlgo, paramFxPrm.data(), numEffectParameters,
                        algorithmChanged);
}

void BrevantAudioProcessor::syncSaturationParameters (bool algorithmChanged)
{
    syncSlotParameters (saturationSlot, saturationGenericsOwner, *paramNlAlgo, paramNlPrm.data(),
                        numSaturationParameters, algorithmChanged);
}

void BrevantAudioProcessor::syncSlotParameters (AlgorithmSlot& slot, std::atomic<int>& genericsOwner,
                                                const juce::CustomAudioParameterChoice& choice,
                                                juce::CustomAudioParameterFloat* const* generics, int count,
                                                bool algorithmChanged)
{
    const int index = choice.index.load();

    if (algorithmChanged)
    {
        // The generic parameters change hands: until they hold the new algorithm's own values the
        // audio thread copies nothing between them and any algorithm.
        genericsOwner.store (-1);
        slot.setIndex (index);
        const auto& own = slot.getAlgorithm (index)->getParameters();

        for (int j = 0; j < count; ++j)
            generics[j]->setValueNotifyingHost (j < own.size() ? own.getUnchecked (j)->getValue() : 0.0f);

        genericsOwner.store (newOwner (index));
        return;
    }

    slot.setIndex (index);
    const auto& own = slot.getAlgorithm (index)->getParameters();

    for (int j = 0; j < own.size() && j < count; ++j)
        own.getUnchecked (j)->setValue (generics[j]->getValue());

    genericsOwner.store (newOwner (index));
}

int BrevantAudioProcessor::newOwner (int index) noexcept
{
    // The algorithm's index in the low bits, a count of loadings above it; never negative.
    const int generation = (genericsGeneration.fetch_add (1) + 1) & 0x0fffffff;
    return (generation << ownerIndexBits) | index;
}

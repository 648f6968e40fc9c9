// The per-block signal path: input gain, the delay loop (ProcessorDelayLoop.cpp), the insert effect,
// dry/wet mix, reverb, clip and output gain.
#include "processor/BrevantAudioProcessor.h"

#include "processor/ParameterTable.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr float outputClip = 4.0f;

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
    bool playing = false;
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
        {
            playing = position->getIsPlaying();
            if (const auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0) // anything else would silence or stall the echoes
                    hostBpm.store (*bpm);
        }
    hostNotifier.blockStarts (playing);

    if (parametersChanged.exchange (false))
        updateFromParameters();

    // Hosts may send more than they announced: the buffers hold the prepared size, so go piecewise.
    const int prepared = dryBuffer.getNumSamples();
    const int total = buffer.getNumSamples();

    if (prepared <= 0)
        return;

    for (int start = 0; start < total;)
    {
        // A switch of the path is made between two pieces, so a piece ends where the dip bottoms out.
        followRequestedPath();
        const int length = juce::jmin (prepared, total - start, switchDip.samplesToBottom());
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numInputs, start, length);
        processPiece (piece, numInputs);
        start += length;
    }
}

bool BrevantAudioProcessor::oversamplingRequested() const noexcept
{
    return saturationSlot.getIndex() != 0 || filterSlot.getIndex() > 2;
}

void BrevantAudioProcessor::startOnRequestedPath()
{
    filterInFeedback = paramFiltLoc->index.load() == FilterLocation::feedback;
    effectAfterMix = paramEffLoc->index.load() == EffectLocation::postMix;
    oversamplingOn = oversamplingRequested();

    for (auto* slot : std::initializer_list<AlgorithmSlot*> { &filterSlot, &saturationSlot, &effectSlot })
    {
        slot->holdAtPassThrough (false);
        slot->switchNow();
    }

    switchDip.prepare (getSampleRate());
    updateSlotRates();

    delayLineType = requestedDelayLineType = juce::jlimit (0, delayLines[0].size() - 1, paramDlyType->index.load());
    for (auto& crossfade : modelCrossfades)
        crossfade.prepare (getSampleRate());
    compensateLatencyInLines();
}

namespace
{
/** Moves a stage to another place in the signal path through "No FX": it fades out where it is, moves
    while it passes its input through (the same sound in either place), and fades in where it goes. */
void moveThroughPassThrough (AlgorithmSlot& slot, bool& place, bool wanted) noexcept
{
    const bool moving = place != wanted;
    slot.holdAtPassThrough (moving);

    if (moving && slot.isPassingThrough())
    {
        place = wanted;
        slot.holdAtPassThrough (false);
    }
}
} // namespace

void BrevantAudioProcessor::followRequestedPath() noexcept
{
    moveThroughPassThrough (filterSlot, filterInFeedback, paramFiltLoc->index.load() == FilterLocation::feedback);
    moveThroughPassThrough (effectSlot, effectAfterMix, paramEffLoc->index.load() == EffectLocation::postMix);

    // The oversampler's latency cannot be faded in or out: the wet signal dips to silence, and at the
    // bottom the stages switch at once, change rate, and the delay takes the latency off or back.
    if (oversamplingRequested() != oversamplingOn)
        switchDip.start();

    if (switchDip.isAtBottom())
    {
        oversamplingOn = oversamplingRequested();
        filterSlot.switchNow();
        saturationSlot.switchNow();
        compensateLatencyInLines();
        switchDip.rise();
    }

    updateSlotRates();
    followRequestedDelayModel();
}

float BrevantAudioProcessor::pathLatency() const noexcept
{
    return oversamplingOn ? (float) oversamplerL.latency : 0.0f;
}

void BrevantAudioProcessor::compensateLatencyInLines() noexcept
{
    for (auto& channelLines : delayLines)
        for (auto* line : channelLines)
            line->setLatencyCompensation (pathLatency());
}

void BrevantAudioProcessor::followRequestedDelayModel() noexcept
{
    // One crossfade at a time: a change asked for during one waits until it has ended.
    if (requestedDelayLineType == delayLineType || modelCrossfades[0].isRunning())
        return;

    for (size_t c = 0; c < numChannels; ++c)
        modelCrossfades[c].start (*delayLines[c][delayLineType], *delayLines[c][requestedDelayLineType],
                                  preparationDelaySamples ((int) c));

    delayLineType = requestedDelayLineType;
}

void BrevantAudioProcessor::updateSlotRates() noexcept
{
    const double rate = getSampleRate();
    if (! (rate > 0.0))
        return;

    filterSlot.setProcessingRate (oversamplingOn && ! filterInFeedback ? 2.0 * rate : rate);
    saturationSlot.setProcessingRate (oversamplingOn ? 2.0 * rate : rate);
}

void BrevantAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, int numInputs)
{
    const int n = buffer.getNumSamples();
    const int numStereo = juce::jmin (numInputs, (int) numChannels);

    applyGainRamp (buffer, inputGain);

    for (int c = 0; c < numStereo; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, n);

    freezeOn = paramFreeze->value.load();

    if (numInputs == 1)
        processMonoDelay (buffer.getWritePointer (0), n);
    else
        processStereoDelay (buffer.getWritePointer (0), buffer.getWritePointer (1), n);

    filterSlot.processEndOfBlock();
    saturationSlot.processEndOfBlock();
    envelope.flushDenormals();

    if (! effectAfterMix)
        applyInsertEffect (buffer, numInputs);

    mixWithRamps (buffer, wetLevel, dryBuffer, dryLevel);

    if (effectAfterMix)
        applyInsertEffect (buffer, numInputs);

    for (int c = 0; c < numStereo; ++c)
        preReverbBuffer.copyFrom (c, 0, buffer, c, 0, n);

    if (reverbWetLevel.isSmoothing() || reverbWetLevel.getTargetValue() != 0.0f)
    {
        // Rendering offline, the reverb's preparation is waited for rather than skipped, so that a
        // render keeps the reverb's start and does not depend on how fast it ran. Real time never waits.
        if (isNonRealtime())
            reverb.waitWhilePreparing();

        // Not fed while it rests: what it heard before would otherwise sound again now.
        if (reverbResting)
        {
            reverb.reset();
            reverbResting = false;
        }

        for (int c = 0; c < numInputs; ++c)
            reverb.process (buffer.getWritePointer (c), n, c);

        mixWithRamps (buffer, reverbWetLevel, preReverbBuffer, reverbDryLevel);
    }
    else
    {
        reverbResting = true;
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
        effectSlot.processStereoBlock (left, buffer.getWritePointer (1), n);
    }

    effectSlot.processEndOfBlock();
}

// The per-block signal path: input gain, the delay loops with feedback, modulation, filter,
// saturation and freeze, the insert effect, dry/wet mix, reverb, clip and output gain.
#include "processor/BrevantAudioProcessor.h"

#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "dsp/Limit.h"
#include "dsp/SimpleSineLFO.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

namespace
{
constexpr int minimumDelaySamples = 10;
constexpr float outputClip = 4.0f;

/** Keeps a non-finite sample out of the delay memory, where the feedback would keep it for ever. */
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

/** Delay in samples for the loop: x limited to [10, length], and 10 for NaN. */
float limitDelay (float x, int length) noexcept
{
    return limitOrLow (x, (float) minimumDelaySamples, (float) length);
}

struct MainDelay
{
    float samples;  // where the main line reads
    int loopLength; // what a freeze loops
};

/** The main line's delay for an echo at the set time: the line's own one-sample step, the
    oversampler's latency and the modulation line's centre delay each add to the echo's way round,
    so they are taken off the read delay. A frozen loop repeats the whole set length. */
MainDelay mainDelay (float seconds, double sampleRate, float latency, int length) noexcept
{
    const float x = (float) (seconds * sampleRate) - 1.0f - latency;
    const auto centre = modulationCentreSamples (sampleRate);
    return { limitDelay (x - centre, length), juce::roundToInt (limitDelay (x, length)) };
}

// Where an idle filter modulation's follower listens in the loop, when it is idle.
enum FilterFollower
{
    busy, // the filter slot runs in full, or not in the loop
    idleAtMain,
    idleInFeedback
};

/** Stands in for an idle follower where none listens. */
struct NoFollower
{
    void detector (float) noexcept {}
};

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
        switchDip.rise();
    }

    updateSlotRates();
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

template <typename Line>
void BrevantAudioProcessor::writeInput (Line& line, float input, float feedback, float detectorInput)
{
    // The expander's detector steps only while the line takes input.
    const float e = envelope.getExpanderGain (detectorInput);
    line.writeSample (finiteOrZero (e * input - feedback));
}

template <typename Loop>
void BrevantAudioProcessor::withBlockModels (Loop&& loop)
{
    // One loop per delay model and oscillator, chosen once per block, so that their calls bind
    // statically and inline. The loop receives null pointers of the two classes, as type tags.
    auto withOscillator = [&] (auto* lineTag)
    {
        const bool sines = dynamic_cast<SimpleSineLFO*> (lfos[0][lfoIndex]) != nullptr
            && dynamic_cast<SimpleSineLFO*> (lfos[1][lfoIndex]) != nullptr;
        if (sines)
            loop (lineTag, static_cast<SimpleSineLFO*> (nullptr));
        else
            loop (lineTag, static_cast<AbstractLFO*> (nullptr));
    };

    switch (delayLineType)
    {
        case DelayModel::oldDigital: withOscillator (static_cast<DelayLineZeroFade*> (nullptr)); break;
        case DelayModel::tape: withOscillator (static_cast<DelayLineLinearFiltRead*> (nullptr)); break;
        default: withOscillator (static_cast<DelayLineThiran1AllpassFade*> (nullptr)); break;
    }
}

void BrevantAudioProcessor::processMonoDelay (float* io, int numSamples)
{
    withBlockModels (
        [&] (auto* lineTag, auto* oscillatorTag)
        {
            using Line = std::remove_pointer_t<decltype (lineTag)>;
            using Oscillator = std::remove_pointer_t<decltype (oscillatorTag)>;
            processMonoLoop (static_cast<Line&> (*delayLines[0][delayLineType]),
                             static_cast<Oscillator&> (*lfos[0][lfoIndex]), io, numSamples);
        });
}

template <typename Line, typename Oscillator>
void BrevantAudioProcessor::processMonoLoop (Line& line, Oscillator& lfo, float* io, int numSamples)
{
    auto& modLine = modulationLine (0);
    const float* dry = dryBuffer.getReadPointer (0);
    const double sampleRate = getSampleRate();
    const int latency = oversamplingOn ? oversamplerL.latency : 0;

    // Constant over the block, so taken once rather than per sample.
    const auto [d, loopLength] = mainDelay (getDelayTimeSeconds (0), sampleRate, (float) latency, line.getLength());
    const auto modLength = (float) modLine.getLength();
    const auto modulationScale = modulationCentreSamples (sampleRate);
    const bool dipping = ! switchDip.isIdle();

    for (int i = 0; i < numSamples; ++i)
    {
        const float u = (lfo.getNextSample() + 1.0f) * modulationScale;
        const float m = limitOrLow (u, 1.0f, modLength);

        const float y = line.readSample (d);
        float x = modLine.readSample (m);
        shapeWetMono (x);
        if (dipping)
            x *= switchDip.nextGain();

        if (! freezeOn)
        {
            float fb = ownFeedback[0].getNextValue() * x;
            if (filterInFeedback)
                filterSlot.processMonoSample (fb);

            writeInput (line, dry[i], fb, dry[i]);
        }
        else
        {
            line.freezeStep (loopLength);
        }

        modLine.writeSample (y);
        io[i] = x;
    }

    line.flushDenormals();
    modLine.flushDenormals();
}

void BrevantAudioProcessor::processStereoDelay (float* left, float* right, int numSamples)
{
    withBlockModels (
        [&] (auto* lineTag, auto* oscillatorTag)
        {
            using Line = std::remove_pointer_t<decltype (lineTag)>;
            using Oscillator = std::remove_pointer_t<decltype (oscillatorTag)>;
            processStereoRuns (static_cast<Line&> (*delayLines[0][delayLineType]),
                               static_cast<Line&> (*delayLines[1][delayLineType]),
                               static_cast<Oscillator&> (*lfos[0][lfoIndex]),
                               static_cast<Oscillator&> (*lfos[1][lfoIndex]), left, right, numSamples);
        });
}

DelayLineLinearFiltRead& BrevantAudioProcessor::modulationLine (int channel)
{
    // The modulation line is always the smoothed, linearly interpolated model.
    return static_cast<DelayLineLinearFiltRead&> (*modLines[(size_t) channel][modLineType]);
}

template <typename Line, typename Oscillator>
void BrevantAudioProcessor::processStereoRuns (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR,
                                               float* left, float* right, int numSamples)
{
    constexpr float notSettled = std::numeric_limits<float>::quiet_NaN();
    auto& modLineL = modulationLine (0);
    auto& modLineR = modulationLine (1);
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    const double sampleRate = getSampleRate();
    const auto latency = (float) (oversamplingOn ? oversamplerL.latency : 0);
    // The lines' inputs follow the delay mode; on a change between ping-pong routing and the
    // others they cross-fade over the ramp instead of jumping.
    const bool routingRamping = pingPongShare.isSmoothing();
    const bool pingPong = pingPongShare.getTargetValue() == 1.0f;

    const auto [dL, loopL] = mainDelay (getDelayTimeSeconds (0), sampleRate, latency, lineL.getLength());
    const auto [dR, loopR] = mainDelay (getDelayTimeSeconds (1), sampleRate, latency, lineR.getLength());
    const auto modLengthL = (float) modLineL.getLength();
    const auto modLengthR = (float) modLineR.getLength();
    const auto modulationScale = modulationCentreSamples (sampleRate);

    // Without a running ramp the feedback amounts are the ramps' targets for the whole block.
    const bool feedbackRamping = ownFeedback[0].isSmoothing() || ownFeedback[1].isSmoothing()
        || crossFeedback[0].isSmoothing() || crossFeedback[1].isSmoothing();
    const float steadyOwnL = ownFeedback[0].getTargetValue(), steadyOwnR = ownFeedback[1].getTargetValue();
    const float steadyCrossL = crossFeedback[0].getTargetValue(), steadyCrossR = crossFeedback[1].getTargetValue();

    // What stays the same over the block is decided here, once.
    filterSlot.applyPendingChange();
    saturationSlot.applyPendingChange();
    envelope.refreshIfDirty();

    // The expander off and its gain at rest: only its detector moves.
    const float restingGain = envelope.restingGain();
    const bool expanderResting = restingGain == restingGain;

    // The modulation line at rest: its oscillators silent, its smoothers settled at the centre delay.
    float modDelayL = notSettled, modDelayR = notSettled;
    const float modRestL = limitOrLow (modulationScale, 1.0f, modLengthL);
    const float modRestR = limitOrLow (modulationScale, 1.0f, modLengthR);
    if constexpr (std::is_same_v<Oscillator, SimpleSineLFO>)
        if (lfoL.isSilent() && lfoR.isSilent())
        {
            modDelayL = modLineL.settledDelay (modRestL);
            modDelayR = modLineR.settledDelay (modRestR);
        }
    const bool modulationResting = modDelayL == modDelayL && modDelayR == modDelayR;
    const bool dipping = ! switchDip.isIdle();

    // Pass-through: the wet samples stay as they are, the oversamplers' histories are brought up to
    // date at the end, and an idle filter modulation only has its follower listen.
    const bool shaping = oversamplingOn || ! filterSlot.isPassingThrough() || ! saturationSlot.isPassingThrough();
    const bool filterIdle = filterSlot.isModulationIdle();
    const bool followerOnlyAtMain = ! filterInFeedback && ! shaping && filterIdle;
    const bool followerOnlyInFeedback = filterInFeedback && filterIdle && filterSlot.isPassingThrough();

    // A run of samples is read before any of its samples is written, so no run may be longer than
    // the shortest delay of the loop; a loop being left (its first write rewrites the memory) and
    // delays near the whole memory (their reads wrap round) go sample by sample.
    int runLimit = numSamples;
    if (! freezeOn)
    {
        const float shortest = juce::jmin (lineL.shortestDelay (dL), lineR.shortestDelay (dR));
        const float longest = juce::jmax (lineL.longestDelay (dL), lineR.longestDelay (dR));
        const bool readsWrap = ! (longest < (float) (juce::jmin (lineL.getLength(), lineR.getLength()) - 2));
        runLimit = lineL.isLooping() || lineR.isLooping() || readsWrap || ! (shortest >= 3.0f)
            ? 1
            : juce::jmin (numSamples, (int) shortest - 2);
    }

    // The resting modulation line is written before it is read: no run may reach round its memory.
    if (modulationResting)
        runLimit = juce::jlimit (1, juce::jmax (1, runLimit),
                                 (int) (juce::jmin (modLengthL - modDelayL, modLengthR - modDelayR)) - 3);

    // The feedback and the lines' inputs of count samples, through the expander, from the wet
    // samples and the dry input. The followers step with their states in locals (registers): the
    // expander's detector once per line written, an idle filter modulation's once per sample.
    auto feedbackAndInputs = [&] (auto filterFollowerAt, auto makeFilterFollower, const float* wetL, const float* wetR,
                                  const float* dryRunL, const float* dryRunR, float* inputL, float* inputR, int count)
    {
        constexpr int followerAt = decltype (filterFollowerAt)::value;
        EnvelopeFollower::Stepper expander (envelope);
        auto filterFollower = makeFilterFollower();

        // Copies, so that the loop holds them in registers rather than reading them through the
        // closure after every store.
        const bool frozen = freezeOn, resting = expanderResting, crossFading = routingRamping;
        const bool pingPongRouting = pingPong, feedbackRamps = feedbackRamping;
        const bool filterOnFeedback = filterInFeedback;
        const float rest = restingGain;
        const float ownL = steadyOwnL, ownR = steadyOwnR, crossL = steadyCrossL, crossR = steadyCrossR;

        for (int i = 0; i < count; ++i)
        {
            const float xL = wetL[i], xR = wetR[i];
            const float drL = dryRunL[i], drR = dryRunR[i];

            float inL, inR;
            if (crossFading)
            {
                const float share = pingPongShare.getNextValue();
                inL = drL + share * ((drL + drR) * 0.5f - drL);
                inR = drR + share * (xL - drR);
            }
            else if (pingPongRouting)
            {
                inL = (drL + drR) * 0.5f;
                inR = xL;
            }
            else
            {
                inL = drL;
                inR = drR;
            }

            float oL = ownL, cL = crossL, oR = ownR, cR = crossR;
            if (feedbackRamps)
            {
                oL = ownFeedback[0].getNextValue();
                cL = crossFeedback[0].getNextValue();
                oR = ownFeedback[1].getNextValue();
                cR = crossFeedback[1].getNextValue();
            }
            float fbL = xR * cL + xL * oL;
            float fbR = xR * oR + xL * cR;

            if constexpr (followerAt == idleInFeedback)
                filterFollower.detector ((fbL + fbR) * 0.5f);
            else if constexpr (followerAt == idleAtMain)
                filterFollower.detector ((xL + xR) * 0.5f);
            else if (filterOnFeedback)
                filterSlot.processStereoSample (fbL, fbR);

            if (frozen)
                continue;

            const float detectorInput = (inL + inR) * 0.5f;
            float gainL = rest, gainR = rest;
            if (resting)
            {
                expander.detector (detectorInput);
                expander.detector (detectorInput);
            }
            else
            {
                gainL = expander.expanderGain (detectorInput);
                gainR = expander.expanderGain (detectorInput);
            }

            inputL[i] = finiteOrZero (gainL * inL - fbL);
            inputR[i] = finiteOrZero (gainR * inR - fbR);
        }
    };

    // With the follower an idle filter modulation needs, if any.
    auto withFilterFollower = [&] (auto&& run)
    {
        auto idleFollower = [this] { return filterSlot.idleFollower(); };
        if (followerOnlyInFeedback)
            run (std::integral_constant<int, idleInFeedback>(), idleFollower);
        else if (followerOnlyAtMain)
            run (std::integral_constant<int, idleAtMain>(), idleFollower);
        else
            run (std::integral_constant<int, busy>(), [] { return NoFollower(); });
    };

    for (int start = 0; start < numSamples; start += runLimit)
    {
        const int runLength = juce::jmin (runLimit, numSamples - start);
        float* runL = left + start;
        float* runR = right + start;

        // The lines' reads for the whole run, before any of its writes, each at the write position of
        // its own sample; while frozen, each followed by the loop's step.
        float* yL = runBuffer.getWritePointer (delayedL);
        float* yR = runBuffer.getWritePointer (delayedR);
        if (freezeOn)
        {
            for (int i = 0; i < runLength; ++i)
            {
                yL[i] = lineL.readSample (dL);
                yR[i] = lineR.readSample (dR);
                lineL.freezeStep (loopL);
                lineR.freezeStep (loopR);
            }
        }
        else if constexpr (std::is_same_v<Line, DelayLineThiran1AllpassFade>)
        {
            Line::readPairRun (lineL, dL, yL, lineR, dR, yR, runLength);
        }
        else
        {
            lineL.readRunFrom (lineL.getWritePosition(), dL, yL, runLength);
            lineR.readRunFrom (lineR.getWritePosition(), dR, yR, runLength);
        }

        if (modulationResting)
        {
            // The modulation line at its resting delay, written before it is read: its reads reach
            // only samples written before their own.
            const int modStartL = modLineL.getWritePosition(), modStartR = modLineR.getWritePosition();
            modLineL.writeRun (yL, runLength);
            modLineR.writeRun (yR, runLength);
            modLineL.readRunFrom (modStartL, modRestL, runL, runLength);
            modLineR.readRunFrom (modStartR, modRestR, runR, runLength);
        }
        else
        {
            // The moving modulation line, sample by sample.
            for (int i = 0; i < runLength; ++i)
            {
                const float vL = lfoL.getNextSample();
                const float vR = lfoR.getNextSample();
                // In single precision: within one rounding of the double-precision product, at a
                // fraction of its cost per sample.
                const float uL = (vL + 1.0f) * modulationScale;
                const float uR = (vR + 1.0f) * modulationScale;
                runL[i] = modLineL.readSample (limitOrLow (uL, 1.0f, modLengthL));
                runR[i] = modLineR.readSample (limitOrLow (uR, 1.0f, modLengthR));
                modLineL.writeSample (yL[i]);
                modLineR.writeSample (yR[i]);
            }
        }

        shapeWetRun (runL, runR, runLength, shaping, filterIdle);
        if (dipping)
            switchDip.apply (runL, runR, runLength);

        // The feedback and the lines' writes, through the expander.
        float* inputL = runBuffer.getWritePointer (writtenL);
        float* inputR = runBuffer.getWritePointer (writtenR);
        withFilterFollower (
            [&] (auto followerAt, auto makeFollower) {
                feedbackAndInputs (followerAt, makeFollower, runL, runR, dryL + start, dryR + start, inputL, inputR,
                                   runLength);
            });

        if (! freezeOn)
        {
            lineL.writeRun (inputL, runLength);
            lineR.writeRun (inputR, runLength);
        }
    }

    if constexpr (std::is_same_v<Oscillator, SimpleSineLFO>)
        if (modulationResting)
        {
            lfoL.skipSilent (numSamples);
            lfoR.skipSilent (numSamples);
        }

    if (followerOnlyAtMain || followerOnlyInFeedback)
        filterSlot.finishIdle (numSamples);

    if (! shaping)
    {
        oversamplerL.keepHistory (left, numSamples);
        oversamplerR.keepHistory (right, numSamples);
    }

    lineL.flushDenormals();
    modLineL.flushDenormals();
    lineR.flushDenormals();
    modLineR.flushDenormals();
}

void BrevantAudioProcessor::shapeWetRun (float* left, float* right, int n, bool shaping, bool filterIdle)
{
    if (oversamplingOn)
    {
        oversamplerL.processSamplesUp (left, n);
        oversamplerR.processSamplesUp (right, n);
        float* twiceL = oversampledBuffer.getWritePointer (0);
        float* twiceR = oversampledBuffer.getWritePointer (1);

        if (! filterInFeedback)
            filterSlot.processStereoBlock (twiceL, twiceR, 2 * n);

        saturationSlot.processStereoBlock (twiceL, twiceR, 2 * n);
        oversamplerL.processSamplesDown (left, n);
        oversamplerR.processSamplesDown (right, n);
        return;
    }

    if (shaping)
    {
        oversamplerL.keepHistory (left, n);
        oversamplerR.keepHistory (right, n);

        if (! filterInFeedback)
            filterSlot.processStereoBlock (left, right, n);

        saturationSlot.processStereoBlock (left, right, n);
        return;
    }

    // "No FX" in both slots: only a moving filter modulation has anything to do.
    if (! filterInFeedback && ! filterIdle)
        filterSlot.processStereoBlock (left, right, n);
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

// The delay loops: the main lines, the modulation line, the wet samples' filter and saturation, the
// feedback through the expander, and freeze. The stereo loop goes in runs of samples, one stage after
// the other over the whole run; the mono loop goes sample by sample with the same per-sample pieces.
#include "processor/BrevantAudioProcessor.h"

#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayLineThiran1AllpassFade.h"
#include "dsp/DelayLineZeroFade.h"
#include "dsp/Limit.h"
#include "dsp/SimpleSineLFO.h"
#include "processor/ParameterTable.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr int minimumDelaySamples = 10;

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

/** The modulation line's delay for an oscillator value: the centre delay swung by the oscillator. In
    single precision: within one rounding of the double-precision product, at a fraction of its cost. */
forcedinline float modulationDelay (float oscillator, float centre, float length) noexcept
{
    return limitOrLow ((oscillator + 1.0f) * centre, 1.0f, length);
}

} // namespace

float BrevantAudioProcessor::preparationDelaySamples (int channel) const
{
    // Where the delay loop reads.
    const int length = delayLines[(size_t) channel][delayLineType]->getLength();
    return mainDelay (getDelayTimeSeconds (channel), getSampleRate(), pathLatency(), length).samples;
}

/** The feedback stage's settings for a block, held by value in its loop so that they stay in registers. */
struct BrevantAudioProcessor::FeedbackSettings
{
    bool frozen;          // nothing is written
    bool expanderResting; // the expander off and its gain at rest: only its detector moves
    float restingGain;
    bool routingRamping; // the inputs cross-fade between ping-pong routing and the others
    bool pingPong;
    bool ramping; // the feedback amounts move; otherwise the steady ones hold for the block
    float ownL, ownR, crossL, crossR;
    bool filterInFeedback; // the filter slot runs on the feedback, sample by sample
};

/** What the stereo loop decides once per block. */
struct BrevantAudioProcessor::StereoBlock
{
    float delayL, delayR; // where the main lines read
    int loopL, loopR;     // what a freeze loops
    float modLengthL, modLengthR;
    float modulationScale;    // the modulation line's centre delay in samples
    float modRestL, modRestR; // its delays while the oscillators are silent
    bool modulationResting;   // the oscillators silent and the smoothers settled at rest
    float modulationRoom;     // then the samples between the settled delay and the memory's end
    bool shaping;             // a slot or the oversampling works on the wet samples
    bool filterIdle;          // the filter's modulation has nothing to do
    bool dipping;             // the wet signal dips for a switch of the oversampling
    bool filterSkipped;       // the filter slot does not run this block: finishIdle counts its samples
    FeedbackSettings feedback;
    int runLimit;
};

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

    if (modelCrossfades[0].isRunning())
    {
        withOscillator (static_cast<DelayModelCrossfade*> (nullptr));
        return;
    }

    switch (delayLineType)
    {
        case DelayModel::oldDigital: withOscillator (static_cast<DelayLineZeroFade*> (nullptr)); break;
        case DelayModel::tape: withOscillator (static_cast<DelayLineLinearFiltRead*> (nullptr)); break;
        default: withOscillator (static_cast<DelayLineThiran1AllpassFade*> (nullptr)); break;
    }
}

template <typename Line>
Line& BrevantAudioProcessor::blockLine (int channel)
{
    if constexpr (std::is_same_v<Line, DelayModelCrossfade>)
        return modelCrossfades[(size_t) channel];
    else
        return static_cast<Line&> (*delayLines[(size_t) channel][delayLineType]);
}

DelayLineLinearFiltRead& BrevantAudioProcessor::modulationLine (int channel)
{
    // The modulation line is always the smoothed, linearly interpolated model.
    return static_cast<DelayLineLinearFiltRead&> (*modLines[(size_t) channel][modLineType]);
}

// ---- Mono ----

void BrevantAudioProcessor::processMonoDelay (float* io, int numSamples)
{
    withBlockModels (
        [&] (auto* lineTag, auto* oscillatorTag)
        {
            using Line = std::remove_pointer_t<decltype (lineTag)>;
            using Oscillator = std::remove_pointer_t<decltype (oscillatorTag)>;
            processMonoLoop (blockLine<Line> (0), static_cast<Oscillator&> (*lfos[0][lfoIndex]), io, numSamples);
        });
}

template <typename Line, typename Oscillator>
void BrevantAudioProcessor::processMonoLoop (Line& line, Oscillator& lfo, float* io, int numSamples)
{
    auto& modLine = modulationLine (0);
    const float* dry = dryBuffer.getReadPointer (0);
    const double sampleRate = getSampleRate();

    // Constant over the block, so taken once rather than per sample.
    const auto [d, loopLength] = mainDelay (getDelayTimeSeconds (0), sampleRate, pathLatency(), line.getLength());
    const auto modLength = (float) modLine.getLength();
    const auto modulationScale = modulationCentreSamples (sampleRate);
    const bool dipping = ! switchDip.isIdle();

    for (int i = 0; i < numSamples; ++i)
    {
        const float m = modulationDelay (lfo.getNextSample(), modulationScale, modLength);

        const float y = line.readSample (d);
        float x = modLine.readSample (m);
        shapeWetMono (x);
        if (dipping)
            x *= switchDip.nextGain();

        // The feedback moves on while frozen too, as in stereo, so that a change asked for during
        // the freeze (an amount, the filter's algorithm or place) completes.
        float fb = ownFeedback[0].getNextValue() * x;
        if (filterInFeedback)
            filterSlot.processMonoSample (fb);

        if (! freezeOn)
            writeInput (line, dry[i], fb, dry[i]);
        else
            line.freezeStep (loopLength);

        modLine.writeSample (y);
        io[i] = x;
    }

    line.flushDenormals();
    modLine.flushDenormals();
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

// ---- Stereo: the block's decisions ----

template <typename Line, typename Oscillator>
BrevantAudioProcessor::StereoBlock BrevantAudioProcessor::planStereoBlock (Line& lineL, Line& lineR, Oscillator& lfoL,
                                                                           Oscillator& lfoR, int numSamples)
{
    auto& modLineL = modulationLine (0);
    auto& modLineR = modulationLine (1);
    const double sampleRate = getSampleRate();
    const float latency = pathLatency();

    StereoBlock block {};
    block.feedback = feedbackSettings();
    const auto left = mainDelay (getDelayTimeSeconds (0), sampleRate, latency, lineL.getLength());
    const auto right = mainDelay (getDelayTimeSeconds (1), sampleRate, latency, lineR.getLength());
    block.delayL = left.samples;
    block.delayR = right.samples;
    block.loopL = left.loopLength;
    block.loopR = right.loopLength;
    block.modLengthL = (float) modLineL.getLength();
    block.modLengthR = (float) modLineR.getLength();
    block.modulationScale = modulationCentreSamples (sampleRate);

    // What stays the same over the block is decided here, once.
    filterSlot.applyPendingChange();
    saturationSlot.applyPendingChange();
    envelope.refreshIfDirty();
    block.feedback.restingGain = envelope.restingGain();
    block.feedback.expanderResting = block.feedback.restingGain == block.feedback.restingGain;

    planModulationRest (block, lfoL, lfoR);
    block.dipping = ! switchDip.isIdle();
    planShaping (block);
    block.runLimit = runLimitFor (block, lineL, lineR, numSamples);
    return block;
}

BrevantAudioProcessor::FeedbackSettings BrevantAudioProcessor::feedbackSettings() const noexcept
{
    FeedbackSettings s {};
    s.frozen = freezeOn;
    // The lines' inputs follow the delay mode; on a change between ping-pong routing and the
    // others they cross-fade over the ramp instead of jumping.
    s.routingRamping = pingPongShare.isSmoothing();
    s.pingPong = pingPongShare.getTargetValue() == 1.0f;
    // Without a running ramp the feedback amounts are the ramps' targets for the whole block.
    s.ramping = ownFeedback[0].isSmoothing() || ownFeedback[1].isSmoothing() || crossFeedback[0].isSmoothing()
        || crossFeedback[1].isSmoothing();
    s.ownL = ownFeedback[0].getTargetValue();
    s.ownR = ownFeedback[1].getTargetValue();
    s.crossL = crossFeedback[0].getTargetValue();
    s.crossR = crossFeedback[1].getTargetValue();
    s.filterInFeedback = filterInFeedback;
    return s;
}

template <typename Oscillator>
void BrevantAudioProcessor::planModulationRest (StereoBlock& block, Oscillator& lfoL, Oscillator& lfoR)
{
    // At rest the oscillators are silent and the smoothers settled at the centre delay.
    constexpr float notSettled = std::numeric_limits<float>::quiet_NaN();
    float settledL = notSettled, settledR = notSettled;
    block.modRestL = limitOrLow (block.modulationScale, 1.0f, block.modLengthL);
    block.modRestR = limitOrLow (block.modulationScale, 1.0f, block.modLengthR);

    if constexpr (std::is_same_v<Oscillator, SimpleSineLFO>)
        if (lfoL.isSilent() && lfoR.isSilent())
        {
            settledL = modulationLine (0).settledDelay (block.modRestL);
            settledR = modulationLine (1).settledDelay (block.modRestR);
        }

    block.modulationResting = settledL == settledL && settledR == settledR;
    if (block.modulationResting)
        block.modulationRoom = juce::jmin (block.modLengthL - settledL, block.modLengthR - settledR);
}

void BrevantAudioProcessor::planShaping (StereoBlock& block) noexcept
{
    // Pass-through: the wet samples stay as they are, the oversamplers' histories are brought up to
    // date at the end, and a filter passing through with an idle modulation is not run at all.
    block.shaping = oversamplingOn || ! filterSlot.isPassingThrough() || ! saturationSlot.isPassingThrough();
    block.filterIdle = filterSlot.isModulationIdle();

    const bool idleInFeedback = filterInFeedback && block.filterIdle && filterSlot.isPassingThrough();
    block.filterSkipped = idleInFeedback || (! filterInFeedback && ! block.shaping && block.filterIdle);
    block.feedback.filterInFeedback = filterInFeedback && ! idleInFeedback;
}

template <typename Line>
int BrevantAudioProcessor::runLimitFor (const StereoBlock& block, const Line& lineL, const Line& lineR,
                                        int numSamples) const noexcept
{
    // A run of samples is read before any of its samples is written, so no run may be longer than
    // the shortest delay of the loop; a loop being left (its first write rewrites the memory) and
    // delays near the whole memory (their reads wrap round) go sample by sample.
    int limit = numSamples;
    if constexpr (std::is_same_v<Line, DelayModelCrossfade>)
    {
        // A model change reads both models sample by sample, each at its own sample's write position.
        juce::ignoreUnused (block, lineL, lineR);
        return 1;
    }
    else if (! freezeOn)
    {
        const float dL = block.delayL, dR = block.delayR;
        const float shortest = juce::jmin (lineL.shortestDelay (dL), lineR.shortestDelay (dR));
        const float longest = juce::jmax (lineL.longestDelay (dL), lineR.longestDelay (dR));
        const bool readsWrap = ! (longest < (float) (juce::jmin (lineL.getLength(), lineR.getLength()) - 2));
        limit = lineL.isLooping() || lineR.isLooping() || readsWrap || ! (shortest >= 3.0f)
            ? 1
            : juce::jmin (numSamples, (int) shortest - 2);
    }

    // The resting modulation line is written before it is read: no run may reach round its memory.
    if (block.modulationResting)
        limit = juce::jlimit (1, juce::jmax (1, limit), (int) block.modulationRoom - 3);

    return limit;
}

// ---- Stereo: the stages of a run ----

template <typename Line>
forcedinline void BrevantAudioProcessor::readMainLines (Line& lineL, Line& lineR, const StereoBlock& block, float* yL,
                                                        float* yR, int n)
{
    // The reads for the whole run, before any of its writes, each at the write position of its own
    // sample; while frozen, each followed by the loop's step.
    const float dL = block.delayL, dR = block.delayR;

    if (freezeOn)
    {
        for (int i = 0; i < n; ++i)
        {
            yL[i] = lineL.readSample (dL);
            yR[i] = lineR.readSample (dR);
            lineL.freezeStep (block.loopL);
            lineR.freezeStep (block.loopR);
        }
    }
    else if constexpr (std::is_same_v<Line, DelayModelCrossfade>)
    {
        for (int i = 0; i < n; ++i) // n is 1 (runLimitFor)
        {
            yL[i] = lineL.readSample (dL);
            yR[i] = lineR.readSample (dR);
        }
    }
    else if constexpr (std::is_same_v<Line, DelayLineThiran1AllpassFade>)
    {
        Line::readPairRun (lineL, dL, yL, lineR, dR, yR, n);
    }
    else
    {
        lineL.readRunFrom (lineL.getWritePosition(), dL, yL, n);
        lineR.readRunFrom (lineR.getWritePosition(), dR, yR, n);
    }
}

template <typename Oscillator>
forcedinline void BrevantAudioProcessor::runModulationLines (Oscillator& lfoL, Oscillator& lfoR,
                                                             const StereoBlock& block, const float* yL, const float* yR,
                                                             float* wetL, float* wetR, int n)
{
    auto& modLineL = modulationLine (0);
    auto& modLineR = modulationLine (1);

    if (block.modulationResting)
    {
        // At its resting delay the line is written before it is read: its reads reach only samples
        // written before their own.
        const int startL = modLineL.getWritePosition(), startR = modLineR.getWritePosition();
        modLineL.writeRun (yL, n);
        modLineR.writeRun (yR, n);
        modLineL.readRunFrom (startL, block.modRestL, wetL, n);
        modLineR.readRunFrom (startR, block.modRestR, wetR, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float vL = lfoL.getNextSample();
        const float vR = lfoR.getNextSample();
        wetL[i] = modLineL.readSample (modulationDelay (vL, block.modulationScale, block.modLengthL));
        wetR[i] = modLineR.readSample (modulationDelay (vR, block.modulationScale, block.modLengthR));
        modLineL.writeSample (yL[i]);
        modLineR.writeSample (yR[i]);
    }
}

forcedinline void BrevantAudioProcessor::shapeWetRun (const StereoBlock& block, float* wetL, float* wetR, int n)
{
    if (oversamplingOn)
    {
        oversamplerL.processSamplesUp (wetL, n);
        oversamplerR.processSamplesUp (wetR, n);
        float* twiceL = oversampledBuffer.getWritePointer (0);
        float* twiceR = oversampledBuffer.getWritePointer (1);

        if (! filterInFeedback)
            filterSlot.processStereoBlock (twiceL, twiceR, 2 * n);

        saturationSlot.processStereoBlock (twiceL, twiceR, 2 * n);
        oversamplerL.processSamplesDown (wetL, n);
        oversamplerR.processSamplesDown (wetR, n);
    }
    else if (block.shaping)
    {
        oversamplerL.keepHistory (wetL, n);
        oversamplerR.keepHistory (wetR, n);

        if (! filterInFeedback)
            filterSlot.processStereoBlock (wetL, wetR, n);

        saturationSlot.processStereoBlock (wetL, wetR, n);
    }
    else if (! filterInFeedback && ! block.filterIdle)
    {
        // "No FX" in both slots: only a moving filter modulation has anything to do.
        filterSlot.processStereoBlock (wetL, wetR, n);
    }

    if (block.dipping)
        switchDip.apply (wetL, wetR, n);
}

forcedinline void BrevantAudioProcessor::routeInputs (const FeedbackSettings& s, float wetL, float dryL, float dryR,
                                                      float& inL, float& inR) noexcept
{
    // "Ping Pong": the left line takes both inputs, the right one the left's wet signal.
    if (s.routingRamping)
    {
        const float share = pingPongShare.getNextValue();
        inL = dryL + share * ((dryL + dryR) * 0.5f - dryL);
        inR = dryR + share * (wetL - dryR);
    }
    else if (s.pingPong)
    {
        inL = (dryL + dryR) * 0.5f;
        inR = wetL;
    }
    else
    {
        inL = dryL;
        inR = dryR;
    }
}

template <bool filterOnFeedback>
forcedinline void BrevantAudioProcessor::feedbackAndInputsWith (const FeedbackSettings s, const float* wetL,
                                                                const float* wetR, const float* dryL, const float* dryR,
                                                                float* inputL, float* inputR, int n)
{
    // The settings by value, and the expander's detector with its states in locals: all in registers.
    // The detector steps once per line written.
    EnvelopeFollower::Stepper expander (envelope);

    for (int i = 0; i < n; ++i)
    {
        const float xL = wetL[i], xR = wetR[i];
        float inL, inR;
        routeInputs (s, xL, dryL[i], dryR[i], inL, inR);

        float oL = s.ownL, cL = s.crossL, oR = s.ownR, cR = s.crossR;
        if (s.ramping)
        {
            oL = ownFeedback[0].getNextValue();
            cL = crossFeedback[0].getNextValue();
            oR = ownFeedback[1].getNextValue();
            cR = crossFeedback[1].getNextValue();
        }
        float fbL = xR * cL + xL * oL;
        float fbR = xR * oR + xL * cR;

        if constexpr (filterOnFeedback)
            filterSlot.processStereoSample (fbL, fbR);

        if (s.frozen)
            continue;

        const float detectorInput = (inL + inR) * 0.5f;
        float gainL = s.restingGain, gainR = s.restingGain;
        if (s.expanderResting)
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
}

forcedinline void BrevantAudioProcessor::feedbackAndInputs (const StereoBlock& block, const float* wetL,
                                                            const float* wetR, const float* dryL, const float* dryR,
                                                            float* inputL, float* inputR, int n)
{
    // One loop with the filter slot on the feedback and one without, chosen once per run.
    if (block.feedback.filterInFeedback)
        feedbackAndInputsWith<true> (block.feedback, wetL, wetR, dryL, dryR, inputL, inputR, n);
    else
        feedbackAndInputsWith<false> (block.feedback, wetL, wetR, dryL, dryR, inputL, inputR, n);
}

template <typename Line>
forcedinline void BrevantAudioProcessor::writeMainLines (Line& lineL, Line& lineR, const float* inputL,
                                                         const float* inputR, int n)
{
    if (freezeOn)
        return;

    lineL.writeRun (inputL, n);
    lineR.writeRun (inputR, n);
}

// ---- Stereo: the loop ----

void BrevantAudioProcessor::processStereoDelay (float* left, float* right, int numSamples)
{
    withBlockModels (
        [&] (auto* lineTag, auto* oscillatorTag)
        {
            using Line = std::remove_pointer_t<decltype (lineTag)>;
            using Oscillator = std::remove_pointer_t<decltype (oscillatorTag)>;
            processStereoRuns (blockLine<Line> (0), blockLine<Line> (1), static_cast<Oscillator&> (*lfos[0][lfoIndex]),
                               static_cast<Oscillator&> (*lfos[1][lfoIndex]), left, right, numSamples);
        });
}

template <typename Line, typename Oscillator>
void BrevantAudioProcessor::processStereoRuns (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR,
                                               float* left, float* right, int numSamples)
{
    const StereoBlock block = planStereoBlock (lineL, lineR, lfoL, lfoR, numSamples);
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);

    for (int start = 0; start < numSamples; start += block.runLimit)
    {
        const int n = juce::jmin (block.runLimit, numSamples - start);
        float* wetL = left + start;
        float* wetR = right + start;
        float* yL = runBuffer.getWritePointer (delayedL);
        float* yR = runBuffer.getWritePointer (delayedR);
        float* inputL = runBuffer.getWritePointer (writtenL);
        float* inputR = runBuffer.getWritePointer (writtenR);

        readMainLines (lineL, lineR, block, yL, yR, n);
        runModulationLines (lfoL, lfoR, block, yL, yR, wetL, wetR, n);
        shapeWetRun (block, wetL, wetR, n);
        feedbackAndInputs (block, wetL, wetR, dryL + start, dryR + start, inputL, inputR, n);
        writeMainLines (lineL, lineR, inputL, inputR, n);
    }

    finishStereoBlock (lineL, lineR, lfoL, lfoR, block, left, right, numSamples);
}

template <typename Line, typename Oscillator>
void BrevantAudioProcessor::finishStereoBlock (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR,
                                               const StereoBlock& block, const float* left, const float* right,
                                               int numSamples)
{
    // What the runs skipped: the silent oscillators' phases, an idle follower's gain, the
    // oversamplers' histories.
    if constexpr (std::is_same_v<Oscillator, SimpleSineLFO>)
        if (block.modulationResting)
        {
            lfoL.skipSilent (numSamples);
            lfoR.skipSilent (numSamples);
        }

    if (block.filterSkipped)
        filterSlot.finishIdle (numSamples);

    if (! block.shaping)
    {
        oversamplerL.keepHistory (left, numSamples);
        oversamplerR.keepHistory (right, numSamples);
    }

    lineL.flushDenormals();
    modulationLine (0).flushDenormals();
    lineR.flushDenormals();
    modulationLine (1).flushDenormals();
}

// The per-block signal path: input gain, the delay loops with feedback, modulation, filter,
// saturation and freeze, the insert effect, dry/wet mix, reverb, clip and output gain.
#include "processor/BrevantAudioProcessor.h"

#include "dsp/Limit.h"
#include "processor/ParameterTable.h"

#include <cmath>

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
    const auto centre = (float) (modulationCentreSeconds * sampleRate);
    return { limitDelay (x - centre, length), juce::roundToInt (limitDelay (x, length)) };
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
    filterInFeedback = paramFiltLoc->index.load() == FilterLocation::feedback;
    oversamplingOn = saturationSlot.getIndex() != 0 || filterSlot.getIndex() > 2;

    if (numInputs == 1)
        processMonoDelay (buffer.getWritePointer (0), n);
    else
        processStereoDelay (buffer.getWritePointer (0), buffer.getWritePointer (1), n);

    filterSlot.processEndOfBlock();
    saturationSlot.processEndOfBlock();
    envelope.flushDenormals();

    const bool effectAfterMix = paramEffLoc->index.load() == EffectLocation::postMix;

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

inline void BrevantAudioProcessor::writeOrFreeze (AbstractDelayLine& line, float input, float feedback,
                                                  float detectorInput, int loopLength)
{
    if (freezeOn)
        line.freezeStep (loopLength);
    else
        writeInput (line, input, feedback, detectorInput);
}

inline void BrevantAudioProcessor::writeInput (AbstractDelayLine& line, float input, float feedback,
                                               float detectorInput)
{
    // The expander's detector steps only while the line takes input.
    const float e = envelope.getExpanderGain (detectorInput);
    line.writeSample (finiteOrZero (e * input - feedback));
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
    const auto [d, loopLength] = mainDelay (getDelayTimeSeconds (0), sampleRate, (float) latency, line->getLength());
    const auto modLength = (float) modLine->getLength();
    const auto modulationScale = (float) (modulationCentreSeconds * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float u = (lfo->getNextSample() + 1.0f) * modulationScale;
        const float m = limitOrLow (u, 1.0f, modLength);

        const float y = line->readSample (d);
        float x = modLine->readSample (m);
        shapeWetMono (x);

        if (! freezeOn)
        {
            float fb = ownFeedback[0].getNextValue() * x;
            if (filterInFeedback)
                filterSlot.processMonoSample (fb);

            writeInput (*line, dry[i], fb, dry[i]);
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
    // The lines' inputs follow the delay mode; on a change between ping-pong routing and the
    // others they cross-fade over the ramp instead of jumping.
    const bool routingRamping = pingPongShare.isSmoothing();
    const bool pingPong = pingPongShare.getTargetValue() == 1.0f;

    const auto [dL, loopL] = mainDelay (getDelayTimeSeconds (0), sampleRate, latency, lineL->getLength());
    const auto [dR, loopR] = mainDelay (getDelayTimeSeconds (1), sampleRate, latency, lineR->getLength());
    const auto modLengthL = (float) modLineL->getLength();
    const auto modLengthR = (float) modLineR->getLength();
    const auto modulationScale = (float) (modulationCentreSeconds * sampleRate);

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
        const float mL = limitOrLow (uL, 1.0f, modLengthL);
        const float mR = limitOrLow (uR, 1.0f, modLengthR);

        const float yL = lineL->readSample (dL);
        const float yR = lineR->readSample (dR);
        float xL = modLineL->readSample (mL);
        float xR = modLineR->readSample (mR);
        shapeWetStereo (xL, xR);

        float inL, inR;
        if (routingRamping)
        {
            const float share = pingPongShare.getNextValue();
            inL = dryL[i] + share * ((dryL[i] + dryR[i]) * 0.5f - dryL[i]);
            inR = dryR[i] + share * (xL - dryR[i]);
        }
        else if (pingPong)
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

        writeOrFreeze (*lineL, inL, fbL, detectorInput, loopL);
        modLineL->writeSample (yL);
        left[i] = xL;

        writeOrFreeze (*lineR, inR, fbR, detectorInput, loopR);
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

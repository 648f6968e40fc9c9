#include "dsp/algorithms/BitcrusherEffect.h"

#include "dsp/DenormalFlush.h"
#include "dsp/algorithms/HardClipperEffect.h"
#include "dsp/algorithms/SaturationTone.h"

#include <cmath>

namespace
{
/** Odd curve with shape(+-1) = +-1 and slope 1 + k at 0. */
inline float shape (float x) noexcept
{
    constexpr float k = 0.49382716f; // 40/81
    return (k + 1.0f) * x / (k * std::abs (x) + 1.0f);
}
} // namespace

BitcrusherEffect::BitcrusherEffect()
{
    name = "Bitcrusher";

    depthParameter =
        new juce::CustomAudioParameterFloat ("DEPTH", "Depth", 0.0f, 100.0f, 50.0f, 0.0f, flagUpdate(), "%");
    rateParameter = new juce::CustomAudioParameterFloat ("SRATE", "Rate", 0.0f, 100.0f, 50.0f, 0.0f, flagUpdate(), "%");
    toneParameter = new juce::CustomAudioParameterFloat ("TONE", "Tone", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (depthParameter);
    addParameter (rateParameter);
    addParameter (toneParameter);
}

void BitcrusherEffect::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    quantiseCounter = 0;
    holdCounter = 0;
    heldLeft = heldRight = 0.0f;
    latchedLeft = latchedRight = 0.0f;

    for (auto& filter : toneFilters)
        filter.prepareToPlay (sampleRate);
}

void BitcrusherEffect::rateChanged (double rate) noexcept
{
    for (auto& filter : toneFilters)
        filter.setSampleRate (rate);
}

void BitcrusherEffect::updateParameters (const float*)
{
    const float d = depthParameter->getValue();
    const float r = rateParameter->getValue();

    bitsDropped = (int) std::floor (d * d * (float) maximumBitsDropped);
    quantiseStep = 1 << bitsDropped;
    holdLength = (int) std::floor (r * r * (float) (maximumHoldLength - 1)) + 1;

    tone.setTone (toneFilters, toneParameter->getValue(), getSampleRate());
}

float BitcrusherEffect::requantise (float x) const noexcept
{
    // x is already limited to [-1, 1], so the truncation fits an int. The magnitude loses its low
    // bits and the sign is put back: the requantised value is never larger than the input, so a
    // decaying loop through the crusher falls to silence instead of holding a step for ever, and
    // both signs fall alike.
    const int n = (int) (x * scale);
    const int magnitude = (std::abs (n) >> bitsDropped) * quantiseStep;
    return (float) (n < 0 ? -magnitude : magnitude) * inverseScale;
}

bool BitcrusherEffect::quantiseDue() noexcept
{
    if (++quantiseCounter <= bitsDropped)
        return false;

    quantiseCounter = 0;
    return true;
}

bool BitcrusherEffect::holdDue() noexcept
{
    // At or past the length, so that a shorter length set in the middle of a hold takes effect.
    if (++holdCounter < holdLength)
        return false;

    holdCounter = 0;
    return true;
}

void BitcrusherEffect::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    left = HardClipperEffect::clip (left);
    right = HardClipperEffect::clip (right);

    if (bitsDropped > 0)
    {
        if (quantiseDue())
        {
            heldLeft = requantise (left);
            heldRight = requantise (right);
        }

        left = shape (heldLeft);
        right = shape (heldRight);
    }

    left = shape (left);
    right = shape (right);

    if (holdDue())
    {
        latchedLeft = left;
        latchedRight = right;
    }

    tone.processStereo (toneFilters, latchedLeft, latchedRight, left, right);
}

void BitcrusherEffect::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void BitcrusherEffect::processMonoSample (float& sample)
{
    updateIfNeeded();

    sample = HardClipperEffect::clip (sample);

    if (bitsDropped > 0)
    {
        if (quantiseDue())
            heldLeft = requantise (sample);

        sample = shape (heldLeft);
    }

    sample = shape (sample);

    if (holdDue())
        latchedLeft = sample;

    sample = tone.processMono (toneFilters, latchedLeft);
}

void BitcrusherEffect::processEndOfBlock()
{
    flushState (heldLeft);
    flushState (heldRight);

    for (auto& filter : toneFilters)
        filter.flushDenormals();
}

#include "dsp/AbstractDelayLine.h"

AbstractDelayLine::AbstractDelayLine (juce::AudioBuffer<float>* buffer_, int* writeIndex_)
    : writeIndex (writeIndex_),
      length (buffer_->getNumSamples()),
      buffer (buffer_)
{
}

void AbstractDelayLine::prepareToPlay (double newSampleRate, float)
{
    sampleRate = newSampleRate;
}

void AbstractDelayLine::reset()
{
    // The cleared flag may be stale when the memory was written through a kept pointer.
    buffer->setNotClear();
    buffer->clear();
    *writeIndex = 0;
    loopStart = notLooping;
}

void AbstractDelayLine::writeSample (float x)
{
    int w = *writeIndex;
    buffer->getWritePointer (0)[w] = x;
    *writeIndex = w > 0 ? w - 1 : length - 1;
    loopStart = notLooping;
}

void AbstractDelayLine::freezeStep (int newLoopLength)
{
    const int n = juce::jlimit (0, length, newLoopLength);
    int w = *writeIndex;

    if (loopStart == notLooping)
        loopStart = w;

    w = w > 0 ? w - 1 : length - 1;

    // The loop occupies the n positions b, b - 1, ..., b - n + 1; n = 0 or n = length is the whole ring.
    const int b = loopStart;
    const int e = wrap (b - n);
    const bool outside = e < b ? (w <= e || w > b) : (b < w && w <= e);

    if (outside)
        w = b;

    *writeIndex = w;
    loopLength = n;
}

void AbstractDelayLine::setSlewFrequency (float)
{
}

void AbstractDelayLine::flushDenormals()
{
}

void AbstractDelayLine::continueLoopFrom (const AbstractDelayLine& other) noexcept
{
    loopStart = other.loopStart;
    loopLength = other.loopLength;
}

float AbstractDelayLine::loopedSample (int delay, int w) const noexcept
{
    // The loop's audio is the loopLength samples written before the freeze, at loopStart + 1 (newest)
    // to loopStart + loopLength (oldest), and it repeats with that period. The write position lies
    // `behind` steps below loopStart, so the tap is delay - 1 - behind samples older than the newest;
    // taken modulo the loop, it always lands on audio written before the freeze.
    const int behind = wrap (loopStart - w);
    int fromNewest = (delay - 1 - behind) % loopLength;
    if (fromNewest < 0)
        fromNewest += loopLength;

    const int index = wrap (loopStart + 1 + fromNewest);
    return crossfadeLoopSeam (buffer->getReadPointer (0)[index], index);
}

float AbstractDelayLine::crossfadeLoopSeam (float sample, int index) const noexcept
{
    // The blend partners lie just beyond the loop's oldest sample; they must still be in memory.
    if (loopStart == notLooping || loopLength < seamWindow || loopLength > length - seamWindow)
        return sample;

    const int fromNewest = wrap (index - wrap (loopStart + 1));

    if (fromNewest >= seamWindow)
        return sample;

    const float weight = (float) (seamWindow - 1 - fromNewest) / (float) (seamWindow - 1);
    const float preceding = buffer->getReadPointer (0)[wrap (index + loopLength)];
    return weight * preceding + (1.0f - weight) * sample;
}

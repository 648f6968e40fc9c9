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
    resumeRemaining = 0;
}

void AbstractDelayLine::writeAfterLoop (float x) noexcept
{
    if (loopStart != notLooping)
        endLoop();

    int w = *writeIndex;
    float* data = buffer->getWritePointer (0);

    if (resumeRemaining > 0)
    {
        // Writing resumes inside the loop: fade from the loop's continuation into the new input,
        // so the memory holds no step where the two meet.
        const float g = 1.0f - (float) resumeRemaining / (float) (resumeLength + 1);
        x = g * x + (1.0f - g) * data[wrap (w + resumeLoopLength)];
        --resumeRemaining;
    }

    data[w] = x;
    *writeIndex = w > 0 ? w - 1 : length - 1;
}

void AbstractDelayLine::endLoop() noexcept
{
    const int w = *writeIndex;
    const int b = loopStart;
    loopStart = notLooping;

    if (! (loopLength > 0 && loopLength < length))
        return;

    // The loop was played from the n samples written before the freeze; the memory between the
    // write position and the loop's start still holds older audio. Write the loop's continuation
    // there (each position takes the loop sample n older, with the seam blend), then blend the
    // seam in place, so that every read after this finds the audio the loop was playing.
    const int n = loopLength;
    const int stale = wrap (b - w);
    float* data = buffer->getWritePointer (0);

    for (int k = 1; k <= stale; ++k)
    {
        const int source = wrap (w + k + n);
        data[wrap (w + k)] = crossfadeSeamOf (b, data[source], source);
    }

    if (n >= seamWindow && n <= length - seamWindow)
        for (int k = 0; k < seamWindow; ++k)
        {
            const int index = wrap (b + 1 + k);
            data[index] = crossfadeSeamOf (b, data[index], index);
        }

    resumeLoopLength = n;
    resumeLength = juce::jmin (n, juce::roundToInt (resumeFadeSeconds * sampleRate));
    resumeRemaining = resumeLength;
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
    resumeLoopLength = other.resumeLoopLength;
    resumeLength = other.resumeLength;
    resumeRemaining = other.resumeRemaining;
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
    if (loopStart == notLooping)
        return sample;

    return crossfadeSeamOf (loopStart, sample, index);
}

float AbstractDelayLine::crossfadeSeamOf (int start, float sample, int index) const noexcept
{
    // The blend partners lie just beyond the loop's oldest sample; they must still be in memory.
    if (loopLength < seamWindow || loopLength > length - seamWindow)
        return sample;

    const int fromNewest = wrap (index - wrap (start + 1));

    if (fromNewest >= seamWindow)
        return sample;

    const float weight = (float) (seamWindow - 1 - fromNewest) / (float) (seamWindow - 1);
    const float preceding = buffer->getReadPointer (0)[wrap (index + loopLength)];
    return weight * preceding + (1.0f - weight) * sample;
}

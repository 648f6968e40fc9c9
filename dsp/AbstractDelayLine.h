#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A read/write view on one channel's delay memory. The memory and its write position belong to the
    owner; several lines may sit on the same memory and position, so switching between them keeps
    the delayed audio. The memory is written backwards: before the current sample is written,
    position (w + k) mod length holds the sample written k samples earlier.

    Freeze: while freezeStep is called instead of writeSample, the write position circles over the
    last loopLength positions without writing and every read is taken from the loopLength samples
    written before the freeze, with the seam between the newest and the oldest of them blended. */
class AbstractDelayLine
{
public:
    AbstractDelayLine (juce::AudioBuffer<float>* buffer, int* writeIndex);
    virtual ~AbstractDelayLine() = default;

    AbstractDelayLine (const AbstractDelayLine&) = delete;
    AbstractDelayLine& operator= (const AbstractDelayLine&) = delete;

    /** After the owner resized the memory: takes its new length. Call before prepareToPlay, which
        limits the delay it is given to the memory. */
    void takeMemoryLength() noexcept { length = buffer->getNumSamples(); }
    virtual void prepareToPlay (double newSampleRate, float delaySamples);
    /** Clears the whole memory (for every line on it), moves the write position to 0, ends a loop. */
    virtual void reset();
    /** Writes the current sample and moves on; inline, as the loops call it for every sample. */
    virtual void writeSample (float x)
    {
        if (loopStart != notLooping || resumeRemaining > 0)
        {
            writeAfterLoop (x);
            return;
        }

        const int w = *writeIndex;
        buffer->getWritePointer (0)[w] = x;
        *writeIndex = w > 0 ? w - 1 : length - 1;
    }
    /** One looper step: the write position moves on within the loop, nothing is written. */
    virtual void freezeStep (int newLoopLength);
    /** The sample delaySamples (0 to length) samples old; call before this sample's write or freeze step. */
    virtual float readSample (float delaySamples) = 0;
    virtual void setSlewFrequency (float hz);
    virtual void flushDenormals();
    /** Samples that the owner takes off every delay it asks for (the oversampler's latency). A
        model that smooths its delay keeps them out of the smoothing. */
    virtual void setLatencyCompensation (float) {}

    /** n writeSample calls. */
    void writeRun (const float* x, int n) noexcept
    {
        if (loopStart != notLooping || resumeRemaining > 0)
        {
            for (int i = 0; i < n; ++i)
                AbstractDelayLine::writeSample (x[i]);
            return;
        }

        float* data = buffer->getWritePointer (0);
        *writeIndex = forEachStretch (*writeIndex, n,
                                      [data, x] (int i, int p, int count)
                                      {
                                          for (int k = 0; k < count; ++k)
                                              data[p - k] = x[i + k];
                                      });
    }

    /** The write position the current sample is written at. */
    int getWritePosition() const noexcept { return *writeIndex; }

    /** Takes over the loop of another line on the same memory, so a model selected while frozen
        continues the loop that is playing (and one selected while not frozen starts none), and one
        selected as writing resumes after a loop goes on fading in. */
    void continueLoopFrom (const AbstractDelayLine& other) noexcept;

    /** Blends a sample near the loop's seam with the audio that preceded the loop: over the 1000
        newest positions of the loop the weight moves linearly to the sample loopLength positions
        older, so that the newest sample leads seamlessly into the oldest one. */
    float crossfadeLoopSeam (float sample, int index) const noexcept;
    /** The same for a loop that started at position start. */
    float crossfadeSeamOf (int start, float sample, int index) const noexcept;

    juce::String getName() const { return name; }
    int getLength() const noexcept { return length; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isLooping() const noexcept { return loopStart != notLooping; }

protected:
    static constexpr int notLooping = -1;
    static constexpr int seamWindow = 1000;

    /** Wraps an index in [-length, 2 * length) into [0, length). */
    int wrap (int index) const noexcept
    {
        if (index >= length)
            index -= length;
        else if (index < 0)
            index += length;
        return index;
    }

    /** The whole-sample part of a delay, kept within the memory whatever the value (NaN included). */
    int wholeSamples (float delay) const noexcept
    {
        if (! (delay >= 0.0f))
            return 0;
        if (delay >= (float) length)
            return length;
        return (int) delay;
    }

    /** The sample written `delay` samples before the current one (delay 0 ... length). While
        looping, every delay lands in the loop, at the phase the delay gives it. */
    float delayedSample (int delay) const noexcept
    {
        const int w = *writeIndex;

        if (isLoopingWithin())
            return loopedSample (delay, w);

        return buffer->getReadPointer (0)[wrap (delay + w)];
    }

    /** The samples written `delay` and `delay + 1` samples before the current one (delay 0 ...
        length), for the interpolating reads: one index computation for both. */
    void delayedPair (int delay, float& newer, float& older) const noexcept
    {
        const int w = *writeIndex;

        if (isLoopingWithin())
        {
            newer = loopedSample (delay, w);
            older = loopedSample (delay + 1, w);
            return;
        }

        const float* data = buffer->getReadPointer (0);
        const int index = wrap (delay + w);
        const int next = index + 1 < length ? index + 1 : 0;
        newer = data[index];
        older = data[next];
    }

    /** The next position towards older samples. */
    int older (int position) const noexcept { return position + 1 < length ? position + 1 : 0; }
    /** The position the next sample is written at. */
    int newer (int position) const noexcept { return position > 0 ? position - 1 : length - 1; }

    /** Walks the positions of n samples from start on towards the newer ones (start, start - 1, ...,
        round from 0 to the end of the memory) in stretches that do not wrap: f (i, p, count) takes
        samples i ... i + count - 1 at positions p, p - 1, ..., p - count + 1. Returns the position
        after the last. */
    template <typename Stretch>
    int forEachStretch (int start, int n, Stretch&& f) const noexcept
    {
        int p = start;

        for (int i = 0; i < n;)
        {
            const int count = juce::jmin (n - i, p + 1);
            f (i, p, count);
            i += count;
            p -= count;
            if (p < 0)
                p = length - 1;
        }

        return p;
    }

    /** readRunFrom of a model: its steady reader when reads are steady, readEach otherwise. */
    template <typename Line>
    static void readRunWith (Line& line, int writeStart, float delaySamples, float* out, int n) noexcept
    {
        if (! line.readsSteadilyAt (delaySamples))
        {
            readEach (line, writeStart, delaySamples, out, n);
            return;
        }

        typename Line::SteadyReader reader (line, writeStart, delaySamples);

        for (int i = 0; i < n; ++i)
            out[i] = reader.next();

        reader.keep();
    }

    /** readSample for each of n samples, each at the write position its sample has (writeStart,
        then one less per sample), before any of them is written: the reads of a run of samples,
        taken before the run's writes. */
    template <typename Line>
    static void readEach (Line& line, int writeStart, float delaySamples, float* out, int n) noexcept
    {
        const int saved = *line.writeIndex;
        int w = writeStart;

        for (int i = 0; i < n; ++i)
        {
            *line.writeIndex = w;
            out[i] = line.Line::readSample (delaySamples);
            w = line.newer (w);
        }

        *line.writeIndex = saved;
    }

    bool isLoopingWithin() const noexcept { return loopStart != notLooping && loopLength > 0 && loopLength < length; }

    float loopedSample (int delay, int w) const noexcept;

    /** writeSample while a loop ends or the write fades in after one. */
    void writeAfterLoop (float x) noexcept;

    /** Ends a loop when writing resumes: the memory takes the audio the loop was playing, and the
        next writes fade into the new input. */
    void endLoop() noexcept;
    static constexpr double resumeFadeSeconds = 0.05;
    int resumeLoopLength = 0, resumeLength = 0, resumeRemaining = 0;

    int* writeIndex;
    int length;
    double sampleRate = 44100.0;
    int loopStart = notLooping;
    int loopLength = 0;
    juce::AudioBuffer<float>* buffer;
    juce::String name;
};

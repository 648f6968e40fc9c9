#pragma once

#include "dsp/AbstractDelayLine.h"

/** A change of delay model. The models read a fractional delay each in their own way (whole samples,
    linear interpolation, an all-pass), so the moment one takes over from the other would be a step
    in the echoes: for a short time both read the memory and their outputs are crossfaded. Writes and
    loop steps go through the new model, the old one follows its loop. The delay loops use it in
    place of the line while it runs, one sample at a time. */
class DelayModelCrossfade
{
public:
    void prepare (double sampleRate) noexcept;
    /** From one model to the other, both on the same memory. The new one starts at the delay the
        loop asks for, so that a time that changes with the model (a preset, a host's state) is there
        at once; the crossfade covers its step from where the old one reads. */
    void start (AbstractDelayLine& from, AbstractDelayLine& to, float delaySamples) noexcept;
    bool isRunning() const noexcept { return remaining > 0; }

    float readSample (float delaySamples) noexcept
    {
        const float next = newLine->readSample (delaySamples);
        if (remaining <= 0)
            return next;

        const float previous = oldLine->readSample (delaySamples);
        const float g = (float) (length - --remaining) / (float) length;
        return previous + g * (next - previous);
    }

    void writeSample (float x) noexcept
    {
        newLine->writeSample (x);
        oldLine->continueLoopFrom (*newLine);
    }

    void writeRun (const float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            writeSample (x[i]);
    }

    void freezeStep (int loopLength) noexcept
    {
        newLine->freezeStep (loopLength);
        oldLine->continueLoopFrom (*newLine);
    }

    void flushDenormals() noexcept
    {
        oldLine->flushDenormals();
        newLine->flushDenormals();
    }

    int getLength() const noexcept { return newLine->getLength(); }

private:
    static constexpr double fadeSeconds = 0.01;

    AbstractDelayLine* oldLine = nullptr;
    AbstractDelayLine* newLine = nullptr;
    int length = 1;
    int remaining = 0;
};

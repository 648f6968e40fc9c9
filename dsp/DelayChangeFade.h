#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The crossfade of the fading delay models: a change of the delay is answered by a linear fade of
    1/30 s from the tap at the old delay to the tap at the new one. A change during a fade waits until
    the fade has ended. Inline, as the models call it for every sample. */
class DelayChangeFade
{
public:
    void prepare (double newSampleRate, float delaySamples) noexcept
    {
        sampleRate = newSampleRate;
        fade.reset (sampleRate, fadeSeconds());
        oldDelay = newDelay = delaySamples;
    }

    /** Starts a fade to delaySamples unless one is running or the delay has not changed; true when
        one starts, so that the model can move its old tap's state over. */
    bool startFadeOnChange (float delaySamples) noexcept
    {
        if (fade.isSmoothing() || ! differsFromNew (delaySamples))
            return false;

        fade.setTargetValue (0.0f);
        fade.reset (sampleRate, fadeSeconds());
        fade.setTargetValue (1.0f);
        oldDelay = newDelay;
        newDelay = delaySamples;
        return true;
    }

    bool isFading() const noexcept { return fade.isSmoothing(); }

    /** True when no fade runs and a read at delaySamples starts none: only the new delay's tap sounds. */
    bool isSteadyAt (float delaySamples) const noexcept
    {
        return ! fade.isSmoothing() && ! differsFromNew (delaySamples);
    }

    /** This sample's blend of the two taps; moves the fade on by one sample. */
    float blend (float oldTap, float newTap) noexcept
    {
        const float g = fade.getNextValue();
        return (1.0f - g) * oldTap + g * newTap;
    }

    /** Taken from 1/30 in single precision: 1,470 samples at 44.1 kHz. */
    static double fadeSeconds() noexcept { return (double) (1.0f / fadesPerSecond); }

    float getOldDelay() const noexcept { return oldDelay; }
    float getNewDelay() const noexcept { return newDelay; }

private:
    static constexpr float fadesPerSecond = 30.0f;

    // Written as two comparisons so that a NaN delay starts no fade.
    bool differsFromNew (float delaySamples) const noexcept
    {
        return delaySamples < newDelay || delaySamples > newDelay;
    }

    juce::LinearSmoothedValue<float> fade;
    double sampleRate = 44100.0;
    float oldDelay = 0.0f;
    float newDelay = 0.0f;
};

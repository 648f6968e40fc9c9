#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Low-frequency oscillator with a ramped output amplitude; the waveforms derive from it. The phase
    runs in double precision, the shapes are evaluated in single precision. */
class AbstractLFO
{
public:
    AbstractLFO() = default;
    virtual ~AbstractLFO() = default;

    AbstractLFO (const AbstractLFO&) = delete;
    AbstractLFO& operator= (const AbstractLFO&) = delete;

    virtual void setFrequency (double hz);
    /** Ramps the output amplitude to a over 50 ms (at once before the first prepareToPlay). */
    virtual void setAmplitude (float a);
    /** Sets the amplitude at once, with no ramp from the previous one. */
    void setAmplitudeNow (float a) { amplitude.setCurrentAndTargetValue (a); }
    /** Sets the rate and the amplitude ramp length and restarts at startPhase (limited to 0 ... 2 pi).
        The phase increment follows from the next setFrequency. */
    virtual void prepareToPlay (double newSampleRate, double startPhase);
    /** Runs on at another rate with the same frequency, keeping the phase and the amplitude. */
    void setSampleRate (double newSampleRate)
    {
        sampleRate = newSampleRate;
        setFrequency (frequency);
    }
    virtual void setPhase (double p) = 0;
    virtual double getPhase() = 0;
    virtual float getNextSample() = 0;

    juce::String getName() const { return name; }

protected:
    static constexpr double pi = juce::MathConstants<double>::pi;
    static constexpr double twoPi = juce::MathConstants<double>::twoPi;
    static constexpr double amplitudeRampSeconds = 0.05;

    /** A start phase limited to [0, 2 pi]; 0 for a negative or NaN value. */
    static double limitStartPhase (double p) noexcept;

    /** Advances a phase by one increment, wrapping once at 2 pi. */
    static void advancePhase (double& phase, double increment) noexcept
    {
        phase += increment;
        if (phase >= twoPi)
            phase -= twoPi;
    }

    double frequency = 10.0;
    double sampleRate = 44100.0;
    juce::LinearSmoothedValue<float> amplitude { 1.0f };
    juce::String name;
};

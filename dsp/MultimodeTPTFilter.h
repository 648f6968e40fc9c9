#pragma once

#include "dsp/FastMath.h"
#include "dsp/StateVariableTPTCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>

/** Two-pole TPT state-variable filter whose low-pass, band-pass and high-pass outputs are mixed
    through ramped gains into one of nine responses, or into the response of a given biquad.
    Settings may be written from any thread; the coefficients are recomputed on the audio thread at
    the next sample after a change. Outputs 0 until prepareToPlay. */
class MultimodeTPTFilter
{
public:
    enum Type
    {
        lowPass = 0,
        bandPass,
        highPass,
        bell,
        lowShelf,
        highShelf,
        notch,
        allPass,
        tilt,
        numTypes
    };

    MultimodeTPTFilter();
    MultimodeTPTFilter (const MultimodeTPTFilter&) = delete;
    MultimodeTPTFilter& operator= (const MultimodeTPTFilter&) = delete;

    void prepareToPlay (double newSampleRate) noexcept;
    /** Runs on at another rate with the same cutoff, keeping the state (audio thread). */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        dirty.store (true, std::memory_order_release);
    }

    /** Cutoff, type, Q and gain select one of the nine responses (and leave biquad mode). */
    void setCutoff (double hz) noexcept;
    void setType (int newType) noexcept;
    void setQ (double newQ) noexcept;
    /** Linear gain of the bell, shelf and tilt responses. */
    void setGain (float newGain) noexcept;

    /** Makes the filter reproduce H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
    void setBiquadCoefficients (float newB0, float newB1, float newB2, float newA1, float newA2) noexcept;

    /** Passes both integrator states through tanh after every sample, from the next update on. */
    void enableSaturation() noexcept;

    /** Clears the states and lets the mix gains jump to their targets. */
    void resetSmoothers() noexcept;

    /** Clears states that have decayed to within 1e-8 of zero, or that are no longer finite. */
    void flushDenormals() noexcept;

    float processSample (float x) noexcept
    {
        if (! active)
            return 0.0f;

        if (dirty.load (std::memory_order_acquire))
        {
            dirty.store (false, std::memory_order_relaxed);
            updateCoefficients();
        }

        core.step (x);

        if (saturateActive)
        {
            core.s1 = fastMath::tanh (core.s1);
            core.s2 = fastMath::tanh (core.s2);
        }

        return mixBP.getNextValue() * core.bp + mixLP.getNextValue() * core.lp + mixHP.getNextValue() * core.hp;
    }

private:
    void updateCoefficients() noexcept;
    void computeCoefficients (float& mixLowPass, float& mixBandPass, float& mixHighPass) noexcept;
    void computeBiquadCoefficients (float& mixLowPass, float& mixBandPass, float& mixHighPass) noexcept;
    void markTypeSettingChanged() noexcept;

    static constexpr double mixRampSeconds = 0.05;

    double sampleRate = 44100.0;
    std::atomic<int> type { lowPass };
    std::atomic<double> cutoff { 200.0 };
    std::atomic<double> Q { 0.7071067811865475 };
    std::atomic<float> gain { 1.0f };
    StateVariableTPTCore core;
    juce::LinearSmoothedValue<float> mixLP, mixBP, mixHP;
    // Identity until a caller gives its own biquad.
    std::atomic<float> b0 { 1.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    std::atomic<bool> biquadMode { false };
    std::atomic<bool> saturate { false };
    bool saturateActive = false;
    bool active = false;
    std::atomic<bool> dirty { true };
};

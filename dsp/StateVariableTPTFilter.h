#pragma once

#include "dsp/StateVariableTPTCore.h"

#include <atomic>

/** Two-pole TPT state-variable filter with low-pass, band-pass and high-pass outputs. Settings may be
    written from any thread; the coefficients are recomputed on the audio thread at the next sample
    after a change. Outputs 0 until prepareToPlay. */
class StateVariableTPTFilter
{
public:
    enum Type
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2 // any other value selects the high-pass too
    };

    StateVariableTPTFilter() = default;
    StateVariableTPTFilter (const StateVariableTPTFilter&) = delete;
    StateVariableTPTFilter& operator= (const StateVariableTPTFilter&) = delete;

    void prepareToPlay (double newSampleRate) noexcept;
    /** Runs on at another rate with the same cutoff, keeping the state (audio thread). */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        dirty.store (true, std::memory_order_release);
    }
    void reset() noexcept;

    void setCutoff (float hz) noexcept;
    void setType (int newType) noexcept;
    void setQ (float newQ) noexcept;

    /** Clears states that have decayed to within 1e-8 of zero, or that are no longer finite. */
    void flushDenormals() noexcept;

    float processSample (float x) noexcept
    {
        if (! active)
            return 0.0f;

        refreshIfDirty();
        core.step (x);
        return *output;
    }

    /** The filter for a run of samples, its core copied into a local that the compiler keeps in
        registers and written back when the run ends; settings are taken at the start of the run.
        Nothing else may run the filter meanwhile. */
    class Stepper
    {
    public:
        explicit Stepper (StateVariableTPTFilter& f) noexcept
            : filter (f)
        {
            f.refreshIfDirty();
            core = f.core;
            active = f.active;
            output = f.output == &f.core.lp ? lowPass : (f.output == &f.core.bp ? bandPass : highPass);
        }

        ~Stepper() { filter.core = core; }

        Stepper (const Stepper&) = delete;
        Stepper& operator= (const Stepper&) = delete;

        /** As processSample. */
        forcedinline float process (float x) noexcept
        {
            if (! active)
                return 0.0f;

            core.step (x);
            return output == lowPass ? core.lp : (output == bandPass ? core.bp : core.hp);
        }

    private:
        StateVariableTPTFilter& filter;
        StateVariableTPTCore core;
        bool active;
        int output;
    };

private:
    void refreshIfDirty() noexcept
    {
        if (dirty.load (std::memory_order_acquire))
        {
            dirty.store (false, std::memory_order_relaxed);
            updateCoefficients();
        }
    }

    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    std::atomic<int> type { lowPass };
    std::atomic<float> cutoff { 200.0f };
    std::atomic<float> Q { 0.70710677f };
    StateVariableTPTCore core;
    const float* output = &core.lp;
    bool active = false;
    std::atomic<bool> dirty { true };
};

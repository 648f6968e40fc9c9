#pragma once

#include <atomic>
#include <limits>

/** First-order TPT filter (trapezoidal integrator, pre-warped cutoff) with low-pass, high-pass and
    all-pass outputs. Settings may be written from any thread; the coefficients are recomputed on the
    audio thread at the next sample after a change. Outputs 0 until prepareToPlay. */
class OnePoleTPTFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass = 1,
        allPass = 2 // any other value selects the all-pass too
    };

    OnePoleTPTFilter() = default;
    OnePoleTPTFilter (const OnePoleTPTFilter&) = delete;
    OnePoleTPTFilter& operator= (const OnePoleTPTFilter&) = delete;

    void prepareToPlay (double newSampleRate) noexcept;
    /** Runs on at another rate with the same cutoff, keeping the state (audio thread). */
    void setSampleRate (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        dirty.store (true, std::memory_order_release);
    }

    void setCutoff (float hz) noexcept;
    void setType (int newType) noexcept;
    /** Sets the integrator state directly, e.g. so that a smoother starts at its input value. */
    void setState (float newState) noexcept
    {
        s = newState;
        carry = 0.0f;
    }
    float getState() const noexcept { return s; }

    /** Clears a state that has decayed to within 1e-8 of zero, or that is no longer finite. */
    void flushDenormals() noexcept;

    float processSample (float x) noexcept
    {
        if (! readyToStep())
            return 0.0f;

        lp = lowPassStep (x, G, s, v, s);
        hp = x - lp;
        ap = lp - hp;
        return *output;
    }

    /** processSample of a filter set to low-pass: the same output, without forming the other two. */
    float processLowPassSample (float x) noexcept
    {
        if (! readyToStep())
            return 0.0f;

        lp = lowPassStep (x, G, s, v, s);
        return lp;
    }

    /** processLowPassSample for a smoother that has to arrive at its input (a delay glide). Close to
        the input a step falls below half a unit in the last place of the state and would be lost,
        leaving the state short for good; those steps are gathered in `carry` and join the state
        once they make up one of its units, so the glide keeps its shape down to the input, where it
        rests exactly. Identical to processLowPassSample while the steps are large enough. */
    float processGlideSample (float x) noexcept
    {
        if (! readyToStep())
            return 0.0f;

        float next;
        lp = lowPassStep (x, G, s, v, next);
        if (next != s || x == s)
        {
            s = next;
            carry = 0.0f;
            return lp;
        }

        return creepTowards (x);
    }

    /** The output of processGlideSample (x) once the smoother rests at x, so that every further
        step at x gives it too; NaN while it has still to arrive there. */
    float settledGlideOutput (float x) const noexcept
    {
        if (! active)
            return 0.0f;

        if (dirty.load (std::memory_order_acquire))
            return std::numeric_limits<float>::quiet_NaN();

        return s == x && carry == 0.0f ? x : std::numeric_limits<float>::quiet_NaN();
    }

    /** The low-pass step with coefficient G = g / (1 + g) from state `from`: returns the output, sets
        the step's v and the next state. For filters that keep their own coefficient and state. */
    static float lowPassStep (float x, float coefficient, float from, float& step, float& next) noexcept
    {
        step = (x - from) * coefficient;
        const float out = step + from;
        next = out + step;
        return out;
    }

private:
    /** False until prepared; otherwise brings the coefficients up to date after a change. */
    bool readyToStep() noexcept
    {
        if (! active)
            return false;

        if (dirty.load (std::memory_order_acquire))
        {
            dirty.store (false, std::memory_order_relaxed);
            updateCoefficients();
        }

        return true;
    }

    void updateCoefficients() noexcept;
    float creepTowards (float x) noexcept;

    double sampleRate = 44100.0;
    std::atomic<int> type { lowPass };
    std::atomic<float> cutoff { 200.0f };
    float G = 0.0f;
    float s = 0.0f;
    float carry = 0.0f; // a glide's steps too small for s, gathered (processGlideSample)
    float hp = 0.0f, v = 0.0f, lp = 0.0f, ap = 0.0f;
    const float* output = &lp;
    bool active = false;
    std::atomic<bool> dirty { true };
};

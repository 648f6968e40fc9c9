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
    void setState (float newState) noexcept { s = newState; }
    float getState() const noexcept { return s; }

    /** Clears a state that has decayed to within 1e-8 of zero, or that is no longer finite. */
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

        lp = lowPassStep (x, G, s, v, s);
        hp = x - lp;
        ap = lp - hp;
        return *output;
    }

    /** processSample of a filter set to low-pass: the same output, without forming the other two. */
    float processLowPassSample (float x) noexcept
    {
        if (! active)
            return 0.0f;

        if (dirty.load (std::memory_order_acquire))
        {
            dirty.store (false, std::memory_order_relaxed);
            updateCoefficients();
        }

        lp = lowPassStep (x, G, s, v, s);
        return lp;
    }

    /** The output of processLowPassSample (x) when a step at x would leave the state as it is, so
        that every further step at x gives that output too; NaN while the state still moves. */
    float settledLowPassOutput (float x) const noexcept
    {
        if (! active)
            return 0.0f;

        if (dirty.load (std::memory_order_acquire))
            return std::numeric_limits<float>::quiet_NaN();

        float step, next;
        const float out = lowPassStep (x, G, s, step, next);
        return next == s ? out : std::numeric_limits<float>::quiet_NaN();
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
    void updateCoefficients() noexcept;

    double sampleRate = 44100.0;
    std::atomic<int> type { lowPass };
    std::atomic<float> cutoff { 200.0f };
    float G = 0.0f;
    float s = 0.0f;
    float hp = 0.0f, v = 0.0f, lp = 0.0f, ap = 0.0f;
    const float* output = &lp;
    bool active = false;
    std::atomic<bool> dirty { true };
};

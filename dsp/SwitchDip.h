#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/** A short dip of a signal to silence and back, around a switch that no cross-fade can bridge
    because the two paths cannot run at once (the oversampler's latency coming or going, with the
    stages it carries changing rate). The caller makes the switch at the bottom, where neither path
    sounds: the dip falls, waits there for rise(), and rises. Both slopes are a smooth S without
    corners. Inline, as it is applied per sample. */
class SwitchDip
{
public:
    void prepare (double sampleRate) noexcept
    {
        length = std::max (1, (int) std::lround (slopeSeconds * sampleRate));
        phase = Phase::idle;
        position = 0;
    }

    /** Starts the fall; a rise under way turns back from the gain it has reached. */
    void start() noexcept
    {
        if (phase == Phase::rising)
            position = length - position;
        else if (phase == Phase::idle)
            position = 0;

        phase = Phase::falling;
    }

    bool isIdle() const noexcept { return phase == Phase::idle; }
    bool isAtBottom() const noexcept { return phase == Phase::falling && position >= length; }

    /** Samples left until the bottom while falling, otherwise as many as any block has. */
    int samplesToBottom() const noexcept
    {
        return phase == Phase::falling ? length - position : std::numeric_limits<int>::max();
    }

    /** After the switch, at the bottom. */
    void rise() noexcept
    {
        phase = Phase::rising;
        position = 0;
    }

    float nextGain() noexcept
    {
        if (phase == Phase::idle)
            return 1.0f;

        if (position >= length) // at the bottom until rise()
            return 0.0f;

        const float t = (float) ++position / (float) length;
        const float s = t * t * (3.0f - 2.0f * t);

        if (phase == Phase::falling)
            return 1.0f - s;

        if (position >= length)
            phase = Phase::idle;
        return s;
    }

    void apply (float* left, float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = nextGain();
            left[i] *= g;
            right[i] *= g;
        }
    }

    static constexpr double slopeSeconds = 0.01;

private:
    enum class Phase
    {
        idle,
        falling,
        rising
    };

    Phase phase = Phase::idle;
    int position = 0, length = 1;
};

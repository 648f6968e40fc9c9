#pragma once

#include <cmath>

/** How long an algorithm's frequency takes to glide to a new setting, and how long two structures
    overlap when a setting switches between them. Short enough to follow a hand on a knob, long
    enough that the steps of a host's automation (one value per block) become a continuous sweep. */
inline constexpr double settingRampSeconds = 0.01;

/** The ramp or fade length in samples at a rate, at least 1. */
inline int settingRampSamples (double sampleRate) noexcept
{
    const double samples = std::round (settingRampSeconds * sampleRate);
    return samples >= 1.0 ? (int) samples : 1;
}

/** A normalised setting on its way to a new value, one linear step per sample, so that coefficients
    recomputed from it move smoothly instead of jumping. The first value it is given, and any value
    that is not a number, is taken at once; while it stands still it costs nothing. */
class SettingRamp
{
public:
    /** Aims at a value; returns true when the ramp moves towards it (or moved before). */
    bool setTarget (float target, int lengthInSamples) noexcept
    {
        if (! started || ! (target == target) || ! (current == current))
        {
            jumpTo (target);
            started = true;
            return false;
        }

        if (target != destination)
        {
            destination = target;
            remaining = lengthInSamples > 1 ? lengthInSamples : 1;
            increment = (destination - current) / (float) remaining;
        }

        return remaining > 0;
    }

    /** Aims at a setting's normalised value, read only when the setting's own value differs from
        the one last aimed at: the normalised value of a frequency costs a logarithm, and the
        modulation asks every eighth sample. */
    template <typename Setting>
    void follow (const Setting& setting, int lengthInSamples) noexcept
    {
        const double value = setting.value.load();
        if (value != followed)
        {
            followed = value;
            setTarget (setting.getValue(), lengthInSamples);
        }
    }

    /** The setting's own value that follow last aimed at (negative before the first). */
    double followedSetting() const noexcept { return followed; }

    bool isMoving() const noexcept { return remaining > 0; }

    /** Where the ramp stands. */
    float getCurrent() const noexcept { return current; }

    /** One sample further; lands exactly on the target with the last step. */
    void advance() noexcept
    {
        if (remaining <= 0)
            return;

        current = --remaining == 0 ? destination : current + increment;
    }

    /** Stands at a value at once. */
    void jumpTo (float value) noexcept
    {
        current = destination = value;
        remaining = 0;
    }

private:
    float current = 0.0f, destination = 0.0f, increment = 0.0f;
    double followed = -1.0;
    int remaining = 0;
    bool started = false;
};

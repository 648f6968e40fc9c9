#pragma once

/** A linear crossfade from the structure a setting leaves to the one it chooses: while it lasts both
    run and the output moves from the one to the other; afterwards only the chosen one runs. */
class StructureFade
{
public:
    /** Starts a fade whose incoming share begins at startShare (0: the outgoing structure alone).
        A fade turned back half way starts from the share the one it reverses had left. */
    void start (int lengthInSamples, float startShare = 0.0f) noexcept
    {
        remaining = lengthInSamples > 1 ? lengthInSamples : 1;
        gain = startShare;
        increment = (1.0f - startShare) / (float) remaining;
    }

    /** The share of the last sample. */
    float share() const noexcept { return gain; }

    bool isActive() const noexcept { return remaining > 0; }

    /** The incoming structure's share for this sample (the outgoing one has the rest); 1 at the last. */
    float next() noexcept
    {
        if (remaining <= 0)
            return 1.0f;

        gain = --remaining == 0 ? 1.0f : gain + increment;
        return gain;
    }

    /** Mixes the two structures' outputs with the share of this sample. */
    static float mix (float outgoing, float incoming, float share) noexcept
    {
        return outgoing + share * (incoming - outgoing);
    }

private:
    float gain = 1.0f, increment = 0.0f;
    int remaining = 0;
};

#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/DelayChangeFade.h"

#include <limits>

/** "Modern": reads the fraction of the delay with a first-order Thiran allpass interpolator and
    crossfades like "Old Digital" on a change of the delay. */
class DelayLineThiran1AllpassFade : public AbstractDelayLine
{
public:
    DelayLineThiran1AllpassFade (juce::AudioBuffer<float>* buffer, int* writeIndex);

    void prepareToPlay (double newSampleRate, float delaySamples) override;
    void reset() override;
    float readSample (float delaySamples) override;
    /** Clears allpass states that have decayed to within 1e-8 of zero or are no longer finite. */
    void flushDenormals() override;

private:
    /** A tap's whole-sample delay and allpass coefficient, derived from its delay in samples. */
    struct Tap
    {
        float delay; // NaN until first derived, so that any delay derives it
        int whole;
        float k;
    };

    Tap tapFor (float delay) const noexcept;
    /** One allpass-interpolated tap at a delay; updates the tap's allpass state. */
    float readTap (float delay, Tap& tap, float& state) noexcept;

    // Fractions are kept in [0.618, 1.618) where possible: the allpass coefficient then stays small
    // and its phase delay close to flat.
    static constexpr float minimumFraction = 0.618f;

    DelayChangeFade fade;
    float allpassState[2] = { 0.0f, 0.0f }; // [0] old tap, [1] new (current) tap
    Tap taps[2] = { { std::numeric_limits<float>::quiet_NaN(), 0, 0.0f },
                    { std::numeric_limits<float>::quiet_NaN(), 0, 0.0f } };
};

#pragma once

#include "dsp/AbstractEffect.h"
#include "dsp/MultimodeTPTFilter.h"
#include "dsp/algorithms/SettingRamp.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"

/** "Low/High Sh.": a low shelf followed by a high shelf. The wide range (gains of -12 to 12 dB) is
    the effect slot's, the narrow one (-6 to 6 dB) the filter slot's. In the filter slot the
    modulation moves the low shelf's frequency. */
class DualLSHSFilter : public AbstractEffect
{
public:
    explicit DualLSHSFilter (bool wideRange);

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processStereoSample (float& left, float& right) override;
    void processStereoBlock (float* left, float* right, int n) override;
    void processMonoSample (float& sample) override;
    void processEndOfBlock() override;
    void updateParameters (const float* modulation) override;

private:
    void rateChanged (double rate) noexcept override;

    /** Sets the shelves from where the frequency ramps stand, with the last modulation. */
    void setFilters() noexcept;
    /** One sample of the frequency ramps. Out of line, so that the per-sample
        path at rest stays as small as it was. */
    [[gnu::noinline]] void stepSmoothing() noexcept;

    juce::CustomAudioParameterDoubleLog* lowFreq = nullptr;
    juce::CustomAudioParameterDoubleLog* highFreq = nullptr;
    juce::CustomAudioParameterFloat* lowGain = nullptr;
    juce::CustomAudioParameterFloat* highGain = nullptr;

    MultimodeTPTFilter lowShelf[2], highShelf[2];

    // Frequency moves glide on the parameters' normalised (logarithmic) scale.
    SettingRamp lowFreqRamp, highFreqRamp;

    /** What a shelf pair was last given. */
    struct ShelfSetting
    {
        float hz = -1.0f;
        float gain = -1.0f;
    };

    ShelfSetting lowSet, highSet;
    float modulation = 0.0f; // the filter slot's last delivery
    bool smoothing = false;  // a ramp runs
};

/*
 * Turns the cutoff and resonance settings into two resistances, builds a second-order analog
 * transfer function from them and takes it to biquad coefficients by the bilinear transform, given
 * alike to both channel filters. updateParameters stores the modulation, points the cutoff ramp at
 * the setting and sets the coefficients. While the ramp moves, each sample advances it and sets
 * them again. The resonance resistance is cached and recomputed only when its setting changes, and
 * nothing is set until the sample rate is known.
 */
#include "dsp/algorithms/AnodeFilter.h"

#include "dsp/algorithms/CutoffLimit.h"

#include <cmath>

namespace
{
// Scales every input sample, stereo and mono, before it enters the filter.
constexpr float inputGain = 1.29999995f;

// The cutoff resistance falls 4.5 decades over the cutoff range, from 10^5.5 to 10 ohms; the
// resonance resistance 3 decades, from 10^5 to 100 ohms.
constexpr float cutoffResistanceDecades = 4.5f;
// The cutoff range of 20 Hz to 20 kHz spans three decades, stretched onto these 4.5: 1 kHz gives p
// = (3 - 1.301) x 1.5 ≈ 2.55 and R1 = 10^(5.5 - 2.55) ≈ 895 ohms.
constexpr float highestCutoffResistanceLog = 5.5f;
constexpr float resonanceResistanceDecades = 3.0f;
constexpr float highestResonanceResistanceLog = 5.0f;

// Component values of the prototype H(s) = (A s^2 + B s + dcGain) / (D s^2 + C s + 1).
constexpr float dcGain = 0.47f;
constexpr float numeratorSquareScale = 4.7e-17f;
constexpr float numeratorLinearScale = 4.7e-9f;
constexpr float denominatorLinearScale = 1.0e-8f;
constexpr float denominatorSquareScale = 1.0e-16f;
constexpr float seriesResistance = 470000.0f;
} // namespace

AnodeFilter::AnodeFilter()
{
    name = "German/Canad.";

    cutoff = new juce::CustomAudioParameterDoubleLog ("CUT", "Frequency", 20.0, 20000.0, 1000.0, 20000.0, flagUpdate(),
                                                      "Hz");
    addParameter (cutoff);

    resonance = new juce::CustomAudioParameterFloat ("RES", "Resonance", 0.0f, 100.0f, 50.0f, 50.0f, flagUpdate(), "%");
    addParameter (resonance);

    // About 1.301 and 4.301; setCoefficients places log10 of the cutoff between them.
    logLowest = std::log10 ((float) cutoff->minValue);
    logHighest = std::log10 ((float) cutoff->maxValue);

    // Saturation never turns off; it takes effect with the first coefficient update.
    for (auto& filter : filters)
        filter.enableSaturation();
}

void AnodeFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    for (auto& filter : filters)
        filter.prepareToPlay (sampleRate);
}

void AnodeFilter::rateChanged (double rate) noexcept
{
    for (auto& filter : filters)
        filter.setSampleRate (rate);
}

void AnodeFilter::updateParameters (const float* delivered)
{
    float m = 0.0f;

    if (delivered != nullptr)
    {
        // With a delivery this call clears the pending-update flag itself, before any setting is
        // read below.
        needsUpdate.store (false);
        m = *delivered;
    }

    const double rate = getSampleRate();

    if (! (rate > 0.0)) // not prepared yet: the filters stay silent
        return;

    // A null delivery sets the modulation to 0. The stored value is used by every later
    // setCoefficients until the next update.
    modulation = m;

    cutoffRamp.follow (*cutoff, settingRampSamples (rate));

    // The per-sample path recomputes the coefficients only while the ramp moves; setting them here
    // also covers a setting that does not move and a new modulation.
    smoothing = cutoffRamp.isMoving();
    setCoefficients();
}

void AnodeFilter::stepSmoothing() noexcept
{
    cutoffRamp.advance();
    smoothing = cutoffRamp.isMoving();
    setCoefficients();
}

void AnodeFilter::setCoefficients() noexcept
{
    const double rate = getSampleRate();
    // The modulation is added on the normalised scale before conversion to Hz. limitCutoff then
    // holds the result between 10 Hz and 0.49 times the rate.
    const double fc = limitCutoff (cutoff->convertFrom0to1 (cutoffRamp.getCurrent() + modulation), rate);

    const float p = (std::log10 ((float) fc) - logLowest) * cutoffResistanceDecades / (logHighest - logLowest);
    const float R1 = std::pow (10.0f, highestCutoffResistanceLog - p);

    // Only the cutoff moves with the modulation: the resonance resistance follows its own setting.
    const float r = resonance->getValue();
    // resonanceSet starts at -1, outside any setting, so the first call computes R2. After that
    // the pow runs only when the resonance changes, though this method runs every sample while the
    // ramp moves. r = 0.5 gives R2 = 10^3.5 ≈ 3162 ohms.
    if (r != resonanceSet)
    {
        resonanceSet = r;
        R2 = std::pow (10.0f, highestResonanceResistanceLog - resonanceResistanceDecades * r);
    }

    // At s = 0 the response is dcGain = 0.47. As s grows it tends to A/D = 0.47 R2 / (R2 +
    // 470000), about 0.0031 for R2 = 3162.
    const float A = numeratorSquareScale * R1 * R2;
    const float B = numeratorLinearScale * (2.0f * R1 + R2);
    const float C = denominatorLinearScale * (2.0f * R1 + R2);
    const float D = denominatorSquareScale * R1 * (R2 + seriesResistance);

    // Bilinear transform s = K (1 - 1/z) / (1 + 1/z) with K = 2 F.
    const float F = (float) rate;
    const float K = 2.0f * F;
    const float KSquared = 4.0f * F * F;
    const float twoKSquared = 8.0f * F * F;

    // Substituting s and multiplying through by (1 + 1/z)^2 gives these sums. Dividing by a0
    // leaves a leading denominator coefficient of 1, so a0 itself is not passed on.
    const float a0 = D * KSquared + C * K + 1.0f;
    const float b0 = (A * KSquared + B * K + dcGain) / a0;
    const float b1 = (2.0f * dcGain - A * twoKSquared) / a0;
    const float b2 = (A * KSquared - B * K + dcGain) / a0;
    const float a1 = (2.0f - D * twoKSquared) / a0;
    const float a2 = (D * KSquared - C * K + 1.0f) / a0;

    for (auto& filter : filters)
        filter.setBiquadCoefficients (b0, b1, b2, a1, a2);
}

void AnodeFilter::processStereoSample (float& left, float& right)
{
    // Pending settings are taken before the ramp steps, so a change applies from this sample.
    updateIfNeeded();

    if (smoothing)
        stepSmoothing();
    // Left runs through filters[0] and right through filters[1], each keeping its own state.
    left = filters[0].processSample (inputGain * left);
    right = filters[1].processSample (inputGain * right);
}

void AnodeFilter::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void AnodeFilter::processMonoSample (float& sample)
{
    updateIfNeeded();

    if (smoothing)
        stepSmoothing();
    // Mono uses only the left channel's filter.
    sample = filters[0].processSample (inputGain * sample);
}

void AnodeFilter::processEndOfBlock()
{
    // Runs once per block rather than per sample.
    for (auto& filter : filters)
        filter.flushDenormals();
}

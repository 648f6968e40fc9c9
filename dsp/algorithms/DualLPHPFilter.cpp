/*
 * Runs each channel through a high-pass at the low cut and then a low-pass at the high cut, with
 * either the one-pole pair or the state-variable pair. updateParameters stores the modulation,
 * points both cutoff ramps at their settings and sets the cutoffs. When the attenuation choice
 * changes after the first update, it also starts a crossfade from the old pair to the new. While a
 * ramp or the fade runs, each sample goes through processMovingSample, which steps them and,
 * during the fade, runs both pairs and mixes them. At rest at 12 dB/oct the block path steps all
 * four recursions in one loop.
 */
#include "dsp/algorithms/DualLPHPFilter.h"

#include "dsp/algorithms/CutoffLimit.h"

namespace
{
// Q = 1/√2 gives each state-variable filter the unpeaked second-order Butterworth response.
constexpr float butterworthQ = 0.70710677f;
}

DualLPHPFilter::DualLPHPFilter()
{
    name = "Low/High Cut";

    lowCut =
        new juce::CustomAudioParameterDoubleLog ("LOWC", "Low Cut", 20.0, 20000.0, 1000.0, 20.0, flagUpdate(), "Hz");
    addParameter (lowCut);
    highCut = new juce::CustomAudioParameterDoubleLog ("HIGHC", "High Cut", 20.0, 20000.0, 1000.0, 20000.0,
                                                       flagUpdate(), "Hz");
    addParameter (highCut);
    // Choice index 0 and 1 match sixDbPerOctave and twelveDbPerOctave, so the index serves
    // directly as the slope.
    attenuation = new juce::CustomAudioParameterChoice ("ATT", "Attenuation", { "6 dB/oct", "12 dB/oct" },
                                                        twelveDbPerOctave, twelveDbPerOctave, flagUpdate());
    addParameter (attenuation);

    // Both pairs are typed once here and kept on every channel, so a slope switch only changes
    // which pair runs.
    for (int c = 0; c < 2; ++c)
    {
        highPassSvf[c].setType (StateVariableTPTFilter::highPass);
        highPassSvf[c].setQ (butterworthQ);
        lowPassSvf[c].setType (StateVariableTPTFilter::lowPass);
        lowPassSvf[c].setQ (butterworthQ);
        highPassOnePole[c].setType (OnePoleTPTFilter::highPass);
        lowPassOnePole[c].setType (OnePoleTPTFilter::lowPass);
    }
}

void DualLPHPFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    for (int c = 0; c < 2; ++c)
    {
        highPassSvf[c].prepareToPlay (sampleRate);
        lowPassSvf[c].prepareToPlay (sampleRate);
        highPassOnePole[c].prepareToPlay (sampleRate);
        lowPassOnePole[c].prepareToPlay (sampleRate);
    }
}

void DualLPHPFilter::rateChanged (double rate) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        highPassSvf[c].setSampleRate (rate);
        lowPassSvf[c].setSampleRate (rate);
        highPassOnePole[c].setSampleRate (rate);
        lowPassOnePole[c].setSampleRate (rate);
    }
}

void DualLPHPFilter::updateParameters (const float* delivered)
{
    float m = 0.0f;

    if (delivered != nullptr)
    {
        // A delivery clears the pending-update flag in this call, before the settings are read.
        needsUpdate = false;
        m = *delivered;
    }

    modulation = m;
    const int rampLength = settingRampSamples (getSampleRate());
    lowCutRamp.follow (*lowCut, rampLength);
    highCutRamp.follow (*highCut, rampLength);

    setCutoffs();

    const int chosen = attenuation->index.load();

    // On the first call updated is false, so the chosen slope is taken at once with no fade. After
    // that, only a real change of choice starts one.
    if (updated && chosen != slope)
    {
        // A switch back during a fade turns that fade round where it stands.
        const float from = slopeFade.isActive() ? 1.0f - slopeFade.share() : 0.0f;
        // The pair that was running becomes the one faded out. With a fade at share 0.3 toward it,
        // from = 0.7, so each pair keeps the weight it had.
        fadingSlope = slope;
        slopeFade.start (rampLength, from);
    }

    // slope follows the choice even when no fade starts, which is how the first call sets it.
    slope = chosen;
    updated = true;
    smoothing = lowCutRamp.isMoving() || highCutRamp.isMoving() || slopeFade.isActive();
}

void DualLPHPFilter::setCutoffs() noexcept
{
    const double rate = getSampleRate();
    // At rest the low cut is taken in Hz as set; on the move from the ramp's normalised position.
    const double low =
        lowCutRamp.isMoving() ? lowCut->convertFrom0to1 (lowCutRamp.getCurrent()) : lowCutRamp.followedSetting();
    const float fLow = limitCutoff (low, rate);
    // Only the high cut takes the modulation, added on the normalised scale before conversion to
    // Hz. limitCutoff keeps both cutoffs between 10 Hz and 0.49 times the rate.
    const float fHigh = limitCutoff (highCut->convertFrom0to1 (highCutRamp.getCurrent() + modulation), rate);

    // Only the filters whose cutoff moved are set again: each setting costs a recomputation of the
    // filter's coefficients, and the modulation moves the high cut alone.
    if (fLow != lowCutSet)
    {
        // lowCutSet and highCutSet start at -1, below any limited cutoff, so the first call sets
        // every filter.
        lowCutSet = fLow;

        for (int c = 0; c < 2; ++c)
        {
            // The high-pass filters take the low cut. Both pairs are set, so either slope is ready
            // for a switch or a fade.
            highPassSvf[c].setCutoff (fLow);
            highPassOnePole[c].setCutoff (fLow);
        }
    }

    if (fHigh != highCutSet)
    {
        highCutSet = fHigh;

        for (int c = 0; c < 2; ++c)
        {
            // The low-pass filters take the high cut.
            lowPassSvf[c].setCutoff (fHigh);
            lowPassOnePole[c].setCutoff (fHigh);
        }
    }
}

float DualLPHPFilter::stepSmoothing() noexcept
{
    // During a fade alone the cutoffs stay put, so they are recomputed only while a ramp moves.
    if (lowCutRamp.isMoving() || highCutRamp.isMoving())
    {
        lowCutRamp.advance();
        highCutRamp.advance();
        setCutoffs();
    }

    // -1 tells processMovingSample that no fade runs.
    const float share = slopeFade.isActive() ? slopeFade.next() : -1.0f;
    // Once everything has stopped, smoothing falls false and the next sample takes the path at
    // rest.
    smoothing = lowCutRamp.isMoving() || highCutRamp.isMoving() || slopeFade.isActive();
    return share;
}

float DualLPHPFilter::processSlope (int chosenSlope, int channel, float x) noexcept
{
    // The one-pole pair for 6 dB/oct, otherwise the state-variable pair, high-pass first in each
    // case.
    if (chosenSlope == sixDbPerOctave)
        return lowPassOnePole[channel].processSample (highPassOnePole[channel].processSample (x));

    return lowPassSvf[channel].processSample (highPassSvf[channel].processSample (x));
}

void DualLPHPFilter::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    if (smoothing)
    {
        processMovingSample (left, &right);
        return;
    }

    left = processChannel (0, left);
    right = processChannel (1, right);
}

void DualLPHPFilter::processMovingSample (float& left, float* right) noexcept
{
    const float share = stepSmoothing();

    // Only a ramp moves, so the chosen pair runs alone.
    if (share < 0.0f)
    {
        left = processChannel (0, left);
        if (right != nullptr)
            *right = processChannel (1, *right);
        return;
    }

    // Both pairs process the same input for as long as the fade lasts, doubling the per-sample
    // cost.
    left = StructureFade::mix (processSlope (fadingSlope, 0, left), processSlope (slope, 0, left), share);
    if (right != nullptr)
        *right = StructureFade::mix (processSlope (fadingSlope, 1, *right), processSlope (slope, 1, *right), share);
}

void DualLPHPFilter::processStereoBlock (float* left, float* right, int n)
{
    // The interleaved loop below checks for no updates per sample, so settings are taken once here
    // and a change during the block waits for the next.
    updateIfNeeded();

    // The one-pole slope and any moving state go through the per-sample path.
    if (slope == sixDbPerOctave || smoothing)
    {
        processStereoRun (*this, left, right, n);
        return;
    }

    // The four recursions interleaved, their states in registers: each waits on its own latency.
    StateVariableTPTFilter::Stepper highPassL (highPassSvf[0]), lowPassL (lowPassSvf[0]);
    StateVariableTPTFilter::Stepper highPassR (highPassSvf[1]), lowPassR (lowPassSvf[1]);

    for (int i = 0; i < n; ++i)
    {
        // High-pass then low-pass, the same order as processSlope.
        left[i] = lowPassL.process (highPassL.process (left[i]));
        right[i] = lowPassR.process (highPassR.process (right[i]));
    }
}

void DualLPHPFilter::processMonoSample (float& sample)
{
    updateIfNeeded();

    if (smoothing)
    {
        processMovingSample (sample, nullptr);
        return;
    }

    // Mono runs only through channel 0's filters.
    sample = processChannel (0, sample);
}

void DualLPHPFilter::processEndOfBlock()
{
    for (int c = 0; c < 2; ++c)
    {
        // The idle pair is flushed too, since its state stays in place for the next switch.
        highPassSvf[c].flushDenormals();
        lowPassSvf[c].flushDenormals();
        highPassOnePole[c].flushDenormals();
        lowPassOnePole[c].flushDenormals();
    }
}

/*
 * Runs each channel through a low shelf and then a high shelf, each set from a frequency and a
 * gain in dB. The constructor picks the gain range of twelve or six dB either way.
 * updateParameters stores the modulation, points both frequency ramps at their settings and sets
 * the shelves. While a ramp moves, each sample advances both and sets them again. A shelf pair is
 * set again only when its limited frequency or its gain differs from what it was last given.
 */
#include "dsp/algorithms/DualLSHSFilter.h"

#include "dsp/algorithms/CutoffLimit.h"

namespace
{
// Q = 1/√2 for both shelves, set once in the constructor.
constexpr double butterworthQ = 0.7071067811865475;
constexpr float wideRangeDb = 12.0f;
constexpr float narrowRangeDb = 6.0f;
// Gains at or below this many dB are taken as silence.
constexpr float silenceDb = -100.0f;
} // namespace

DualLSHSFilter::DualLSHSFilter (bool wideRange)
{
    name = "Low/High Sh.";

    // Both gain parameters run symmetrically over ±rangeDb and default to 0 dB.
    const float rangeDb = wideRange ? wideRangeDb : narrowRangeDb;

    lowFreq =
        new juce::CustomAudioParameterDoubleLog ("LOWC", "Low Freq", 20.0, 20000.0, 1000.0, 20.0, flagUpdate(), "Hz");
    addParameter (lowFreq);
    lowGain =
        new juce::CustomAudioParameterFloat ("LOWG", "Low Gain", -rangeDb, rangeDb, 0.0f, 0.0f, flagUpdate(), "dB");
    addParameter (lowGain);
    highFreq = new juce::CustomAudioParameterDoubleLog ("HIGHC", "High Freq", 20.0, 20000.0, 1000.0, 20000.0,
                                                        flagUpdate(), "Hz");
    addParameter (highFreq);
    highGain =
        new juce::CustomAudioParameterFloat ("HIGHG", "High Gain", -rangeDb, rangeDb, 0.0f, 0.0f, flagUpdate(), "dB");
    addParameter (highGain);

    for (int c = 0; c < 2; ++c)
    {
        lowShelf[c].setType (MultimodeTPTFilter::lowShelf);
        lowShelf[c].setQ (butterworthQ);
        highShelf[c].setType (MultimodeTPTFilter::highShelf);
        highShelf[c].setQ (butterworthQ);
    }
}

void DualLSHSFilter::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    AbstractEffect::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    for (int c = 0; c < 2; ++c)
    {
        lowShelf[c].prepareToPlay (sampleRate);
        highShelf[c].prepareToPlay (sampleRate);
    }
}

void DualLSHSFilter::rateChanged (double rate) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        lowShelf[c].setSampleRate (rate);
        highShelf[c].setSampleRate (rate);
    }
}

void DualLSHSFilter::updateParameters (const float* delivered)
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
    // The low ramp targets the normalised setting, because setFilters always reads the low
    // frequency from the ramp with the modulation added. The high ramp follows the parameter, so
    // followedSetting can give its Hz value at rest.
    lowFreqRamp.setTarget (lowFreq->getValue(), rampLength);
    highFreqRamp.follow (*highFreq, rampLength);

    // The shelves are set before smoothing is decided, so a setting that does not move still
    // reaches the filters at once.
    setFilters();
    smoothing = lowFreqRamp.isMoving() || highFreqRamp.isMoving();
}

void DualLSHSFilter::setFilters() noexcept
{
    const double rate = getSampleRate();
    // Adding the modulation on the normalised scale moves only the low shelf. limitCutoff keeps
    // both frequencies between 10 Hz and 0.49 times the rate.
    const float fLow = limitCutoff (lowFreq->convertFrom0to1 (lowFreqRamp.getCurrent() + modulation), rate);
    // At rest the high frequency is taken in Hz as set; on the move from the ramp's normalised position.
    const double high = highFreqRamp.isMoving() ? highFreq->convertFrom0to1 (highFreqRamp.getCurrent())
                                                : highFreqRamp.followedSetting();
    const float fHigh = limitCutoff (high, rate);
    // decibelsToGain gives 10^(dB/20), for example -6 dB ≈ 0.501 and 12 dB ≈ 3.98. It returns 0 at
    // or below silenceDb, which the ±12 dB range never reaches.
    const float gLow = juce::Decibels::decibelsToGain (lowGain->value.load(), silenceDb);
    const float gHigh = juce::Decibels::decibelsToGain (highGain->value.load(), silenceDb);

    // Only a shelf whose frequency or gain moved is set again: each setting costs a recomputation of
    // the filter's coefficients, and the modulation moves the low frequency alone.
    if (fLow != lowSet.hz || gLow != lowSet.gain)
    {
        // ShelfSetting starts at -1 for both values, so the first call sets every shelf. A gain
        // change alone also sets the pair again.
        lowSet = { fLow, gLow };

        for (auto& filter : lowShelf)
        {
            filter.setCutoff (fLow);
            filter.setGain (gLow);
        }
    }

    if (fHigh != highSet.hz || gHigh != highSet.gain)
    {
        highSet = { fHigh, gHigh };

        for (auto& filter : highShelf)
        {
            filter.setCutoff (fHigh);
            filter.setGain (gHigh);
        }
    }
}

void DualLSHSFilter::stepSmoothing() noexcept
{
    // Both ramps advance together, whichever one moves.
    lowFreqRamp.advance();
    highFreqRamp.advance();
    setFilters();
    smoothing = lowFreqRamp.isMoving() || highFreqRamp.isMoving();
}

void DualLSHSFilter::processStereoSample (float& left, float& right)
{
    updateIfNeeded();

    if (smoothing)
        stepSmoothing();

    // Low shelf before high shelf, each channel with its own filters.
    left = highShelf[0].processSample (lowShelf[0].processSample (left));
    right = highShelf[1].processSample (lowShelf[1].processSample (right));
}

void DualLSHSFilter::processStereoBlock (float* left, float* right, int n)
{
    processStereoRun (*this, left, right, n);
}

void DualLSHSFilter::processMonoSample (float& sample)
{
    updateIfNeeded();

    if (smoothing)
        stepSmoothing();

    // Mono runs only through channel 0's shelves.
    sample = highShelf[0].processSample (lowShelf[0].processSample (sample));
}

void DualLSHSFilter::processEndOfBlock()
{
    for (int c = 0; c < 2; ++c)
    {
        // Runs once per block, for both shelves of both channels.
        lowShelf[c].flushDenormals();
        highShelf[c].flushDenormals();
    }
}

#include "dsp/algorithms/DualLPHPFilter.h"

#include "dsp/algorithms/CutoffLimit.h"

namespace
{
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
    attenuation = new juce::CustomAudioParameterChoice ("ATT", "Attenuation", { "6 dB/oct", "12 dB/oct" },
                                                        twelveDbPerOctave, twelveDbPerOctave, flagUpdate());
    addParameter (attenuation);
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

void DualLPHPFilter::updateParameters (const float* modulation)
{
    float m = 0.0f;

    if (modulation != nullptr)
    {
        needsUpdate = false;
        m = *modulation;
    }

    const double rate = getSampleRate();
    const float fLow = limitCutoff (lowCut->value.load(), rate);
    const float fHigh = limitCutoff (highCut->convertFrom0to1 (highCut->getValue() + m), rate);

    for (int c = 0; c < 2; ++c)
    {
        highPassSvf[c].setType (StateVariableTPTFilter::highPass);
        highPassSvf[c].setCutoff (fLow);
        highPassSvf[c].setQ (butterworthQ);
        lowPassSvf[c].setType (StateVariableTPTFilter::lowPass);
        lowPassSvf[c].setCutoff (fHigh);
        lowPassSvf[c].setQ (butterworthQ);
        highPassOnePole[c].setType (OnePoleTPTFilter::highPass);
        highPassOnePole[c].setCutoff (fLow);
        lowPassOnePole[c].setType (OnePoleTPTFilter::lowPass);
        lowPassOnePole[c].setCutoff (fHigh);
    }

    slope = attenuation->index.load();
}

float DualLPHPFilter::processChannel (int channel, float x) noexcept
{
    if (slope == sixDbPerOctave)
        return lowPassOnePole[channel].processSample (highPassOnePole[channel].processSample (x));

    return lowPassSvf[channel].processSample (highPassSvf[channel].processSample (x));
}

void DualLPHPFilter::processStereoSample (float& left, float& right)
{
    updateIfNeeded();
    left = processChannel (0, left);
    right = processChannel (1, right);
}

void DualLPHPFilter::processStereoBlock (float* left, float* right, int n)
{
    updateIfNeeded();

    if (slope == sixDbPerOctave)
    {
        processStereoRun (*this, left, right, n);
        return;
    }

    // The four recursions interleaved, their states in registers: each waits on its own latency.
    StateVariableTPTFilter::Stepper highPassL (highPassSvf[0]), lowPassL (lowPassSvf[0]);
    StateVariableTPTFilter::Stepper highPassR (highPassSvf[1]), lowPassR (lowPassSvf[1]);

    for (int i = 0; i < n; ++i)
    {
        left[i] = lowPassL.process (highPassL.process (left[i]));
        right[i] = lowPassR.process (highPassR.process (right[i]));
    }
}

void DualLPHPFilter::processMonoSample (float& sample)
{
    updateIfNeeded();
    sample = processChannel (0, sample);
}

void DualLPHPFilter::processEndOfBlock()
{
    for (int c = 0; c < 2; ++c)
    {
        highPassSvf[c].flushDenormals();
        lowPassSvf[c].flushDenormals();
        highPassOnePole[c].flushDenormals();
        lowPassOnePole[c].flushDenormals();
    }
}

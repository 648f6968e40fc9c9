#pragma once

#include "editor/ParameterPanel.h"

/** The fifth panel: the delay-time modulation's depth and rate, and the filter modulation by
    oscillator and by envelope. */
class PanelModulation : public ParameterPanel
{
public:
    explicit PanelModulation (BrevantAudioProcessor& processor);
    ~PanelModulation() override = default;

    void updateFromParameter (const juce::String& paramID) override;
    void timerCallback() override;
    void resized() override;

private:
    juce::Label* amountLabel = nullptr;
    juce::Label* rateLabel = nullptr;
    juce::Slider* amountKnob = nullptr;
    juce::Slider* rateKnob = nullptr;
    juce::Label* filterAmountLabel = nullptr;
    juce::Label* filterRateLabel = nullptr;
    juce::Label* filterEnvelopeLabel = nullptr;
    juce::Slider* filterAmountKnob = nullptr;
    juce::Slider* filterRateKnob = nullptr;
    juce::Slider* filterEnvelopeKnob = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelModulation)
};

/*
 * Builds five label-and-knob rows for the delay-time and filter modulation parameters. It sets the
 * knobs from their parameters at construction and on request, and reconciles them on each tick.
 */
#include "editor/PanelModulation.h"

PanelModulation::PanelModulation (BrevantAudioProcessor& p)
    : ParameterPanel (p, "Modulation", false)
{
    amountLabel = makeLabel ("Amount");
    rateLabel = makeLabel ("Rate");
    filterAmountLabel = makeLabel ("Filter Amount");
    filterRateLabel = makeLabel ("Filter Rate");
    filterEnvelopeLabel = makeLabel ("Filter EF");

    amountKnob = makeKnob ("Amount", p.paramModAmount);
    rateKnob = makeKnob ("Rate", p.paramModRate);
    filterAmountKnob = makeKnob ("FAmount", p.paramModFiltAmount);
    filterRateKnob = makeKnob ("FRate", p.paramModFiltRate);
    filterEnvelopeKnob = makeKnob ("FEF", p.paramModEnvAmount);

    // With an empty identifier, all five bound knobs take their parameter's current value.
    updateFromParameter ({});
}

void PanelModulation::updateFromParameter (const juce::String& paramID)
{
    refreshKnobs (paramID);
}

void PanelModulation::timerCallback()
{
    reconcileKnobs();
}

void PanelModulation::resized()
{
    const int w = getWidth();
    // Rows start under the 40 px title and step down 65 px each, in the same order the knobs were
    // made.
    int y = titleHeight;

    for (auto [label, knob] :
         { std::pair { amountLabel, amountKnob }, std::pair { rateLabel, rateKnob },
           std::pair { filterAmountLabel, filterAmountKnob }, std::pair { filterRateLabel, filterRateKnob },
           std::pair { filterEnvelopeLabel, filterEnvelopeKnob } })
    {
        layoutKnobRow (*label, *knob, y, w);
        y += knobRowHeight;
    }
}

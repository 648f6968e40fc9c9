/*
 * Creates five label-and-knob rows for gain, mix, attack and reverb. It refreshes knobs from one
 * named parameter or from all of them, and reconciles them on the window's tick.
 */
#include "editor/PanelGeneral.h"

PanelGeneral::PanelGeneral (BrevantAudioProcessor& p)
    : ParameterPanel (p, "General", false)
{
    inputLabel = makeLabel ("Input");
    outputLabel = makeLabel ("Output");
    mixLabel = makeLabel ("Mix");
    springLabel = makeLabel ("Spring");
    attackLabel = makeLabel ("Attack");

    // Made in the order the tick walks them.
    inputKnob = makeKnob ("Input", p.paramInput);
    mixKnob = makeKnob ("Mix", p.paramMix);
    outputKnob = makeKnob ("Output", p.paramOutput);
    reverbKnob = makeKnob ("Reverb", p.paramReverb);
    attackKnob = makeKnob ("Attack", p.paramAttack);

    // An empty identifier sets every bound knob, so the panel opens showing the current values.
    updateFromParameter ({});
}

void PanelGeneral::updateFromParameter (const juce::String& paramID)
{
    refreshKnobs (paramID);
}

void PanelGeneral::timerCallback()
{
    reconcileKnobs();
}

void PanelGeneral::resized()
{
    const int w = getWidth();
    // Rows stack from under the 40 px title, 65 px apart, so the fifth row starts at 40 + 4 * 65 =
    // 300. The layout order differs from the creation order, and the Spring label goes with the
    // reverb knob.
    int y = titleHeight;

    for (auto [label, knob] :
         { std::pair { inputLabel, inputKnob }, std::pair { outputLabel, outputKnob }, std::pair { mixLabel, mixKnob },
           std::pair { attackLabel, attackKnob }, std::pair { springLabel, reverbKnob } })
    {
        layoutKnobRow (*label, *knob, y, w);
        y += knobRowHeight;
    }
}

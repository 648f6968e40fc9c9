/*
 * Builds the saturation slot's algorithm panel on a grey background, with its generic parameters
 * and the delay-line rows turned on; it sets no location parameter.
 */
#include "editor/PanelModeling.h"

PanelModeling::PanelModeling (BrevantAudioProcessor& p)
    : PanelAlgorithm (p, settingsFor (p))
{
}

PanelAlgorithm::Settings PanelModeling::settingsFor (BrevantAudioProcessor& p)
{
    Settings s;
    s.title = "Modeling";
    s.greyBackground = true;
    s.typeLabelText = "Saturation";
    s.slot = &p.saturationSlot;
    s.algorithm = p.paramNlAlgo;
    s.generics.addArray (p.paramNlPrm.data(), (int) p.paramNlPrm.size());
    s.delayLineRows = true;
    return s;
}

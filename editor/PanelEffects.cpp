/*
 * Builds the insert effect's algorithm panel by filling a Settings record from the processor's
 * effect slot and parameters and passing it to PanelAlgorithm.
 */
#include "editor/PanelEffects.h"

PanelEffects::PanelEffects (BrevantAudioProcessor& p)
    : PanelAlgorithm (p, settingsFor (p))
{
}

PanelAlgorithm::Settings PanelEffects::settingsFor (BrevantAudioProcessor& p)
{
    Settings s;
    s.title = "Effects";
    s.greyBackground = true;
    s.typeLabelText = "Effect Type";
    s.slot = &p.effectSlot;
    s.algorithm = p.paramFxAlgo;
    // Adds every pointer in paramFxPrm to the generic list, in array order.
    s.generics.addArray (p.paramFxPrm.data(), (int) p.paramFxPrm.size());
    s.location = p.paramEffLoc;
    return s;
}

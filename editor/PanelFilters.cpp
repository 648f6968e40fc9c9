/*
 * Builds the filter slot's algorithm panel from the processor's filter parameters and location,
 * leaving greyBackground at its default, and passes it to PanelAlgorithm.
 */
#include "editor/PanelFilters.h"

PanelFilters::PanelFilters (BrevantAudioProcessor& p)
    : PanelAlgorithm (p, settingsFor (p))
{
}

PanelAlgorithm::Settings PanelFilters::settingsFor (BrevantAudioProcessor& p)
{
    Settings s;
    s.title = "Filters";
    s.typeLabelText = "Filter Type";
    s.slot = &p.filterSlot;
    s.algorithm = p.paramFiltAlgo;
    s.generics.addArray (p.paramFiltPrm.data(), (int) p.paramFiltPrm.size());
    s.location = p.paramFiltLoc;
    return s;
}

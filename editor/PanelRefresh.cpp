/*
 * Picks the refresh steps by the panel's runtime type. Algorithm panels rebuild their slot
 * controls before reading values, and both they and delay panels then update visibility and
 * layout.
 */
#include "editor/PanelRefresh.h"

#include "editor/PanelAlgorithm.h"
#include "editor/PanelDelay.h"

void refreshPanelFromParameters (ParameterPanel& panel)
{
    if (auto* algorithm = dynamic_cast<PanelAlgorithm*> (&panel))
    {
        algorithm->setUpSlotControls();
        algorithm->updateFromParameter ({});
        algorithm->updateVisibility();
        algorithm->resized();
    }
    else if (auto* delay = dynamic_cast<PanelDelay*> (&panel))
    {
        delay->updateFromParameter ({});
        delay->updateVisibility();
        delay->resized();
    }
    else
    {
        panel.updateFromParameter ({});
    }
}

#pragma once

#include "editor/ParameterPanel.h"

/** Sets a whole panel from the parameters after a preset load or a state restore: an algorithm
    panel first sets its rows up for the slot's algorithm, and panels with rows that come and go
    show the right ones and lay them out again. Never writes a parameter. */
void refreshPanelFromParameters (ParameterPanel& panel);

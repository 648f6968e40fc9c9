#pragma once

#include "editor/PanelAlgorithm.h"

/** The third panel: the filter slot's algorithm, its settings and where the filter sits. */
class PanelFilters : public PanelAlgorithm
{
public:
    explicit PanelFilters (BrevantAudioProcessor& processor);
    ~PanelFilters() override = default;

    static Settings settingsFor (BrevantAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelFilters)
};

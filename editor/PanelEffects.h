#pragma once

#include "editor/PanelAlgorithm.h"

/** The sixth panel: the insert effect's algorithm, its settings and whether it acts before or
    after the dry/wet mix. */
class PanelEffects : public PanelAlgorithm
{
public:
    explicit PanelEffects (BrevantAudioProcessor& processor);
    ~PanelEffects() override = default;

    static Settings settingsFor (BrevantAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelEffects)
};

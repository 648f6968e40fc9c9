#pragma once

#include "editor/PanelAlgorithm.h"

/** The fourth panel: the saturation slot's algorithm and its settings, the delay-line model and
    the tape model's slew. */
class PanelModeling : public PanelAlgorithm
{
public:
    explicit PanelModeling (BrevantAudioProcessor& processor);
    ~PanelModeling() override = default;

    static Settings settingsFor (BrevantAudioProcessor& processor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelModeling)
};

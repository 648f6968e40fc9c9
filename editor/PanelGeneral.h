/*
 * Declares the general panel, a ParameterPanel whose constructor fills five label pointers and
 * five knob pointers through makeLabel and makeKnob.
 */
#pragma once

#include "editor/ParameterPanel.h"

/** The first panel: input and output gain, dry/wet mix, the expander's attack and the spring reverb. */
class PanelGeneral : public ParameterPanel
{
public:
    explicit PanelGeneral (BrevantAudioProcessor& processor);
    ~PanelGeneral() override = default;

    void updateFromParameter (const juce::String& paramID) override;
    void timerCallback() override;
    void resized() override;

private:
    /* These pointers do not own anything. The base class's owned array holds the controls and
       deletes them in its destructor. */
    juce::Label* inputLabel = nullptr;
    juce::Label* outputLabel = nullptr;
    juce::Label* mixLabel = nullptr;
    juce::Slider* inputKnob = nullptr;
    juce::Slider* outputKnob = nullptr;
    juce::Slider* mixKnob = nullptr;
    juce::Label* springLabel = nullptr;
    juce::Label* attackLabel = nullptr;
    juce::Slider* reverbKnob = nullptr;
    juce::Slider* attackKnob = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelGeneral)
};

#pragma once

#include "editor/ParameterPanel.h"

#include <array>
#include <vector>

/** A panel in front of one algorithm slot: a combo box chooses the algorithm, and below it one row
    per own parameter of that algorithm, its control by the parameter's class (a knob, an on/off
    button, up to three choice buttons, or a combo box for a longer choice). Each row sets the
    host-visible generic parameter of its position and the algorithm's own parameter together.
    The rows are set up again whenever the algorithm changes, however it changed; every operation
    speaks for the algorithm whose rows are shown, and the tick sets the rows up again as soon as
    the slot's requested algorithm is another one. */
class PanelAlgorithm : public ParameterPanel
{
public:
    struct Settings
    {
        juce::String title;
        bool greyBackground = false;
        juce::String typeLabelText;
        AlgorithmSlot* slot = nullptr;
        juce::CustomAudioParameterChoice* algorithm = nullptr;
        juce::Array<juce::CustomAudioParameterFloat*> generics; // one row each, in row order
        juce::CustomAudioParameterChoice* location = nullptr;   // a location row at the end, when given
        bool delayLineRows = false;                             // the delay-line type and tape slew rows
    };

    static constexpr int maxChoiceButtons = 3;
    static constexpr int minChoicesForCombo = maxChoiceButtons + 1;

    /** The control an own parameter gets, by its class. */
    enum class RowKind
    {
        none, // a class without a control: no row
        toggle,
        combo,
        choiceButtons,
        knob
    };
    static RowKind kindOf (const juce::AudioProcessorParameter* ownParameter);

    PanelAlgorithm (BrevantAudioProcessor& processor, Settings settings);
    ~PanelAlgorithm() override = default;

    /** Fills the rows with the requested algorithm's names, choices, button edges and knob
        double-click values. */
    void setUpSlotControls();
    void updateFromParameter (const juce::String& paramID) override;
    void updateVisibility();
    void timerCallback() override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

private:
    struct Row
    {
        juce::Label* label = nullptr;
        juce::ComboBox* combo = nullptr;
        juce::Slider* knob = nullptr;
        juce::TextButton* toggle = nullptr;
        std::array<juce::Button*, maxChoiceButtons> choiceButtons {};
    };

    static int rowHeight (RowKind kind);

    /** Own parameter i of the algorithm whose rows are shown; null beyond its parameter count. */
    juce::AudioProcessorParameter* ownParameter (int row) const;
    int numShownParameters() const;
    void refreshRow (int row);
    bool rowDiffers (int row) const;
    /** After any change of algorithm: rows set up, filled, laid out, shown or hidden. */
    void rebuildRows();
    /** Sets generic parameter i with host notification and own parameter i, when of this kind. */
    void setRow (int row, RowKind kind, float normalisedValue);

    const Settings settings;
    const int numRows;
    juce::Label* typeLabel = nullptr;
    juce::ComboBox* algorithmCombo = nullptr;
    std::vector<Row> rows;
    juce::Label* locationLabel = nullptr;
    juce::Array<juce::Button*> locationButtons;
    juce::Label* slewLabel = nullptr;
    juce::Label* delayTypeLabel = nullptr;
    juce::Slider* slewKnob = nullptr;
    juce::ComboBox* delayTypeCombo = nullptr;
    int shownIndex = 0; // the algorithm the rows were set up for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelAlgorithm)
};

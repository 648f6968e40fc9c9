#pragma once

#include "editor/ParameterPanel.h"

#include <functional>
#include <optional>

/** The second panel: delay mode, the delay times free or as tempo divisions, feedback and cross
    feedback, freeze, the sync type and the plug-in's own tempo, which can be stepped, tapped in or
    dragged on its text. In "Host" mode the text shows the host's tempo instead. */
class PanelDelay : public ParameterPanel
{
public:
    /** Milliseconds on a clock that never goes back. */
    using Clock = std::function<double()>;

    static constexpr double slowestTapSeconds = 3.0; // a longer pause only starts the timing again
    static constexpr double fastestTapSeconds = 0.2; // anything quicker gives the highest tempo
    static constexpr double bpmPerPixel = 0.5;       // dragging up raises the tempo

    explicit PanelDelay (BrevantAudioProcessor& processor);
    ~PanelDelay() override = default;

    void updateFromParameter (const juce::String& paramID) override;
    /** Shows or hides controls by the sync type and the delay mode. */
    void updateVisibility();
    void timerCallback() override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* combo) override;
    void buttonClicked (juce::Button* button) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** The clock the tap tempo is timed with; the system's monotonic clock unless set. */
    void setTapClock (Clock newClock) { tapClock = std::move (newClock); }

private:
    int syncType() const { return processor.paramDelayVT->index.load(); }
    int delayMode() const { return processor.paramDelayMode->index.load(); }
    bool isTempoDrag (const juce::MouseEvent& event) const;
    void setTempo (int bpm);
    void tap();

    juce::Label* modeLabel = nullptr;
    juce::ComboBox* modeCombo = nullptr;
    juce::Label* delayLabel = nullptr;
    juce::Label* delayLeftLabel = nullptr;
    juce::Label* delayRightLabel = nullptr;
    juce::Label* feedbackLabel = nullptr;
    juce::Label* crossFeedbackLabel = nullptr;
    juce::Slider* delayLeftKnob = nullptr;
    juce::Slider* delayRightKnob = nullptr;
    juce::Slider* syncLeftKnob = nullptr;
    juce::Slider* syncRightKnob = nullptr;
    juce::Slider* feedbackKnob = nullptr;
    juce::Slider* crossFeedbackKnob = nullptr;
    juce::Label* syncTypeLabel = nullptr;
    juce::Array<juce::Button*> syncTypeButtons;
    juce::Label* tempoTitleLabel = nullptr;
    juce::Label* tempoLabel = nullptr;
    juce::TextButton* plusButton = nullptr;
    juce::TextButton* minusButton = nullptr;
    juce::Label* freezeLabel = nullptr;
    juce::TextButton* freezeButton = nullptr;
    juce::TextButton* tapButton = nullptr;

    std::optional<double> lastTapTime; // none until the first tap
    int dragStartBpm;
    Clock tapClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelDelay)
};

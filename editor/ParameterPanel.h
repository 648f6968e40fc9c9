#pragma once

#include "editor/ValueBubble.h"
#include "processor/BrevantAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** What the six parameter panels share: a painted title over rows of a label and a control, each
    control standing for one parameter. A control change goes straight to its parameter with host
    notification; the window's 50 ms tick calls timerCallback, which repairs every control that
    differs from its parameter (host automation, preset loads) without ever writing a parameter.
    The panel owns its controls and its value bubble; its own timer never runs. */
class ParameterPanel : public juce::Component,
                       public juce::Timer,
                       public juce::ComboBox::Listener,
                       public juce::Button::Listener,
                       public juce::Slider::Listener
{
public:
    static constexpr int titleHeight = 40;
    static constexpr int knobRowHeight = 65;
    static constexpr int controlRowHeight = 50;
    static constexpr int labelHeight = 20;
    static constexpr int knobSize = 40;
    static constexpr int knobOffset = 22;    // from the top of its row
    static constexpr int controlOffset = 25; // combo boxes and buttons, from the top of their row
    static constexpr int controlHeight = 20;
    static constexpr int comboMargin = 10;
    static constexpr int toggleMargin = 20;
    static constexpr int textLength = 1000; // longest parameter text asked for

    ~ParameterPanel() override;

    /** Sets the controls of the parameter with this identifier, or all controls for an empty one,
        from the parameters, without notification. */
    virtual void updateFromParameter (const juce::String& paramID) = 0;

    void paint (juce::Graphics& g) override;
    void lookAndFeelChanged() override;

    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override {}
    /** Bound knobs: the parameter takes the knob's value, and the bubble shows its text. */
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    const ValueBubble& getValueBubble() const noexcept { return *valueBubble; }

    /** The bubble's text for a parameter at a normalised value: its text, a blank and its unit. */
    static juce::String bubbleText (const juce::AudioProcessorParameter& parameter, float normalisedValue);

    /** Edges of a row of n buttons joined into one bar: the first on its right, the last on its
        left, any between on both. */
    static void connectButtons (juce::Button* const* buttons, int n);

protected:
    static constexpr juce::uint32 white = 0xffffffff;
    static constexpr float greyDarkening = 0.05f;

    ParameterPanel (BrevantAudioProcessor& processor, const juce::String& title, bool greyBackground);

    /** How a knob is found to differ from its parameter: by normalised value, or (for knobs over a
        list of texts) only when it would show another text. */
    enum class KnobComparison
    {
        value,
        text
    };

    /** Takes ownership of a control and adds it as a child, visible or hidden. */
    template <typename ComponentType>
    ComponentType* own (std::unique_ptr<ComponentType> component, bool visible = true)
    {
        auto* c = component.get();
        owned.add (component.release());
        if (visible)
            addAndMakeVisible (c);
        else
            addChildComponent (c);
        return c;
    }

    juce::Label* makeLabel (const juce::String& text, bool visible = true);
    /** A rotary knob over a normalised value, without text box; bound to the parameter when one is
        given, which then also gives the double-click value (its host default). */
    juce::Slider* makeKnob (const juce::String& name, juce::CustomAudioParameterGeneral* parameter, bool visible = true,
                            KnobComparison comparison = KnobComparison::value);
    juce::ComboBox* makeCombo (const juce::StringArray& items);
    juce::TextButton* makeButton (const juce::String& text, bool visible = true);

    /** A double-click, and only a double-click, sets the knob to this value. */
    static void setDoubleClickValue (juce::Slider& knob, float normalisedValue);

    static bool matches (const juce::String& paramID, const juce::AudioProcessorParameterWithID& parameter);
    static void selectChoice (juce::ComboBox& combo, const juce::CustomAudioParameterChoice& parameter);
    /** True when the parameter's value is not the one the combo's text stands for. */
    static bool differs (const juce::ComboBox& combo, const juce::CustomAudioParameterChoice& parameter);
    static bool differs (const juce::Slider& knob, const juce::AudioProcessorParameter& parameter);
    /** Sets a choice to the entry of this text, notifying the host. */
    static void chooseText (juce::CustomAudioParameterChoice& parameter, const juce::String& text);

    /** The bound knobs of this parameter (or all of them) from their parameters. */
    void refreshKnobs (const juce::String& paramID);
    /** Marks and refreshes every bound knob that differs from its parameter. */
    void reconcileKnobs();
    /** A control differed from its parameter: the preset is modified and the control follows. */
    void mark (const juce::String& paramID);

    void beginGesture (juce::AudioProcessorParameter& parameter);
    void endGesture (juce::AudioProcessorParameter& parameter);
    void showBubble (juce::Slider& knob, const juce::AudioProcessorParameter& parameter, float normalisedValue);

    // Row geometry for a panel of width w, a row starting at y.
    static void layoutKnobRow (juce::Label& label, juce::Slider& knob, int y, int w);
    static void layoutComboRow (juce::Label& label, juce::ComboBox& combo, int y, int w);
    static void layoutToggleRow (juce::Label& label, juce::Button& button, int y, int w);
    static void layoutChoiceRow (juce::Label& label, juce::Button* const* buttons, int n, int y, int w);
    /** A knob centred in the horizontal span [x, x + width) of a row starting at y. */
    static juce::Rectangle<int> knobBounds (int x, int width, int y);

    BrevantAudioProcessor& processor;

private:
    struct KnobBinding
    {
        juce::Slider* knob;
        juce::CustomAudioParameterGeneral* parameter;
        KnobComparison comparison;
    };

    const KnobBinding* bindingOf (const juce::Slider* knob) const;

    const juce::String title;
    const juce::Colour background;
    juce::OwnedArray<juce::Component> owned;
    std::vector<KnobBinding> knobs;
    juce::Array<juce::AudioProcessorParameter*> openGestures;
    std::unique_ptr<ValueBubble> valueBubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPanel)
};

/*
 * Implements the shared panel base. The make functions create controls, take ownership and, for
 * knobs given a parameter, record a binding. Slider callbacks look up the binding, write the
 * parameter with host notification, and wrap drags in change gestures. refreshKnobs sets knobs
 * silently. reconcileKnobs flags the preset as modified and calls the subclass's
 * updateFromParameter for each knob that differs. The destructor detaches listeners and ends open
 * gestures, then deletes the bubble and the controls.
 */
#include "editor/ParameterPanel.h"

#include <cmath>

namespace
{
constexpr float titleFontHeight = 16.0f;
constexpr int titleTextHeight = 30;
constexpr int ruleInset = 10;
constexpr int ruleY = 30;
} // namespace

ParameterPanel::ParameterPanel (BrevantAudioProcessor& p, const juce::String& panelTitle, bool greyBackground)
    : processor (p),
      title (panelTitle),
      background (greyBackground ? juce::Colour (white).darker (greyDarkening) : juce::Colour (white)),
      valueBubble (std::make_unique<ValueBubble>())
{
}

ParameterPanel::~ParameterPanel()
{
    // The timer is stopped before anything is torn down.
    stopTimer();

    // No control may call back into a panel that is going away.
    for (auto* c : owned)
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            slider->removeListener (this);
        else if (auto* button = dynamic_cast<juce::Button*> (c))
            button->removeListener (this);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
            combo->removeListener (this);
    }

    // A drag cut short by closing the window still ends its gesture: the host would wait for it.
    for (auto* parameter : openGestures)
        parameter->endChangeGesture();
    openGestures.clear();

    valueBubble.reset();
    // The owned controls are deleted only after the listeners are removed and the gestures ended
    // above.
    owned.clear (true);
}

void ParameterPanel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll (background);
    g.setColour (juce::Colours::black);
    g.setFont (titleFontHeight);
    g.drawFittedText (title, 0, 0, w, titleTextHeight, juce::Justification::centred, 1, 0.0f);

    // The rule is drawn only when the panel is wider than 20 px. A 100 px panel gets a rule from x
    // 10 to 90.
    if ((float) (w - ruleInset) > (float) ruleInset)
        g.fillRect (ruleInset, ruleY, w - 2 * ruleInset, 1);
}

void ParameterPanel::lookAndFeelChanged()
{
    // The destructor resets the bubble before the controls go, so it may be null here.
    if (valueBubble != nullptr)
        valueBubble->followLookOf (*this);
}

juce::String ParameterPanel::bubbleText (const juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // For example, text "-6.0" with label "dB" gives "-6.0 dB". An empty label leaves a trailing
    // blank.
    return parameter.getText (normalisedValue, textLength) + " " + parameter.getLabel();
}

void ParameterPanel::connectButtons (juce::Button* const* buttons, int n)
{
    // For three buttons, the first joins on its right, the middle on both sides and the last on
    // its left. A single button joins on neither.
    for (int i = 0; i < n; ++i)
        buttons[i]->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                       | (i < n - 1 ? juce::Button::ConnectedOnRight : 0));
}

juce::Label* ParameterPanel::makeLabel (const juce::String& text, bool visible)
{
    auto label = std::make_unique<juce::Label> (juce::String(), text);
    label->setJustificationType (juce::Justification::centred);
    return own (std::move (label), visible);
}

juce::Slider* ParameterPanel::makeKnob (const juce::String& name, juce::CustomAudioParameterGeneral* parameter,
                                        bool visible, KnobComparison comparison)
{
    auto knob = std::make_unique<juce::Slider> (name);
    knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The knob works in normalised units from 0 to 1 with no step, the scale getValue and
    // setValueNotifyingHost use, so values pass through unconverted.
    knob->setRange (0.0, 1.0, 0.0);
    knob->addListener (this);

    // A knob made without a parameter gets no binding. Its moves write nothing, and refreshKnobs
    // and reconcileKnobs skip it.
    if (parameter != nullptr)
    {
        setDoubleClickValue (*knob, parameter->getHostDefaultValue());
        knobs.push_back ({ knob.get(), parameter, comparison });
    }

    return own (std::move (knob), visible);
}

juce::ComboBox* ParameterPanel::makeCombo (const juce::StringArray& items)
{
    auto combo = std::make_unique<juce::ComboBox>();
    // Item IDs start at 1, so entry i has ID i + 1; selectChoice relies on this.
    combo->addItemList (items, 1);
    combo->addListener (this);
    return own (std::move (combo));
}

juce::TextButton* ParameterPanel::makeButton (const juce::String& text, bool visible)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->addListener (this);
    return own (std::move (button), visible);
}

void ParameterPanel::setDoubleClickValue (juce::Slider& knob, float normalisedValue)
{
    // With the framework's default modifier an Alt-click would reset the knob as well.
    knob.setDoubleClickReturnValue (true, (double) normalisedValue, juce::ModifierKeys());
}

bool ParameterPanel::matches (const juce::String& paramID, const juce::AudioProcessorParameterWithID& parameter)
{
    // An empty identifier matches every parameter.
    return paramID.isEmpty() || paramID == parameter.paramID;
}

void ParameterPanel::selectChoice (juce::ComboBox& combo, const juce::CustomAudioParameterChoice& parameter)
{
    // Choice index 0 selects ID 1, the first item, without firing comboBoxChanged.
    combo.setSelectedId (parameter.index.load() + 1, juce::dontSendNotification);
}

bool ParameterPanel::differs (const juce::ComboBox& combo, const juce::CustomAudioParameterChoice& parameter)
{
    // Maps the combo's shown text back to a normalised value and compares that with the
    // parameter's.
    return parameter.getValue() != parameter.getValueForText (combo.getText());
}

bool ParameterPanel::differs (const juce::Slider& knob, const juce::AudioProcessorParameter& parameter)
{
    const double value = (double) parameter.getValue();
    const double shown = knob.getValue();

    // Without this check, NaN != NaN would be true, and the knob would be marked on every tick.
    if (std::isnan (value) || std::isnan (shown))
        return false;

    return value != shown;
}

void ParameterPanel::chooseText (juce::CustomAudioParameterChoice& parameter, const juce::String& text)
{
    parameter.setValueNotifyingHost (parameter.getValueForText (text));
}

void ParameterPanel::refreshKnobs (const juce::String& paramID)
{
    for (const auto& binding : knobs)
        if (matches (paramID, *binding.parameter))
            binding.knob->setValue ((double) binding.parameter->getValue(), juce::dontSendNotification);
}

void ParameterPanel::reconcileKnobs()
{
    for (const auto& binding : knobs)
    {
        const auto& parameter = *binding.parameter;
        // With text comparison, a knob between two list entries counts as equal as long as both
        // values render the same text.
        const bool different = binding.comparison == KnobComparison::text
            ? parameter.getText ((float) binding.knob->getValue(), textLength)
                != parameter.getText (parameter.getValue(), textLength)
            : differs (*binding.knob, parameter);
        if (different)
            mark (parameter.paramID);
    }
}

void ParameterPanel::mark (const juce::String& paramID)
{
    // Any difference found, including one caused by host automation, sets presetModified.
    processor.presetModified = true;
    updateFromParameter (paramID);
}

const ParameterPanel::KnobBinding* ParameterPanel::bindingOf (const juce::Slider* knob) const
{
    // Searches the bindings in order; a knob without a binding gets null, and the callbacks then
    // ignore it.
    for (const auto& binding : knobs)
        if (binding.knob == knob)
            return &binding;
    return nullptr;
}

void ParameterPanel::sliderValueChanged (juce::Slider* slider)
{
    if (const auto* binding = bindingOf (slider))
    {
        const float v = (float) slider->getValue();
        // Each move writes with host notification. A gesture is opened only by a drag start, not
        // here.
        binding->parameter->setValueNotifyingHost (v);
        showBubble (*slider, *binding->parameter, v);
    }
}

void ParameterPanel::sliderDragStarted (juce::Slider* slider)
{
    if (const auto* binding = bindingOf (slider))
        beginGesture (*binding->parameter);
}

void ParameterPanel::sliderDragEnded (juce::Slider* slider)
{
    if (const auto* binding = bindingOf (slider))
        endGesture (*binding->parameter);
}

void ParameterPanel::beginGesture (juce::AudioProcessorParameter& parameter)
{
    // Duplicates are ignored so a parameter never gets two begins without an end; endGesture
    // likewise ignores a parameter with none open.
    if (openGestures.contains (&parameter))
        return;

    openGestures.add (&parameter);
    parameter.beginChangeGesture();
}

void ParameterPanel::endGesture (juce::AudioProcessorParameter& parameter)
{
    if (! openGestures.contains (&parameter))
        return;

    openGestures.removeFirstMatchingValue (&parameter);
    parameter.endChangeGesture();
}

void ParameterPanel::showBubble (juce::Slider& knob, const juce::AudioProcessorParameter& parameter,
                                 float normalisedValue)
{
    valueBubble->show (knob, bubbleText (parameter, normalisedValue));
}

void ParameterPanel::layoutKnobRow (juce::Label& label, juce::Slider& knob, int y, int w)
{
    // The label spans the full width at the top of the row, and the knob sits centred 22 px below
    // the row's top.
    label.setBounds (0, y, w, labelHeight);
    knob.setBounds (knobBounds (0, w, y));
}

void ParameterPanel::layoutComboRow (juce::Label& label, juce::ComboBox& combo, int y, int w)
{
    label.setBounds (0, y, w, labelHeight);
    combo.setBounds (comboMargin, y + controlOffset, w - 2 * comboMargin, controlHeight);
}

void ParameterPanel::layoutToggleRow (juce::Label& label, juce::Button& button, int y, int w)
{
    label.setBounds (0, y, w, labelHeight);
    button.setBounds (toggleMargin, y + controlOffset, w - 2 * toggleMargin, controlHeight);
}

void ParameterPanel::layoutChoiceRow (juce::Label& label, juce::Button* const* buttons, int n, int y, int w)
{
    label.setBounds (0, y, w, labelHeight);

    if (n <= 0)
        return;

    // The inner width is split evenly. With w = 120 and 3 buttons, t = (120 - 20) / 3 = 33, giving
    // buttons at x 10, 43 and 76; the integer remainder is left at the right.
    const int t = (w - 2 * comboMargin) / n;
    for (int j = 0; j < n; ++j)
        buttons[j]->setBounds (comboMargin + j * t, y + controlOffset, t, controlHeight);
}

juce::Rectangle<int> ParameterPanel::knobBounds (int x, int width, int y)
{
    // For width 120 at x 0, the 40 px knob starts at x 40 and y + 22.
    return { x + (width - knobSize) / 2, y + knobOffset, knobSize, knobSize };
}

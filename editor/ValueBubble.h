#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** The value a knob is being turned to, shown in a small bubble under the knob. The bubble is a
    window of its own, above everything: a temporary window that never takes the keyboard focus from
    the host. Not being a child of the plug-in window, it does not inherit that window's look, so it
    takes the look of the knob it speaks for at each showing and lets go of it once hidden (a look
    must outlive every component that uses it). */
class ValueBubble : public juce::BubbleMessageComponent
{
public:
    static constexpr int fadeOutMs = 500;
    static constexpr int showMs = 1000;

    ValueBubble();
    ~ValueBubble() override;

    /** Shows the text under the component for showMs after this call, then fades it out; a mouse
        click removes it earlier. Without a display only the text is kept. */
    void show (juce::Component& target, const juce::String& text);

    /** The text of the last showing. */
    const juce::String& getText() const noexcept { return shownText; }

    /** Takes the look of the component it points at, when it is showing: for a look that changes
        or goes away while the bubble is up. */
    void followLookOf (juce::Component& target);

    void visibilityChanged() override;

private:
    juce::String shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBubble)
};

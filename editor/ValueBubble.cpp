#include "editor/ValueBubble.h"

ValueBubble::ValueBubble()
    : juce::BubbleMessageComponent (fadeOutMs)
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);

    // A window needs a screen: with none (a host without a display) the bubble only keeps its text.
    if (! juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
}

ValueBubble::~ValueBubble()
{
    // A fade leaves a picture of the bubble on the desktop; it goes with the bubble.
    juce::Desktop::getInstance().getAnimator().cancelAnimation (this, false);
    setLookAndFeel (nullptr);
}

void ValueBubble::show (juce::Component& target, const juce::String& text)
{
    shownText = text;

    if (! isOnDesktop())
        return;

    setLookAndFeel (&target.getLookAndFeel());
    setAllowedPlacement (BubbleComponent::below);
    showAt (&target, juce::AttributedString (text), showMs, true, false);
}

void ValueBubble::followLookOf (juce::Component& target)
{
    if (isVisible())
        setLookAndFeel (&target.getLookAndFeel());
}

void ValueBubble::visibilityChanged()
{
    juce::BubbleMessageComponent::visibilityChanged();

    if (! isVisible())
        setLookAndFeel (nullptr);
}

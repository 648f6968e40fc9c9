#include "editor/ValueBubble.h"

ValueBubble::ValueBubble()
    : juce::BubbleMessageComponent (fadeOutMs)
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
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

    // The window is made at the first showing, never with the panel: hosts often build the editor
    // only to ask whether there is one, and a window put on an X server without a window manager
    // can end the host. A window needs a screen: with none the bubble only keeps its text.
    if (! isOnDesktop())
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;

        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    }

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

/*
 * Runs the tutorial overlay. reloadPages fills parallel title, body and panel-number arrays, and
 * showPage sets the counter and buttons and shows only the copy the page names. reservedWidth,
 * read by both resized and paint, is the visible copy's width plus the separator, so the text,
 * rules, Back and Reload sit to its left. Clicks change pageIndex and call showPage again. Back
 * only hides the overlay, and becoming visible refreshes every copy.
 */
#include "editor/PanelTutorial.h"

#include "editor/PanelDelay.h"
#include "editor/PanelEffects.h"
#include "editor/PanelFilters.h"
#include "editor/PanelGeneral.h"
#include "editor/PanelModeling.h"
#include "editor/PanelModulation.h"
#include "editor/PanelRefresh.h"
#include "editor/TextBlock.h"
#include "processor/DataFolder.h"

namespace
{
// The copies' widths, in panel order: the widths of the window's own panels plus their margins.
constexpr std::array<int, PanelTutorial::numPanels> copyWidths { 100, 200, 120, 120, 120, 116 };
// This is the gap between the text and the copy. A visible Effects copy reserves 116 + 2 = 118 px.
constexpr int separatorWidth = 2;
constexpr int textX = 30;
constexpr int titleY = 20;
constexpr int bodyY = 80;
constexpr int topRuleY = 60;
constexpr int bottomRuleFromBottom = 70;
constexpr int textMarginsX = 60;
constexpr int textHeightReduction = 110;
constexpr int barFromBottom = 50;
constexpr int buttonWidth = 70;
constexpr int buttonHeight = 24;
constexpr int counterX = 23;
constexpr int counterWidth = 200;
constexpr int previousFromRight = 640;
constexpr int backFromCopy = 100;
constexpr int reloadFromCopy = 170;
constexpr float titleFontHeight = 22.0f;
constexpr float bodyFontHeight = 17.0f;
const juce::Colour separatorColour (0xffd3d3d3);
} // namespace

PanelTutorial::PanelTutorial (BrevantAudioProcessor& p)
    : processor (p)
{
    counter.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (counter);

    previousButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    homeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    nextButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    for (auto* button : { &previousButton, &homeButton, &nextButton, &backButton, &reloadButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // The index order here must match copyWidths and the panel numbers that pagePanels holds,
    // since showPage compares them directly.
    copies[0] = std::make_unique<PanelGeneral> (processor);
    copies[1] = std::make_unique<PanelDelay> (processor);
    copies[2] = std::make_unique<PanelFilters> (processor);
    copies[3] = std::make_unique<PanelModeling> (processor);
    copies[4] = std::make_unique<PanelModulation> (processor);
    copies[5] = std::make_unique<PanelEffects> (processor);

    // The copies are added hidden; showPage makes at most one of them visible.
    for (auto& copy : copies)
        addChildComponent (copy.get());

    // Passing -1 leaves pageIndex at 0. showPage must follow so the counter, buttons and copy
    // match the pages just read.
    reloadPages (-1);
    showPage();
}

PanelTutorial::~PanelTutorial()
{
    for (auto* button : { &previousButton, &homeButton, &nextButton, &backButton, &reloadButton })
        button->removeListener (this);
}

void PanelTutorial::reloadPages (int page)
{
    // The three arrays are cleared together so they stay parallel, all indexed by pageIndex, with
    // pageCount equal to their size.
    pageIndex = 0;
    pageCount = 0;
    pageTitles.clear();
    pageTexts.clear();
    pagePanels.clear();

    for (const auto& tutorialPage : readTutorialPages (getTutorialFolder (true, true), getTutorialIndexFile()))
    {
        pageTitles.add (tutorialPage.title);
        pageTexts.add (tutorialPage.body);
        pagePanels.add (tutorialPage.panel);
        ++pageCount;
    }

    if (page != -1)
        pageIndex = page < 0 ? 0 : juce::jmin (page, pageCount - 1);
}

void PanelTutorial::showPage()
{
    // The counter is one-based, so pageIndex 2 of 5 reads "3 / 5".
    counter.setText (juce::String (pageIndex + 1) + " / " + juce::String (pageCount), juce::dontSendNotification);
    // Greyed out where there is no page to go to, instead of a button that does nothing.
    previousButton.setEnabled (pageIndex > 0);
    nextButton.setEnabled (pageIndex + 1 < pageCount);

    // With no pages, the counter and buttons are still set, but the copies keep their visibility
    // and no layout is redone.
    if (pageCount == 0)
        return;

    // This is the page's panel number. A value outside 0 to 5 hides every copy.
    const int panel = pagePanels[pageIndex];

    for (int k = 0; k < numPanels; ++k)
    {
        auto& copy = *copies[(size_t) k];
        const bool shown = k == panel;

        // A copy is set from the parameters as it comes into view, so it never shows a stale value.
        if (shown && ! copy.isVisible())
            refreshPanelFromParameters (copy);

        copy.setVisible (shown);
    }

    // The reserved width follows the visible copy, so layout and paint must run again.
    resized();
    repaint();
}

void PanelTutorial::refreshPanelCopies()
{
    for (auto& copy : copies)
        refreshPanelFromParameters (*copy);
}

void PanelTutorial::reconcileShownCopy()
{
    // Only the visible copy is reconciled. Hidden copies are set in full when they are shown or
    // when the overlay reappears.
    for (auto& copy : copies)
        if (copy->isVisible())
            copy->timerCallback();
}

void PanelTutorial::visibilityChanged()
{
    // Preset loads while the overlay was hidden reached only the window's own panels.
    if (isVisible())
        refreshPanelCopies();
}

int PanelTutorial::reservedWidth() const
{
    // Scans from the last copy down and returns the first visible one's width plus 2. For example,
    // a visible Filters copy gives 120 + 2 = 122.
    for (int k = numPanels; --k >= 0;)
        if (copies[(size_t) k]->isVisible())
            return copyWidths[(size_t) k] + separatorWidth;

    return 0;
}

void PanelTutorial::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = reservedWidth();
    const int barY = h - barFromBottom;

    counter.setBounds (counterX, barY, counterWidth, buttonHeight);
    // Previous, Home and Next are joined side by side from 640 px left of the right edge, whatever
    // copy is shown.
    previousButton.setBounds (w - previousFromRight, barY, buttonWidth, buttonHeight);
    homeButton.setBounds (w - previousFromRight + buttonWidth, barY, buttonWidth, buttonHeight);
    nextButton.setBounds (w - previousFromRight + 2 * buttonWidth, barY, buttonWidth, buttonHeight);
    // Back and Reload follow the copy's left edge. With b = 122 in an 800 px panel, Back starts at
    // 578 and Reload at 508.
    backButton.setBounds (w - b - backFromCopy, barY, buttonWidth, buttonHeight);
    reloadButton.setBounds (w - b - reloadFromCopy, barY, buttonWidth, buttonHeight);

    // Every copy, hidden or not, is flush with the right edge at its own width, so the one shown
    // needs no new bounds.
    for (int k = 0; k < numPanels; ++k)
        copies[(size_t) k]->setBounds (w - copyWidths[(size_t) k], 0, copyWidths[(size_t) k], h);
}

void PanelTutorial::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = reservedWidth();

    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);

    // The rules span from x 30 to 30 px short of the reserved area, and are skipped when that span
    // is empty.
    if (w - b - textMarginsX > 0)
    {
        g.fillRect (textX, topRuleY, w - b - textMarginsX, 1);
        g.fillRect (textX, h - bottomRuleFromBottom, w - b - textMarginsX, 1);
    }

    // The grey separator is drawn only while a copy is visible.
    if (b != 0 && h > 0)
    {
        g.setColour (separatorColour);
        g.fillRect (w - b, 0, separatorWidth, h);
    }

    // With no pages, only the background, rules and separator are drawn.
    if (pageCount == 0)
        return;

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (titleFontHeight, juce::Font::bold));
    // Both boxes are h - 110 tall. The body box starts at y 80, below the top rule at 60.
    drawTextBlock (g, pageTitles[pageIndex], { textX, titleY, w - b - textMarginsX, h - textHeightReduction },
                   juce::Justification::topLeft);
    g.setFont (juce::Font (bodyFontHeight));
    drawTextBlock (g, pageTexts[pageIndex], { textX, bodyY, w - b - textMarginsX, h - textHeightReduction },
                   juce::Justification::topLeft);
}

void PanelTutorial::buttonClicked (juce::Button* button)
{
    // Back returns before showPage, leaving pageIndex and the copies as they are.
    if (button == &backButton)
    {
        setVisible (false);
        return;
    }

    // Each move stays inside the pages: Next on the last page stays there, and Reload keeps the
    // current page when it still exists.
    if (button == &previousButton)
        pageIndex = juce::jmax (0, pageIndex - 1);
    else if (button == &nextButton)
        pageIndex = pageIndex + 1 >= pageCount ? pageCount - 1 : pageIndex + 1;
    else if (button == &homeButton)
        pageIndex = 0;
    else if (button == &reloadButton)
        reloadPages (pageIndex);

    showPage();
}

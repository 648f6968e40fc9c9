#pragma once

#include "editor/ParameterPanel.h"
#include "editor/TutorialPages.h"

#include <array>

/** The tutorial overlay: one page of text at a time, a title over a body, with a working copy of the
    panel the page is about along the right edge. The pages are read from the tutorial folder at
    construction and on "Reload"; buttons move between them and "Back" hides the overlay. The copies
    are bound to the same parameters as the window's own panels; the visible one is set from the
    parameters whenever it is shown and after every preset load. */
class PanelTutorial : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int numPanels = 6;

    explicit PanelTutorial (BrevantAudioProcessor& processor);
    ~PanelTutorial() override;

    /** Reads the index and the pages again; keeps page (clamped to the pages read), or the first
        page for -1. */
    void reloadPages (int page);
    /** Shows page pageIndex: counter, panel copy, layout. */
    void showPage();

    /** Sets every copy from the parameters (a preset was loaded). */
    void refreshPanelCopies();
    /** The window's tick: the visible copy repairs controls that differ from their parameters. */
    void reconcileShownCopy();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void visibilityChanged() override;

    int getPageIndex() const noexcept { return pageIndex; }
    int getPageCount() const noexcept { return pageCount; }
    const juce::Label& getCounter() const noexcept { return counter; }
    /** Copy k (0 General to 5 Effects). */
    ParameterPanel& getPanelCopy (int k) const { return *copies[(size_t) k]; }
    /** The width kept free for the visible copy, with its 2-px separator; 0 with none visible. */
    int reservedWidth() const;

private:
    juce::TextButton backButton { "Back" };
    juce::TextButton previousButton { "Previous" };
    juce::TextButton nextButton { "Next" };
    juce::TextButton homeButton { "Home" };
    juce::TextButton reloadButton { "Reload" };
    juce::Label counter;
    int pageIndex = 0;
    int pageCount = 0;
    juce::StringArray pageTitles;
    juce::StringArray pageTexts;
    juce::Array<int> pagePanels;
    std::array<std::unique_ptr<ParameterPanel>, numPanels> copies;
    BrevantAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelTutorial)
};

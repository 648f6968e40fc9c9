// The plug-in window: where its children stand in both forms, the banner's click zone, the preset
// menu and the two save buttons, the refresh after a load or a host restore, the About and
// tutorial overlays, and the look that stays on each window.

#include "editor/BrevantAudioProcessorEditor.h"
#include "fixtures/MessageLoop.h"
#include "fixtures/PanelProbe.h"
#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"

#include <functional>

namespace P = ParameterIndex;

namespace
{
using Rect = juce::Rectangle<int>;

/** A window on a processor as a host opens it, with a data folder or without. The dialogs are
    replaced by recorders: no dialog can be answered here. */
struct WindowRig
{
    explicit WindowRig (bool withDataFolder = true)
    {
        if (withDataFolder)
            ScratchBaseFolders::makeDataFolder (folders.appData);

        processor = makeProcessor();
        open();
    }

    ~WindowRig() { close(); }

    void open()
    {
        editor = std::make_unique<BrevantAudioProcessorEditor> (*processor);
        editor->openSaveAsDialog = [this] (const juce::File& proposed) { proposals.add (proposed); };
        editor->showProblem = [this] (const juce::String& message) { problems.add (message); };
        editor->confirmReplace = [this] (const juce::File& existing, std::function<void()> replace)
        {
            replaceQuestions.add (existing);
            pendingReplace = std::move (replace);
        };
    }

    void close()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::File presets() const { return getPresetsFolder (true, true); }

    /** A preset file written by another processor with one parameter changed from the default. */
    juce::File writePreset (const juce::String& relativePath, int parameterIndex, float normalisedValue) const
    {
        auto other = makeProcessor();
        other->getParameters()[parameterIndex]->setValueNotifyingHost (normalisedValue);
        const auto file = presets().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (other->savePresetFile (file));
        return file;
    }

    /** What the host's message loop does next: the processor's pending change message, then ticks. */
    void deliverMessages() { processor->dispatchPendingMessages(); }
    void tick() { editor->timerCallback(); }

    juce::ComboBox& combo() { return *childrenOf<juce::ComboBox> (*editor).at (0); }
    juce::TextButton& saveButton() { return *childrenOf<juce::TextButton> (*editor).at (0); }
    juce::TextButton& saveAsButton() { return *childrenOf<juce::TextButton> (*editor).at (1); }
    PanelAbout& about() { return *childrenOf<PanelAbout> (*editor).at (0); }
    PanelTutorial& tutorial() { return *childrenOf<PanelTutorial> (*editor).at (0); }
    PanelGeneral& general() { return *childrenOf<PanelGeneral> (*editor).at (0); }

    /** Refreshes the menu and chooses an item by its text, as the user does. */
    void choosePreset (const juce::String& name)
    {
        editor->refreshPresetCombo();
        choose (combo(), name);
    }

    float value (int index) const { return processor->getParameters()[index]->getValue(); }

    void bannerClick (int x, int y)
    {
        const juce::Point<float> at ((float) x, (float) y);
        editor->mouseDown (mouseAt (*editor, at, at));
    }

    ScratchBaseFolders folders;
    std::unique_ptr<BrevantAudioProcessor> processor;
    std::unique_ptr<BrevantAudioProcessorEditor> editor;
    juce::Array<juce::File> proposals;
    juce::StringArray problems;
    juce::Array<juce::File> replaceQuestions;
    std::function<void()> pendingReplace;
};

/** The items of the preset menu that carry a tick, sub-menus included. */
juce::StringArray tickedItems (juce::ComboBox& combo)
{
    juce::StringArray ticked;
    for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    return ticked;
}

juce::uint32 pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** The window as a person sees it, as a PNG beside the test program. */
void writeWindowPicture (juce::Component& window, const juce::String& fileName)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 panelAreaGrey = 0xffd3d3d3;
} // namespace

TEST (EditorWindowLayout, NormalFormChildrenStandWhereTheWindowPutsThem)
{
    WindowRig rig;
    auto& editor = *rig.editor;

    EXPECT_EQ (editor.getWidth(), 770);
    EXPECT_EQ (editor.getHeight(), 470);

    const std::pair<juce::Component*, Rect> expected[] = {
        { &rig.combo(), { 510, 15, 150, 20 } },
        { &rig.saveButton(), { 670, 15, 40, 20 } },
        { &rig.saveAsButton(), { 710, 15, 40, 20 } },
        { &rig.general(), { 2, 52, 96, 416 } },
        { childrenOf<PanelDelay> (editor).at (0), { 100, 52, 196, 416 } },
        { childrenOf<PanelFilters> (editor).at (0), { 298, 52, 116, 416 } },
        { childrenOf<PanelModeling> (editor).at (0), { 416, 52, 116, 416 } },
        { childrenOf<PanelModulation> (editor).at (0), { 534, 52, 116, 416 } },
        { childrenOf<PanelEffects> (editor).at (0), { 652, 52, 116, 416 } },
        { &rig.about(), { 2, 52, 766, 416 } },
        { &rig.tutorial(), { 2, 52, 766, 416 } },
    };

    for (auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");
    EXPECT_EQ (rig.saveAsButton().getButtonText(), "Save as");
    EXPECT_FALSE (rig.about().isVisible());
    EXPECT_FALSE (rig.tutorial().isVisible());
    EXPECT_FALSE (childrenOf<PanelError> (editor).at (0)->isVisible());
    EXPECT_TRUE (editor.isTimerRunning());
    EXPECT_EQ (editor.getTimerInterval(), 50);

    // The banner on top, light grey through the 2-px gaps between the panels, white nowhere below.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto& banner = editor.getBannerImage();
    for (auto [x, y] : { std::pair { 20, 15 }, { 35, 30 }, { 60, 25 }, { 600, 5 } })
        EXPECT_EQ (pixelAt (picture, x, y), pixelAt (banner, x, y)) << x << ", " << y;
    for (int gapX : { 98, 99, 296, 414, 532, 650 })
        EXPECT_EQ (pixelAt (picture, gapX, 300), panelAreaGrey) << gapX;
    EXPECT_EQ (pixelAt (picture, 769, 469), panelAreaGrey);
    writeWindowPicture (editor, "window.png");
}

TEST (EditorWindowLayout, WithoutDataFolderOnlyTheBannerAndTheErrorPage)
{
    WindowRig rig (false);
    auto& editor = *rig.editor;
    ASSERT_FALSE (rig.processor->dataFolderFound);

    ASSERT_EQ (editor.getNumChildComponents(), 1);
    auto* error = childrenOf<PanelError> (editor).at (0);
    EXPECT_TRUE (error->isVisible());
    EXPECT_EQ (error->getBounds(), Rect (2, 52, 766, 416));
    EXPECT_EQ (editor.getBounds().getWidth(), 770);
    EXPECT_EQ (editor.getBounds().getHeight(), 470);
    EXPECT_FALSE (editor.isTimerRunning());

    // Clicks, ticks and change messages are ignored.
    rig.bannerClick (100, 20);
    rig.tick();
    rig.processor->loadDefaultPreset();
    rig.deliverMessages();
    EXPECT_EQ (editor.getNumChildComponents(), 1);
    EXPECT_FALSE (editor.isTimerRunning());

    // White around the page, no grey panel area.
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (pixelAt (picture, 20, 15), pixelAt (editor.getBannerImage(), 20, 15));
    EXPECT_EQ (pixelAt (picture, 1, 300), white);
    EXPECT_EQ (pixelAt (picture, 400, 469), white);
    writeWindowPicture (editor, "window-error.png");
}

TEST (EditorBanner, IsTheBuiltInPictureWithItsMarksInTheClickZone)
{
    WindowRig rig;
    const auto& banner = rig.editor->getBannerImage();
    ASSERT_TRUE (banner.isValid());
    EXPECT_EQ (banner.getWidth(), 770);
    EXPECT_EQ (banner.getHeight(), 50);
    EXPECT_TRUE (banner.hasAlphaChannel());

    // The two square marks in the knobs' blue and the buttons' orange, within x 11 to 484.
    EXPECT_EQ (pixelAt (banner, 21, 16), CustomLookAndFeel::knobFill);
    EXPECT_EQ (pixelAt (banner, 35, 30), CustomLookAndFeel::buttonOnText);

    // Plain behind the preset controls.
    const auto plain = pixelAt (banner, 500, 2);
    for (int x = 490; x < 770; x += 7)
        for (int y = 0; y < 50; y += 7)
            ASSERT_EQ (pixelAt (banner, x, y), plain) << x << ", " << y;
}

TEST (EditorBanner, ClicksOnTheLetteringOpenAndCloseTheOverlays)
{
    WindowRig rig;
    enum Shown
    {
        none,
        about,
        tutorial
    };
    auto shown = [&] { return rig.about().isVisible() ? about : rig.tutorial().isVisible() ? tutorial : none; };

    struct Click
    {
        int x, y;
        Shown after;
    };
    const Click clicks[] = {
        { 10, 20, none },   { 485, 20, none },  { 100, 50, none }, // outside the lettering
        { 11, 0, about },   { 200, 25, none },                     // open, close
        { 484, 49, about }, { 300, 60, about },                    // below the banner: a panel's area
    };

    for (const auto& c : clicks)
    {
        rig.bannerClick (c.x, c.y);
        EXPECT_EQ (shown(), c.after) << c.x << ", " << c.y;
    }

    // "Tutorial" on the About page: the window swaps the overlays when the message arrives.
    click (*buttonWithText (rig.about(), "Tutorial"));
    EXPECT_EQ (shown(), about);
    rig.about().dispatchPendingMessages();
    EXPECT_EQ (shown(), tutorial);

    // A click closes the tutorial without opening the About page; the next one opens it.
    rig.bannerClick (100, 20);
    EXPECT_EQ (shown(), none);
    rig.bannerClick (100, 20);
    EXPECT_EQ (shown(), about);

    // "Back" only hides the About page.
    click (*buttonWithText (rig.about(), "Back"));
    rig.about().dispatchPendingMessages();
    EXPECT_EQ (shown(), none);
}

TEST (EditorBanner, TheOverlaysShowTheShippedPagesOverThePanels)
{
    WindowRig rig;
    const auto shipped = juce::File (QUORVANE_SOURCE_DIR).getChildFile ("data/Tutorial");
    ASSERT_TRUE (shipped.copyDirectoryTo (getTutorialFolder (true, true)));
    rig.close();
    rig.open();

    rig.bannerClick (100, 20);
    ASSERT_TRUE (rig.about().isVisible());
    writeWindowPicture (*rig.editor, "window-about.png");

    click (*buttonWithText (rig.about(), "Tutorial"));
    rig.about().dispatchPendingMessages();
    auto& tutorial = rig.tutorial();
    ASSERT_TRUE (tutorial.isVisible());
    EXPECT_EQ (tutorial.getCounter().getText(), "1 / 8");
    writeWindowPicture (*rig.editor, "window-tutorial.png");

    // The Delay page, with the working copy of the Delay panel beside it.
    click (*buttonWithText (tutorial, "Next"));
    click (*buttonWithText (tutorial, "Next"));
    EXPECT_TRUE (tutorial.getPanelCopy (1).isVisible());
    writeWindowPicture (*rig.editor, "window-tutorial-delay.png");

    // The window's tick reaches the copy shown, so it follows what the host changes.
    rig.processor->getParameters()[P::feedback]->setValueNotifyingHost (0.75f);
    rig.tick();
    EXPECT_FLOAT_EQ ((float) knobNamed (tutorial.getPanelCopy (1), "Feedback")->getValue(), 0.75f);
}

TEST (EditorPresets, FreshWindowShowsTheDefaultPresetAndPlainSave)
{
    WindowRig rig;
    rig.writePreset ("Warm.pst", P::mix, 0.8f);
    rig.writePreset ("Tapes/Slow.pst", P::feedback, 0.3f);
    rig.editor->refreshPresetCombo();

    ASSERT_TRUE (rig.processor->presetModified.load()); // as every new processor is
    rig.tick();
    EXPECT_EQ (rig.combo().getSelectedId(), 1);
    EXPECT_EQ (rig.combo().getText(), "default preset");
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");
    EXPECT_EQ (itemTexts (rig.combo()), juce::StringArray ({ "default preset", "Slow", "Warm" }));
    EXPECT_EQ (tickedItems (rig.combo()), juce::StringArray ({ "default preset" }));

    // The sub-folder is a sub-menu of the root menu.
    juce::StringArray subMenus;
    for (juce::PopupMenu::MenuItemIterator it (*rig.combo().getRootMenu()); it.next();)
        if (it.getItem().subMenu != nullptr)
            subMenus.add (it.getItem().text);
    EXPECT_EQ (subMenus, juce::StringArray ({ "Tapes" }));
}

TEST (EditorPresets, ChoosingAPresetLoadsItAndThePanelsFollow)
{
    WindowRig rig;
    const auto warm = rig.writePreset ("Warm.pst", P::mix, 0.8f);
    auto* mixKnob = knobNamed (rig.general(), "Mix");

    rig.choosePreset ("Warm");
    EXPECT_FLOAT_EQ (rig.value (P::mix), 0.8f);
    EXPECT_EQ (rig.processor->getCurrentPresetPath(), warm.getFullPathName());

    // The load's change message refreshes the panels and the menu, and the edit flag is cleared.
    rig.processor->presetModified = true;
    rig.deliverMessages();
    EXPECT_FLOAT_EQ ((float) mixKnob->getValue(), 0.8f);
    EXPECT_EQ (rig.combo().getText(), "Warm");
    EXPECT_EQ (tickedItems (rig.combo()), juce::StringArray ({ "Warm" }));
    EXPECT_FALSE (rig.processor->presetModified.load());
    EXPECT_TRUE (rig.editor->isTimerRunning());
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");

    // "default preset" brings every parameter back to its initial value.
    choose (rig.combo(), "default preset");
    rig.deliverMessages();
    EXPECT_FLOAT_EQ (rig.value (P::mix), 0.5f);
    EXPECT_FLOAT_EQ ((float) mixKnob->getValue(), 0.5f);
    EXPECT_EQ (rig.combo().getSelectedId(), 1);
    EXPECT_TRUE (rig.processor->getCurrentPresetPath().isEmpty());
}

TEST (EditorPresets, ChoosingTheShownPresetAgainStartsOverFromIt)
{
    WindowRig rig;
    rig.writePreset ("Warm.pst", P::mix, 0.8f);
    rig.writePreset ("Tapes/Slow.pst", P::mix, 0.3f);
    const float initialMix = makeProcessor()->getParameters()[P::mix]->getValue();
    auto* mixKnob = knobNamed (rig.general(), "Mix");

    struct Case
    {
        const char* preset;
        float mix;
    };
    const Case cases[] = { { "Warm", 0.8f }, { "Slow", 0.3f }, { "default preset", initialMix } };

    for (const auto& c : cases)
    {
        rig.choosePreset (c.preset);
        rig.deliverMessages();
        dragKnob (*mixKnob, -30.0f);
        rig.tick();
        ASSERT_NE (rig.value (P::mix), c.mix) << c.preset;

        // The same item again, though the menu already shows it: the edits are gone.
        choose (rig.combo(), c.preset);
        rig.deliverMessages();
        rig.tick();
        EXPECT_FLOAT_EQ (rig.value (P::mix), c.mix) << c.preset;
        EXPECT_FLOAT_EQ ((float) mixKnob->getValue(), c.mix) << c.preset;
        EXPECT_EQ (rig.combo().getText(), c.preset);
        EXPECT_EQ (rig.saveButton().getButtonText(), "Save") << c.preset;
    }
}

TEST (EditorPresets, AFailedLoadLeavesTheMenuOnThePresetReallyLoaded)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> spoil;
    };
    const Case cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteFile(); } },
        { "not XML", [] (const juce::File& f) { f.replaceWithText ("no preset"); } },
        { "foreign tag", [] (const juce::File& f) { f.replaceWithText ("<OTHER MIX=\"0.1\"/>"); } },
    };

    for (const auto& c : cases)
    {
        WindowRig rig;
        rig.writePreset ("Loaded.pst", P::mix, 0.7f);
        const auto broken = rig.writePreset ("Broken.pst", P::mix, 0.2f);
        rig.choosePreset ("Loaded");
        rig.deliverMessages();

        rig.editor->refreshPresetCombo();
        c.spoil (broken);
        choose (rig.combo(), "Broken");

        EXPECT_EQ (rig.combo().getText(), "Loaded") << c.name;
        EXPECT_EQ (tickedItems (rig.combo()), juce::StringArray ({ "Loaded" })) << c.name;
        EXPECT_FLOAT_EQ (rig.value (P::mix), 0.7f) << c.name;
        EXPECT_EQ (rig.problems.size(), 1) << c.name;
    }
}

TEST (EditorPresets, SaveShowsAStarAfterAnEditAndWritesThePresetShown)
{
    WindowRig rig;
    const auto warm = rig.writePreset ("Warm.pst", P::mix, 0.8f);
    rig.choosePreset ("Warm");
    rig.deliverMessages();
    rig.tick();
    ASSERT_EQ (rig.saveButton().getButtonText(), "Save");

    // A knob turned on the panel: the next tick shows the star.
    dragKnob (*knobNamed (rig.general(), "Mix"), -30.0f);
    const float edited = rig.value (P::mix);
    ASSERT_NE (edited, 0.8f);
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save*");

    click (rig.saveButton());
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");
    EXPECT_TRUE (rig.proposals.isEmpty());

    auto reader = makeProcessor();
    reader->loadPresetFile (warm);
    EXPECT_FLOAT_EQ (reader->getParameters()[P::mix]->getValue(), edited);
}

TEST (EditorPresets, WithTheDefaultPresetSaveAsksForANameAndNeverShowsAStar)
{
    WindowRig rig;
    dragKnob (*knobNamed (rig.general(), "Mix"), -30.0f);
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");

    click (rig.saveButton());
    ASSERT_EQ (rig.proposals.size(), 1);
    EXPECT_EQ (rig.proposals[0], rig.presets());
}

TEST (EditorPresets, SaveWritesThePresetTheMenuShowsNotOneAHostRestoredMeanwhile)
{
    WindowRig rig;
    const auto shown = rig.writePreset ("Shown.pst", P::mix, 0.8f);
    const auto restored = rig.writePreset ("Restored.pst", P::mix, 0.3f);
    rig.choosePreset ("Shown");
    rig.deliverMessages();

    // A host restores a state naming another preset; its change message has not arrived yet.
    auto other = makeProcessor();
    other->loadPresetFile (restored);
    juce::MemoryBlock state;
    other->getStateInformation (state);
    rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (rig.processor->getCurrentPresetPath(), restored.getFullPathName());

    const auto restoredText = restored.loadFileAsString();
    click (rig.saveButton());
    EXPECT_EQ (restored.loadFileAsString(), restoredText);

    auto reader = makeProcessor();
    reader->loadPresetFile (shown);
    EXPECT_FLOAT_EQ (reader->getParameters()[P::mix]->getValue(), 0.3f);

    // When the message arrives the window follows the processor, with no star.
    rig.deliverMessages();
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");
}

TEST (EditorPresets, AFailedSaveSaysSoAndKeepsTheStar)
{
    WindowRig rig;
    const auto warm = rig.writePreset ("Warm.pst", P::mix, 0.8f);
    rig.choosePreset ("Warm");
    rig.deliverMessages();

    // The file became a folder behind the window's back: nothing can be written there.
    warm.deleteFile();
    warm.createDirectory();
    dragKnob (*knobNamed (rig.general(), "Mix"), -30.0f);

    click (rig.saveButton());
    rig.tick();
    EXPECT_EQ (rig.problems.size(), 1);
    EXPECT_TRUE (rig.problems[0].contains (warm.getFullPathName())) << rig.problems[0];
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save*");
}

TEST (EditorSaveAs, ProposesTheShownPresetsOwnFile)
{
    WindowRig rig;
    rig.writePreset ("Warm.pst", P::mix, 0.8f);
    rig.writePreset ("Tapes/Slow.pst", P::feedback, 0.3f);

    struct Case
    {
        const char* shown;
        juce::String proposed; // relative to the presets folder
    };
    // A preset in a sub-folder is proposed there: accepting the proposal replaces it instead of
    // adding a second entry of the same name at the top.
    const Case cases[] = { { "default preset", "" }, { "Warm", "Warm.pst" }, { "Slow", "Tapes/Slow.pst" } };

    for (const auto& c : cases)
    {
        rig.choosePreset (c.shown);
        rig.deliverMessages();
        rig.proposals.clear();
        click (rig.saveAsButton());
        ASSERT_EQ (rig.proposals.size(), 1) << c.shown;
        EXPECT_EQ (rig.proposals[0], c.proposed.isEmpty() ? rig.presets() : rig.presets().getChildFile (c.proposed))
            << c.shown;
    }
}

TEST (EditorSaveAs, WritesTheChosenFileAndTheMenuListsAndTicksIt)
{
    struct Case
    {
        const char* typed;
        const char* written;
        const char* listedAs;
    };
    const Case cases[] = {
        { "Bright.pst", "Bright.pst", "Bright" },
        { "LOUD.PST", "LOUD.PST", "LOUD" },
        { "Typed", "Typed.pst", "Typed" },             // the dialog does not add the extension
        { "Notes.xml", "Notes.xml.pst", "Notes.xml" }, // nor replace another one
        { "Tapes/Deep", "Tapes/Deep.pst", "Deep" },    // into a sub-folder
    };

    for (const auto& c : cases)
    {
        WindowRig rig;
        rig.presets().getChildFile ("Tapes").createDirectory();
        dragKnob (*knobNamed (rig.general(), "Mix"), -30.0f);
        rig.tick();
        const float edited = rig.value (P::mix);

        rig.editor->saveAsChosen (rig.presets().getChildFile (c.typed));

        const auto written = rig.presets().getChildFile (c.written);
        ASSERT_TRUE (written.existsAsFile()) << c.typed;
        EXPECT_EQ (rig.processor->getCurrentPresetPath(), written.getFullPathName()) << c.typed;
        EXPECT_EQ (rig.combo().getText(), c.listedAs) << c.typed;
        EXPECT_EQ (tickedItems (rig.combo()), juce::StringArray (c.listedAs)) << c.typed;
        EXPECT_TRUE (rig.problems.isEmpty()) << c.typed;
        rig.tick();
        EXPECT_EQ (rig.saveButton().getButtonText(), "Save") << c.typed;

        auto reader = makeProcessor();
        reader->loadPresetFile (written);
        EXPECT_FLOAT_EQ (reader->getParameters()[P::mix]->getValue(), edited) << c.typed;
    }
}

TEST (EditorSaveAs, CancelledRefusedOrNotToBeReplaced)
{
    WindowRig rig;
    const auto existing = rig.writePreset ("Kept.pst", P::mix, 0.8f);
    const auto existingText = existing.loadFileAsString();
    dragKnob (*knobNamed (rig.general(), "Mix"), -30.0f);

    // Cancelled: nothing happens.
    rig.editor->saveAsChosen ({});
    EXPECT_TRUE (rig.problems.isEmpty());
    EXPECT_TRUE (rig.processor->presetModified.load());

    // A folder of that name cannot be written: the user is told, the edit flag stays.
    rig.presets().getChildFile ("Folder.pst").createDirectory();
    rig.editor->saveAsChosen (rig.presets().getChildFile ("Folder.pst"));
    EXPECT_EQ (rig.problems.size(), 1);
    EXPECT_TRUE (rig.processor->presetModified.load());
    EXPECT_TRUE (rig.processor->getCurrentPresetPath().isEmpty());

    // A typed name whose file with the extension exists: the user is asked first.
    rig.editor->saveAsChosen (rig.presets().getChildFile ("Kept"));
    ASSERT_EQ (rig.replaceQuestions.size(), 1);
    EXPECT_EQ (rig.replaceQuestions[0], existing);
    EXPECT_EQ (existing.loadFileAsString(), existingText);

    rig.pendingReplace();
    EXPECT_NE (existing.loadFileAsString(), existingText);
    EXPECT_EQ (rig.combo().getText(), "Kept");

    // An answer that comes after the window closed writes nothing and touches nothing.
    rig.editor->saveAsChosen (rig.presets().getChildFile ("Kept"));
    auto lateAnswer = std::move (rig.pendingReplace);
    rig.close();
    const auto before = existing.loadFileAsString();
    lateAnswer();
    EXPECT_EQ (existing.loadFileAsString(), before);
}

TEST (EditorRefresh, AHostRestoreRefreshesPanelsAndMenuAndClearsTheEditFlag)
{
    WindowRig rig;
    const auto warm = rig.writePreset ("Warm.pst", P::mix, 0.8f);
    auto other = makeProcessor();
    other->loadPresetFile (warm);
    juce::MemoryBlock state;
    other->getStateInformation (state);

    rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    rig.processor->presetModified = true; // as a tick before the message would have set it
    rig.deliverMessages();

    EXPECT_FLOAT_EQ ((float) knobNamed (rig.general(), "Mix")->getValue(), 0.8f);
    EXPECT_EQ (rig.combo().getText(), "Warm");
    EXPECT_FALSE (rig.processor->presetModified.load());
    EXPECT_TRUE (rig.editor->isTimerRunning());
    rig.tick();
    EXPECT_EQ (rig.saveButton().getButtonText(), "Save");
}

TEST (EditorLook, EachWindowKeepsItsOwnLookWhateverAnotherDoes)
{
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    WindowRig first;
    auto second = std::make_unique<BrevantAudioProcessorEditor> (*first.processor);

    auto* firstLook = dynamic_cast<CustomLookAndFeel*> (&first.editor->getLookAndFeel());
    auto* secondLook = dynamic_cast<CustomLookAndFeel*> (&second->getLookAndFeel());
    ASSERT_NE (firstLook, nullptr);
    ASSERT_NE (secondLook, nullptr);
    EXPECT_NE (firstLook, secondLook);
    EXPECT_EQ (&first.general().getLookAndFeel(), firstLook);
    EXPECT_EQ (&first.tutorial().getPanelCopy (1).getLookAndFeel(), firstLook);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);

    first.processor->editorBeingDeleted (second.get());
    second.reset();
    EXPECT_EQ (&first.editor->getLookAndFeel(), firstLook);
    EXPECT_EQ (&first.general().getLookAndFeel(), firstLook);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &defaultLook);

    // The error form wears it too.
    WindowRig without (false);
    EXPECT_NE (dynamic_cast<CustomLookAndFeel*> (&childrenOf<PanelError> (*without.editor).at (0)->getLookAndFeel()),
               nullptr);
}

TEST (EditorWindow, TheProcessorOpensIt)
{
    ScratchBaseFolders folders;
    ScratchBaseFolders::makeDataFolder (folders.appData);
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    EXPECT_NE (dynamic_cast<BrevantAudioProcessorEditor*> (editor.get()), nullptr);
    processor->editorBeingDeleted (editor.get());
}

namespace
{
/** The value bubbles on the screen, whichever window made them. */
std::vector<ValueBubble*> bubblesOnScreen()
{
    std::vector<ValueBubble*> found;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* bubble = dynamic_cast<ValueBubble*> (juce::Desktop::getInstance().getComponent (i)))
            found.push_back (bubble);
    return found;
}
} // namespace

// On a display (host/bare_x_check.sh runs it on an X server without a window manager): the window
// puts no bubble on the screen until a knob shows one, and that one is a window of its own.
TEST (EditorOnScreen, ABubbleWindowIsMadeOnlyWhenAKnobShowsIt)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    WindowRig rig;
    rig.editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    rig.editor->setVisible (true);
    runMessageLoop (100);
    EXPECT_TRUE (bubblesOnScreen().empty());

    auto* mix = knobNamed (rig.general(), "Mix");
    dragKnob (*mix, -30.0f);
    runMessageLoop (100);

    const auto shown = bubblesOnScreen();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_TRUE (shown[0]->isVisible());
    EXPECT_EQ (shown[0]->getParentComponent(), nullptr);
    EXPECT_TRUE (shown[0]->getText().endsWith (" %")) << shown[0]->getText();
    // Under the knob, on the screen.
    EXPECT_GT (shown[0]->getScreenBounds().getY(), mix->getScreenBounds().getY());

    rig.close();
    runMessageLoop (100);
    EXPECT_TRUE (bubblesOnScreen().empty());
}

namespace
{
/** Every visible control of a kind inside a component, at any depth. */
template <typename ComponentType>
void collectShown (juce::Component& parent, std::vector<ComponentType*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* c = dynamic_cast<ComponentType*> (child))
            found.push_back (c);
        else
            collectShown (*child, found);
    }
}

/** The label a combo box writes its text with. */
juce::Label& textLabelOf (juce::ComboBox& combo)
{
    return *childrenOf<juce::Label> (combo).at (0);
}
} // namespace

// Each choice of every list, in every arrangement the panels take (each algorithm of each stage,
// each delay mode and sync type), shows whole in its combo box: measured with the font the window's
// look writes it in, against the room the combo box's label leaves for text.
TEST (EditorChoices, EveryChoiceTextShowsWholeInItsComboBox)
{
    constexpr float smallestReadable = 8.0f; // px
    WindowRig rig;
    auto& look = rig.editor->getLookAndFeel();

    std::vector<std::pair<int, int>> arrangements; // parameter index, choice
    for (int index : { P::filtAlgo, P::nlAlgo, P::fxAlgo, P::delayMode, P::delayVT, P::dlyType })
        for (int choice = 0; choice < (int) parameterTable[index].maximum + 1; ++choice)
            arrangements.emplace_back (index, choice);

    int checked = 0;
    for (auto [index, choice] : arrangements)
    {
        setChoice (dynamic_cast<juce::CustomAudioParameterChoice*> (rig.processor->getParameters()[index]), choice);
        rig.tick();

        std::vector<juce::ComboBox*> combos;
        collectShown (*rig.editor, combos);

        for (auto* combo : combos)
        {
            if (combo == &rig.combo())
                continue; // presets bear their users' names
            const int selected = combo->getSelectedId();
            auto& label = textLabelOf (*combo);
            const auto room = look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).getWidth();

            for (int i = 0; i < combo->getNumItems(); ++i)
            {
                combo->setSelectedItemIndex (i, juce::dontSendNotification);
                const auto font = look.getLabelFont (label);
                EXPECT_LE (font.getStringWidthFloat (label.getText()), (float) room)
                    << label.getText() << " at " << font.getHeight() << " px";
                EXPECT_GE (font.getHeight(), smallestReadable) << label.getText();
                ++checked;
            }
            combo->setSelectedId (selected, juce::dontSendNotification);
        }
    }
    EXPECT_GT (checked, 0);
}

TEST (EditorOnScreen, TheFrameworksSaveAsDialogOpensInsideTheWindowInItsLook)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the platform's own dialog opens instead";

    WindowRig rig;
    rig.close();
    // A window whose dialogs are the real ones.
    BrevantAudioProcessorEditor editor (*rig.processor);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    click (*childrenOf<juce::TextButton> (editor).at (1));

    const auto dialogs = childrenOf<juce::FileChooserDialogBox> (editor);
    ASSERT_EQ (dialogs.size(), 1u);
    const auto area = dialogs[0]->getBounds();
    EXPECT_TRUE (editor.getLocalBounds().contains (area)) << area.toString();
    EXPECT_NE (dynamic_cast<CustomLookAndFeel*> (&dialogs[0]->getLookAndFeel()), nullptr);

    // Light like the window, where the framework's default has dark fields: dark only where text is.
    const auto picture = editor.createComponentSnapshot (area, true, 1.0f);
    int dark = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            dark += picture.getPixelAt (x, y).getPerceivedBrightness() < 0.4f ? 1 : 0;
    EXPECT_LT (dark, picture.getWidth() * picture.getHeight() / 50);
    writeWindowPicture (editor, "save-as.png");

    rig.processor->editorBeingDeleted (&editor);
}

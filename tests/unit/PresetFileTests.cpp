/*
 * Tests saving and loading of preset files by the processor and its other state paths, then runs
 * every factory preset through the signal path. Helpers set up processors in known states.
 * `ListenedProcessor` counts the change messages an editor would get, and
 * `processorWithModifiedPreset` leaves a processor whose current preset is a saved file with a
 * setting changed since. The file tests check four things: the written format, refused targets,
 * failed writes that must keep the old file, and loads that must change nothing when the file is
 * no preset. Factory presets are collected from the source data folder and its direct sub-folders,
 * and each one becomes its own parameterised case. Those cases check the loaded values, the peak
 * level, the decay to silence and the timing of the first echo.
 */
#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/SignalRig.h"
#include "fixtures/TestFolders.h"
#include "processor/BrevantAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>

namespace juce
{
// Names the factory preset of a failing case.
inline void PrintTo (const File& file, std::ostream* os)
{
    *os << file.getFullPathName();
}
} // namespace juce

namespace
{
// Counts change callbacks. Messages are delivered only when `dispatchPendingMessages` runs.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** The editor's view of a processor: how many change messages reach it, the pending one delivered now. */
struct ListenedProcessor
{
    // The processor member is declared before the listener, so both already exist here. The
    // destructor body runs before either member is destroyed, so the listener is removed while
    // both are still alive.
    ListenedProcessor() { processor->addChangeListener (&listener); }
    ~ListenedProcessor() { processor->removeChangeListener (&listener); }

    int messagesSinceLastCall()
    {
        // Delivers any queued change message now, so the count does not depend on a running
        // message loop.
        processor->dispatchPendingMessages();
        // Returns the count and resets it, so each call reports only the messages since the
        // previous call.
        return std::exchange (listener.count, 0);
    }

    std::unique_ptr<BrevantAudioProcessor> processor = makeProcessor();
    ChangeCounter listener;
};

/** Random values for every parameter, with the three algorithm choices at the given index. The
    choices come before their generic parameters, which therefore keep their random values. */
void setRandomly (BrevantAudioProcessor& processor, int algorithm, juce::Random& random)
{
    for (int index = 0; index < numParameters; ++index)
    {
        auto* parameter = processor.getParameters()[index];

        if (isAlgorithmChoice (index))
            setChoice (static_cast<juce::CustomAudioParameterChoice*> (parameter), algorithm);
        else
            parameter->setValueNotifyingHost (random.nextFloat());
    }
}

void expectSameSetting (BrevantAudioProcessor& actual, BrevantAudioProcessor& expected)
{
    // Compares normalised values exactly, and names the parameter id of any mismatch.
    for (int index = 0; index < numParameters; ++index)
        EXPECT_EQ (actual.getParameters()[index]->getValue(), expected.getParameters()[index]->getValue())
            << parameterTable[index].id;
}

/** A processor whose current preset is a saved file, with a changed setting since. */
std::unique_ptr<BrevantAudioProcessor> processorWithModifiedPreset (const juce::File& preset)
{
    // Mix 30 is the saved state. Feedback 20 is the change made after the save, which marks the
    // preset as modified.
    auto processor = makeProcessor();
    setFloat (processor->paramMix, 30.0f);
    EXPECT_TRUE (processor->savePresetFile (preset));
    setFloat (processor->paramFeedback, 20.0f);
    EXPECT_TRUE (processor->presetModified.load());
    // Cleared so that a test can see whether its later call sets the flag again.
    processor->parametersChanged = false;
    return processor;
}

juce::File factoryFolder()
{
    // The folder path is built from a build-time source directory, so the tests read the presets
    // checked into the source tree.
    return juce::File (juce::String (QUORVANE_SOURCE_DIR) + "/data/Presets");
}

/** The presets the menu lists: those in the folder and in its sub-folders. */
std::vector<juce::File> factoryPresets()
{
    std::vector<juce::File> presets;
    const auto add = [&] (const juce::File& f)
    {
        // The search is not recursive, so each call collects only the presets directly inside the
        // given folder.
        for (const auto& preset : f.findChildFiles (juce::File::findFiles, false, "*.pst"))
            presets.push_back (preset);
    };

    add (factoryFolder());
    for (const auto& subFolder : factoryFolder().findChildFiles (juce::File::findDirectories, false, "*"))
        add (subFolder);

    // Sorted so that the test order and the generated case names stay the same between runs.
    std::sort (presets.begin(), presets.end());
    return presets;
}

/** Plucked notes every half second, alternating in level between the sides, with a short noise
    burst every two seconds and one at the very end, so that every tail starts loud. */
SignalRig::Signal testSignal (const SignalRig& rig, int length)
{
    auto signal = rig.silence (length);
    // A fixed seed makes the noise bursts, and therefore the measured peaks, repeatable.
    juce::Random random (3);
    const int period = (int) (0.5 * rig.sampleRate);
    const int burst = (int) (0.02 * rig.sampleRate);

    for (int i = 0; i < length; ++i)
    {
        const int note = i / period, t = i % period;
        // The pitch rises three semitones per note and repeats every five notes. For example, note
        // 4 gives 220 × 2^(12/12) = 440 Hz.
        const double hz = 220.0 * std::pow (2.0, (note % 5) * 3 / 12.0);
        // Each note starts at 0.4 and decays with an 80 ms time constant.
        const float tone = 0.4f
            * (float) (std::exp (-t / (0.08 * rig.sampleRate))
                       * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t / rig.sampleRate));
        // Bursts last 20 ms at the start of every fourth note (every 2 s at a 0.5 s period), plus
        // the final 20 ms of the signal.
        const bool noisy = (note % 4 == 0 && t < burst) || i >= length - burst;
        const float hiss = noisy ? 0.3f * (2.0f * random.nextFloat() - 1.0f) : 0.0f;
        signal[0][(size_t) i] = tone + hiss;
        // The right side carries 0.6 of the tone on odd notes and the hiss inverted, so the two
        // channels differ.
        signal[1][(size_t) i] = (note % 2 == 0 ? 1.0f : 0.6f) * tone - hiss;
    }

    return signal;
}

float peakOf (const SignalRig::Signal& signal)
{
    float peak = 0.0f;
    for (const auto& channel : signal)
        for (float x : channel)
            peak = std::isfinite (x) ? std::max (peak, std::abs (x)) : std::numeric_limits<float>::infinity();
    return peak;
}
} // namespace

TEST (PresetFile, SavedAndLoadedGivesEveryParameterTheSameValue)
{
    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Round Trip.pst");
    juce::Random random (11);

    // Every algorithm index is saved and loaded in turn. The random generator carries on between
    // rounds, so each round gets different values.
    for (int algorithm = 0; algorithm <= detail::lastAlgorithm; ++algorithm)
    {
        SCOPED_TRACE (algorithm);
        auto source = makeProcessor();
        setRandomly (*source, algorithm, random);
        ASSERT_TRUE (source->savePresetFile (file));
        EXPECT_EQ (source->getCurrentPresetPath(), file.getFullPathName());
        EXPECT_FALSE (source->presetModified.load());

        auto target = makeProcessor();
        // Cleared so the load below must be what sets the flag.
        target->parametersChanged = false;
        target->loadPresetFile (file);

        expectSameSetting (*target, *source);
        EXPECT_EQ (target->getCurrentPresetPath(), file.getFullPathName());
        EXPECT_FALSE (target->presetModified.load());
        EXPECT_TRUE (target->parametersChanged.load());
        // The chosen filter takes its first own parameter from the generic one.
        EXPECT_EQ (target->filterSlot.getIndex(), algorithm);
        // The check covers only algorithms above 0, because it reads the first parameter of the
        // requested filter.
        if (algorithm > 0)
        {
            EXPECT_EQ (target->filterSlot.getRequestedAlgorithm()->getParameters()[0]->getValue(),
                       target->paramFiltPrm[0]->getValue());
        }
    }
}

TEST (PresetFile, IsAWrappedXmlDocumentWithoutByteOrderMarkOrCurrentPreset)
{
    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Text.pst");
    auto processor = makeProcessor();
    ASSERT_TRUE (processor->savePresetFile (file));
    ASSERT_TRUE (processor->savePresetFile (file)); // now with a current preset that a state would name

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Trailing whitespace is trimmed so the final newline does not add an empty line to the count.
    const auto lines = juce::StringArray::fromLines (text.trimEnd());

    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '<'); // no byte-order mark
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[1], "");
    // A fresh processor writes its normalised initial values: INPUT 0, OUTPUT 0.5, MIX 0.5.
    EXPECT_TRUE (lines[2].startsWith ("<QUORVANEXML1.0.5 INPUT=\"0\" OUTPUT=\"0.5\" MIX=\"0.5\""));
    // 40 attributes wrapped once a line passes 60 characters.
    EXPECT_GE (lines.size(), 10);
    for (const auto& line : lines)
        EXPECT_LE (line.length(), 100) << line;
    // Unlike the host state, the file never records a current preset.
    EXPECT_FALSE (text.contains ("PRESET"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Exactly one attribute per parameter.
    EXPECT_EQ (xml->getNumAttributes(), numParameters);
}

TEST (PresetFile, SaveRefusesFoldersAndOtherExtensions)
{
    struct Case
    {
        const char* name;
        bool existingFolder;
        bool accepted;
    };

    ScratchBaseFolders folders;
    const auto before = folders.root.getChildFile ("Before.pst");

    // The cases are a folder that already has the target name, a wrong extension, no extension,
    // and an upper-case extension. Only the last is accepted, so the extension is compared without
    // regard to case.
    for (auto [name, existingFolder, accepted] : { Case { "X.pst", true, false }, Case { "X.xml", false, false },
                                                   Case { "X", false, false }, Case { "X.PST", false, true } })
    {
        SCOPED_TRACE (name);
        const auto target = folders.root.getChildFile ("targets").getChildFile (name);
        // The targets folder is recreated for each case, so a file accepted in one case cannot be
        // seen by the next.
        target.getParentDirectory().deleteRecursively();
        target.getParentDirectory().createDirectory();
        if (existingFolder)
            target.createDirectory();

        auto processor = processorWithModifiedPreset (before);
        EXPECT_EQ (processor->savePresetFile (target), accepted);

        // A refused save leaves the current path and the modified flag as they were. An accepted
        // one moves to the new file and clears the flag.
        EXPECT_EQ (processor->getCurrentPresetPath(), (accepted ? target : before).getFullPathName());
        EXPECT_EQ (processor->presetModified.load(), ! accepted);
        EXPECT_EQ (target.existsAsFile(), accepted);
    }
}

TEST (PresetFile, AFailedWriteKeepsTheOldFileAndReportsIt)
{
    struct Cause
    {
        const char* name;
        std::function<void()> impose, lift;
        std::function<bool()> inEffect;
    };

    ScratchBaseFolders folders;
    const auto before = folders.root.getChildFile ("Before.pst");
    const auto folder = folders.root.getChildFile ("target");
    const auto target = folder.getChildFile ("Keep.pst");
    const auto path = folder.getFullPathName().toStdString();
    // Keeps the current file-size limit so the disk-full cause can restore it.
    rlimit unlimited {};
    getrlimit (RLIMIT_FSIZE, &unlimited);
    // `std::signal` returns the previous handler. It is put back at once, so this pair only reads
    // the handler.
    const auto signalHandler = std::signal (SIGXFSZ, SIG_DFL);
    std::signal (SIGXFSZ, signalHandler);

    const Cause causes[] = {
        // Root writes into read-only folders: this cause then cannot be made and is skipped.
        { "read-only folder", [&] { chmod (path.c_str(), 0555); }, [&] { chmod (path.c_str(), 0755); },
          [&] { return ! folder.getChildFile ("probe").create().wasOk(); } },
        // A disk that is full after the first 64 bytes of the new file.
        { "disk full",
          [&]
          {
              // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
              // the test process.
              std::signal (SIGXFSZ, SIG_IGN);
              auto limited = unlimited;
              limited.rlim_cur = 64;
              setrlimit (RLIMIT_FSIZE, &limited);
          },
          [&]
          {
              setrlimit (RLIMIT_FSIZE, &unlimited);
              std::signal (SIGXFSZ, signalHandler);
          },
          [] { return true; } },
    };

    for (const auto& cause : causes)
    {
        SCOPED_TRACE (cause.name);
        // Each cause starts from a fresh folder that holds only the old target file.
        folder.deleteRecursively();
        folder.createDirectory();
        ASSERT_TRUE (target.replaceWithText ("old contents"));
        auto processor = processorWithModifiedPreset (before);

        cause.impose();
        // Measured after imposing the cause, because a process that writes despite the permissions
        // makes the read-only case impossible.
        const bool inEffect = cause.inEffect();
        const bool saved = processor->savePresetFile (target);
        // The cause is lifted right after the save, so the cleanup below and the next cause run
        // with normal permissions and limits.
        cause.lift();
        // A probe is only created when the read-only folder did not stop the write. Deleting it
        // keeps the file count below exact.
        folder.getChildFile ("probe").deleteFile();

        if (! inEffect)
            continue;

        EXPECT_FALSE (saved);
        EXPECT_EQ (target.loadFileAsString(), "old contents");
        // Exactly one file remains, the old target.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left
        EXPECT_EQ (processor->getCurrentPresetPath(), before.getFullPathName());
        EXPECT_TRUE (processor->presetModified.load());
    }
}

TEST (PresetFile, LoadIgnoresWhatIsNoPreset)
{
    struct Case
    {
        const char* name;
        juce::String contents; // empty: no such file
    };

    ScratchBaseFolders folders;
    const auto before = folders.root.getChildFile ("Before.pst");
    // The root tag is well formed and correctly named but over a mebibyte long, and it must still
    // be ignored.
    const auto oversized = "<QUORVANEXML1.0.5 MIX=\"1\"" + juce::String::repeatedString (" ", 1 << 20) + "/>";

    for (const auto& [name, contents] :
         { Case { "Missing.pst", {} }, Case { "Text.pst", "not a preset at all" },
           Case { "Foreign.pst", "<OTHERPLUGIN MIX=\"1\"/>" }, Case { "Oversized.pst", oversized } })
    {
        SCOPED_TRACE (name);
        const auto file = folders.root.getChildFile (name);
        // Empty contents means the file is never written, which gives the missing-file case.
        if (contents.isNotEmpty())
        {
            ASSERT_TRUE (file.replaceWithText (contents));
        }

        ListenedProcessor listened;
        auto& processor = *listened.processor;
        setFloat (processor.paramMix, 30.0f);
        ASSERT_TRUE (processor.savePresetFile (before));
        setFloat (processor.paramFeedback, 20.0f);
        processor.parametersChanged = false;
        // Drains the messages caused by the setup, so the count after the load covers only the
        // load.
        listened.messagesSinceLastCall();

        processor.loadPresetFile (file);

        // A refused load keeps every value, the current path, the modified flag and the changed
        // flag, and sends no message to the editor.
        EXPECT_FLOAT_EQ (processor.paramMix->value.load(), 30.0f);
        EXPECT_FLOAT_EQ (processor.paramFeedback->value.load(), 20.0f);
        EXPECT_EQ (processor.getCurrentPresetPath(), before.getFullPathName());
        EXPECT_TRUE (processor.presetModified.load());
        EXPECT_FALSE (processor.parametersChanged.load());
        EXPECT_EQ (listened.messagesSinceLastCall(), 0);
    }
}

TEST (PresetFile, LoadReadsOnlyRegularVisibleFilesAndReturns)
{
    // Each of these is one click away in the preset menu, or was before hidden files left it: a
    // device's size reads 0 but it never ends, a FIFO's opening waits for a writer, and a hidden
    // file is what an interrupted save leaves behind.
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File& file, const juce::File& preset)> make;
        bool loads;
    };

    // Makes a symbolic link at the case's file that points to the given path.
    const auto link = [] (const char* to)
    { return [to] (const juce::File& f, const juce::File&) { return juce::File (to).createSymbolicLink (f, true); }; };
    const auto copy = [] (const juce::File& f, const juce::File& preset) { return preset.copyFileTo (f); };

    const Case cases[] = {
        { "Zero.pst", link ("/dev/zero"), false },
        { "Fifo.pst",
          [] (const juce::File& f, const juce::File&) { return mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; },
          false },
        { "Folder.pst", link ("/tmp"), false },
        { ".Saved_temp4f1a2b.pst", copy, false },
        { "Linked.pst",
          [] (const juce::File& f, const juce::File& preset) { return preset.createSymbolicLink (f, true); }, true },
    };

    ScratchBaseFolders folders;
    const auto preset = folders.root.getChildFile ("Preset.pst");
    // The smallest accepted preset: a single MIX attribute, normalised 0.25, which is 25 %.
    ASSERT_TRUE (preset.replaceWithText ("<QUORVANEXML1.0.5 MIX=\"0.25\"/>"));

    for (const auto& [name, make, loads] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = folders.root.getChildFile (name);
        ASSERT_TRUE (make (file, preset));
        auto processor = makeProcessor();
        setFloat (processor->paramMix, 30.0f);

        processor->loadPresetFile (file);

        // A refused file leaves Mix at 30 and the current path empty, as on the fresh processor.
        EXPECT_FLOAT_EQ (processor->paramMix->value.load(), loads ? 25.0f : 30.0f);
        EXPECT_EQ (processor->getCurrentPresetPath(), loads ? file.getFullPathName() : juce::String());
    }
}

TEST (PresetFile, LoadReadsAnyLayoutLineEndingAndTagCase)
{
    struct Case
    {
        const char* text;
        float mix;
        int delayMode;
    };

    // The accepted layouts are a bare tag; an XML declaration with CRLF line ends and a lower-case
    // tag name; tabs and an explicit end tag in mixed case; and a leading UTF-8 byte-order mark.
    const Case cases[] = {
        { "<QUORVANEXML1.0.5 MIX=\"0.25\" DELAYMODE=\"1\"/>", 25.0f, 1 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<quorvanexml1.0.5\r\n    DELAYMODE=\"1\"\r\n  "
          "MIX=\"0.25\"/>\r\n",
          25.0f, 1 },
        { "<?xml version=\"1.0\"?>\n<QuorvaneXml1.0.5\tMIX=\"0.25\"\n\tDELAYMODE=\"1\"></QuorvaneXml1.0.5>\n", 25.0f,
          1 },
        { "\xef\xbb\xbf<QUORVANEXML1.0.5 MIX=\"0.25\" DELAYMODE=\"1\"/>", 25.0f, 1 },
        // A value that is no finite number keeps the parameter; a choice past the end takes the last.
        { "<QUORVANEXML1.0.5 MIX=\"nan\" DELAYMODE=\"9\"/>", 30.0f, 2 },
        { "<QUORVANEXML1.0.5 MIX=\"-inf\" DELAYMODE=\"-1\"/>", 30.0f, 0 },
    };

    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Layout.pst");

    for (const auto& [text, mix, delayMode] : cases)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (
            file.replaceWithText (juce::String::fromUTF8 (text), false, false, nullptr)); // bytes as they stand
        auto processor = makeProcessor();
        setFloat (processor->paramMix, 30.0f);

        processor->loadPresetFile (file);

        EXPECT_EQ (processor->getCurrentPresetPath(), file.getFullPathName());
        EXPECT_FLOAT_EQ (processor->paramMix->value.load(), mix);
        EXPECT_EQ (processor->paramDelayMode->index.load(), delayMode);
        EXPECT_EQ (processor->paramDelaySyncL->index.load(), 22); // missing: the host default, "1/4"
    }
}

TEST (PresetFile, EveryLoadTellsTheEditorButASaveDoesNot)
{
    struct Step
    {
        const char* name;
        std::function<void (BrevantAudioProcessor&)> run;
        int messages;
    };

    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Messages.pst");
    juce::MemoryBlock state;

    // The steps run in this order and depend on it: the first save creates the file that "load"
    // reads, and "host state written" fills the block that "host state restored" reads.
    const Step steps[] = {
        { "save", [&] (BrevantAudioProcessor& p) { p.savePresetFile (file); }, 0 },
        { "refused save", [&] (BrevantAudioProcessor& p) { p.savePresetFile (folders.root.getChildFile ("X.xml")); },
          0 },
        { "load", [&] (BrevantAudioProcessor& p) { p.loadPresetFile (file); }, 1 },
        { "load of a missing file",
          [&] (BrevantAudioProcessor& p) { p.loadPresetFile (folders.root.getChildFile ("Gone.pst")); }, 0 },
        { "default preset", [] (BrevantAudioProcessor& p) { p.loadDefaultPreset(); }, 1 },
        { "host state written", [&] (BrevantAudioProcessor& p) { p.getStateInformation (state); }, 0 },
        { "host state restored",
          [&] (BrevantAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); }, 1 },
    };

    ListenedProcessor listened;
    // Drains the messages from construction, so the first step starts from zero.
    listened.messagesSinceLastCall();

    for (const auto& step : steps)
    {
        step.run (*listened.processor);
        EXPECT_EQ (listened.messagesSinceLastCall(), step.messages) << step.name;
    }
}

TEST (PresetFile, DefaultPresetGivesTheInitialValuesAndNoCurrentPreset)
{
    ScratchBaseFolders folders;
    // A preset saved in the data folder's Presets folder must not affect what the default preset
    // gives.
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    auto processor = makeProcessor();
    juce::Random random (5);
    // Algorithm 3 with random values makes sure the default preset really changes every parameter.
    setRandomly (*processor, 3, random);
    ASSERT_TRUE (processor->savePresetFile (presets.getChildFile ("Current.pst")));

    processor->loadDefaultPreset();

    for (int index = 0; index < numParameters; ++index)
    {
        auto* parameter = static_cast<juce::CustomAudioParameterGeneral*> (processor->getParameters()[index]);
        // The tolerance allows for the round trip from normalised value to plain value and back.
        EXPECT_NEAR (parameter->getValue(), parameter->normalisedInitialValue, 1.0e-6) << parameterTable[index].id;
    }

    EXPECT_FLOAT_EQ (processor->paramMix->value.load(), 50.0f);
    EXPECT_NEAR (processor->paramDelayL->value.load(), 100.0, 1.0e-3);
    EXPECT_EQ (processor->paramDlyType->index.load(), DelayModel::modern);
    EXPECT_EQ (processor->paramFiltAlgo->index.load(), 1);
    EXPECT_EQ (processor->filterSlot.getIndex(), 1);
    EXPECT_EQ (processor->getCurrentPresetPath(), "");
    EXPECT_FALSE (processor->presetModified.load());

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // With no current preset, the host state carries no PRESET attribute.
    EXPECT_FALSE (xml->hasAttribute ("PRESET"));
}

TEST (FactoryPresets, AtLeastSixteenAndNoneDeeperThanTheMenuLooks)
{
    const auto presets = factoryPresets();
    EXPECT_GE (presets.size(), 16u);
    // The recursive count must equal the count the menu collects, so no preset sits deeper than
    // one sub-folder.
    EXPECT_EQ (presets.size(), (size_t) factoryFolder().findChildFiles (juce::File::findFiles, true, "*.pst").size());
}

/** One factory preset per case, so that ctest runs them side by side. */
class FactoryPreset : public ::testing::TestWithParam<juce::File>
{
};

TEST_P (FactoryPreset, SetsEveryParameterAndSoundsAndDecays)
{
#if defined(__SANITIZE_ADDRESS__) || ! defined(NDEBUG)
    constexpr double signalSeconds = 2.0; // sanitizer and debug builds run the signal path far slower
#else
    constexpr double signalSeconds = 10.0;
#endif
    constexpr double longestTailSeconds = 60.0;
    constexpr float silence = 1.0e-4f; // -80 dBFS
    // A peak may reach four times the output gain, about +12 dB, before it counts as clipping.
    constexpr float clipLevel = 4.0f;

    const auto& preset = GetParam();
    const auto xml = juce::parseXML (preset);
    ASSERT_NE (xml, nullptr);
    // A factory preset must name every parameter, so no value is left at its default.
    EXPECT_EQ (xml->getNumAttributes(), numParameters);

    SignalRig rig (48000.0, 2, 512);
    auto& processor = *rig.processor;
    // The reverb must be ready first, so the level and decay checks measure a working spring.
    ASSERT_TRUE (waitUntilReady (processor.reverb));
    processor.loadPresetFile (preset);
    EXPECT_EQ (processor.getCurrentPresetPath(), preset.getFullPathName());

    for (int index = 0; index < numParameters; ++index)
    {
        const juce::String id (parameterTable[index].id);
        ASSERT_TRUE (xml->hasAttribute (id)) << id;
        auto* parameter = processor.getParameters()[index];

        // Choices are compared by stored index and other parameters by normalised value, as the
        // file stores them.
        if (auto* choice = dynamic_cast<juce::CustomAudioParameterChoice*> (parameter))
            EXPECT_EQ (choice->index.load(), xml->getIntAttribute (id)) << id;
        else
            EXPECT_EQ (parameter->getValue(), (float) xml->getDoubleAttribute (id)) << id;
    }

    // With Output at 0 dB the limit is 4 × 1 × 1.0001 ≈ 4.0004. The small factor absorbs float
    // rounding.
    const float limit = clipLevel * juce::Decibels::decibelsToGain (processor.paramOutput->value.load()) * 1.0001f;
    const float peak = peakOf (rig.process (testSignal (rig, (int) (signalSeconds * rig.sampleRate))));
    EXPECT_LE (peak, limit);
    // The preset must produce sound: a peak above 0.01, which is -40 dBFS.
    EXPECT_GT (peak, 0.01f);

    // Silent once a stretch longer than the longest echo stays below -80 dBFS.
    const double longestDelay = juce::jmax (processor.getDelayTimeSeconds (0), processor.getDelayTimeSeconds (1));
    // For a 1 s longest delay at 48 kHz the window is 1.25 × 48000 = 60000 samples.
    const int window = (int) ((longestDelay + 0.25) * rig.sampleRate);
    int quietSamples = 0, tail = 0;

    // Silence is processed block by block until a full window stays quiet, or until 60 s of tail
    // have passed.
    while (quietSamples < window && tail < (int) (longestTailSeconds * rig.sampleRate))
    {
        const auto block = rig.process (rig.silence (rig.blockSize));
        // Any block at or above -80 dBFS restarts the quiet count.
        quietSamples = peakOf (block) < silence ? quietSamples + rig.blockSize : 0;
        tail += rig.blockSize;
    }

    EXPECT_GE (quietSamples, window) << "still sounding " << longestTailSeconds << " s after the input stopped";
    // The time until silence is the whole tail minus the final quiet stretch.
    std::printf ("%-45s peak %6.2f dBFS, silent %5.1f s after the input\n",
                 (preset.getParentDirectory().getFileName() + "/" + preset.getFileName()).toRawUTF8(),
                 juce::Decibels::gainToDecibels (peak), (tail - quietSamples) / rig.sampleRate);
}

TEST_P (FactoryPreset, LoadedAsAHostStateEchoesAPulseAtItsSetTime)
{
    // What a musician hears right after loading it, before touching anything: a pulse of 1 ms, then
    // silence. The echoes are listened to alone (Mix 100 %, no spring, which would spread the pulse
    // itself); every preset must echo, and one that sets a free time without modulation must echo
    // first at that time on each side that has its own time. A host restores a state before it
    // prepares the plug-in, or while it plays (a project's preset recalled, an undo): then the
    // delay model and the time change together, in one block.
    constexpr double rate = 48000.0;
    constexpr double toleranceMs = 0.5; // a bitcrusher's latch may hold the first echo back by 0.26 ms
    constexpr float heard = 0.01f;      // -40 dBFS for a pulse at -6 dBFS

    const auto& preset = GetParam();
    const auto xml = juce::parseXML (preset);
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock state;
    // Wraps the preset's XML in the binary form a host passes to `setStateInformation`.
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    for (bool whileRunning : { false, true })
    {
        SCOPED_TRACE (whileRunning ? "loaded while running" : "loaded before preparation");
        SignalRig rig (rate, 2, 512);
        auto& processor = *rig.processor;
        // While running, the rig settles before the state arrives. Otherwise it settles after the
        // state and the Mix and Reverb overrides.
        if (whileRunning)
            rig.settle();

        processor.setStateInformation (state.getData(), (int) state.getSize());
        // Mix and Reverb are set after the state is restored, so the preset's own values cannot
        // override them.
        SignalRig::setFloat (processor.paramMix, 100.0f);
        SignalRig::setFloat (processor.paramReverb, 0.0f);
        if (! whileRunning)
            rig.settle();

        const double longest = juce::jmax (processor.getDelayTimeSeconds (0), processor.getDelayTimeSeconds (1));
        // The input is the pulse plus silence lasting the longest delay and 0.3 s more, long
        // enough for the first echo to appear.
        auto input = rig.silence ((int) ((longest + 0.3) * rate));
        // 1 ms of 0.5 on each channel, which is the -6 dBFS pulse.
        for (auto& channel : input)
            std::fill_n (channel.begin(), (int) (0.001 * rate), 0.5f);

        const auto echoes = rig.process (input);
        const float peak = peakOf (echoes);
        ASSERT_GT (peak, heard) << "no echo";

        // The first sample above a tenth of the channel's loudest.
        auto firstEchoMs = [&] (const std::vector<float>& channel)
        {
            float channelPeak = 0.0f;
            for (float y : channel)
                channelPeak = std::max (channelPeak, std::abs (y));
            for (size_t i = 0; i < channel.size(); ++i)
                if (std::abs (channel[i]) > 0.1f * channelPeak)
                    return 1000.0 * (double) i / rate;
            // A silent channel has a peak of 0, so no sample exceeds a tenth of it and the lambda
            // returns -1.
            return -1.0;
        };

        const double firstMs[] = { firstEchoMs (echoes[0]), firstEchoMs (echoes[1]) };
        std::printf ("%-45s echoes at %7.2f / %7.2f ms, peak %6.2f dBFS%s\n",
                     (preset.getParentDirectory().getFileName() + "/" + preset.getFileName()).toRawUTF8(), firstMs[0],
                     firstMs[1], juce::Decibels::gainToDecibels (peak), whileRunning ? ", loaded while running" : "");

        const bool freeTime = processor.paramDelayVT->index.load() == SyncType::free;
        // Only presets with a free delay time and no modulation have a first echo that can be
        // predicted.
        if (! freeTime || processor.paramModAmount->value.load() > 0.0f)
            continue;

        const double leftMs = processor.paramDelayL->value.load();
        if (processor.paramDelayMode->index.load() == DelayMode::dualStereo)
        {
            EXPECT_NEAR (firstMs[0], leftMs, toleranceMs) << "left";
            EXPECT_NEAR (firstMs[1], processor.paramDelayR->value.load(), toleranceMs) << "right";
        }
        else
        {
            // Ping-pong sends the first echo to one side only.
            const double earliest =
                std::min (firstMs[0] < 0.0 ? 1.0e9 : firstMs[0], firstMs[1] < 0.0 ? 1.0e9 : firstMs[1]);
            EXPECT_NEAR (earliest, leftMs, toleranceMs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Library, FactoryPreset, ::testing::ValuesIn (factoryPresets()),
    [] (const ::testing::TestParamInfo<juce::File>& info)
    {
        // "Lo-Fi/Broken Cassette.pst" becomes "LoFi_BrokenCassette".
        const auto name =
            info.param.getParentDirectory().getFileName() + "_" + info.param.getFileNameWithoutExtension();
        // Characters that are not allowed in a test name, such as spaces and hyphens, are dropped.
        return name.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_").toStdString();
    });

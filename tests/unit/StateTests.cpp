/*
 * Tests how the processor saves and restores its state. The helpers wrap getStateInformation and
 * setStateInformation in JUCE's XML-in-binary format, so each test can build fresh processors with
 * makeProcessor, set parameters, store a state and restore it into another processor. It then
 * compares the normalised values or the current preset path. The cases cover exact round trips,
 * defaults for missing attributes, clamped choice indices, the older tag, refused data, preset
 * paths kept inside the presets folder, numbers written regardless of locale, and reading the
 * preset path while another thread restores.
 */
#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"
#include "processor/BrevantAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <thread>
#include <vector>

using juce::AudioProcessor;

namespace
{
// Packs the XML the same way getStateInformation does, so the processor receives the kind of block
// a host would pass.
void restore (BrevantAudioProcessor& processor, const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    AudioProcessor::copyXmlToBinary (xml, block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

void restore (BrevantAudioProcessor& processor, const juce::String& xmlText)
{
    // The text must parse, as the result of parseXML is dereferenced without a check.
    restore (processor, *juce::parseXML (xmlText));
}

// Collects each parameter's normalised value in host order, so two processors can be compared with
// one vector equality.
std::vector<float> normalisedValues (AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

std::unique_ptr<juce::XmlElement> storedState (BrevantAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // getXmlFromBinary gives null when the block is not XML in binary form, which is why the first
    // test asserts non-null before using it.
    return AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

TEST (State, RoundTripsEveryParameterExactly)
{
    auto source = makeProcessor();
    // A fixed seed keeps the random parameter values the same on every run.
    juce::Random random (7);
    for (auto* p : source->getParameters())
        p->setValueNotifyingHost (random.nextFloat());

    const auto xml = storedState (*source);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "QUORVANEXML1.0.5");
    EXPECT_EQ (xml->getNumAttributes(), 40); // the default preset writes no PRESET
    // DELAYMODE is compared with the choice's index, not its normalised value.
    EXPECT_EQ (xml->getStringAttribute ("DELAYMODE"), juce::String (source->paramDelayMode->index.load()));

    auto target = makeProcessor();
    // Sets both flags to the opposite of what a restore should leave, so the checks below show
    // that a restore clears presetModified and sets parametersChanged.
    target->presetModified = true;
    target->parametersChanged = false;
    restore (*target, *xml);

    EXPECT_EQ (normalisedValues (*target), normalisedValues (*source));
    EXPECT_FALSE (target->presetModified.load());
    EXPECT_TRUE (target->parametersChanged.load());
}

TEST (State, WritesNormalisedValuesWithTwentySignificantDigits)
{
    auto processor = makeProcessor();
    processor->paramMix->setValueNotifyingHost (0.1f);
    processor->paramFreeze->setValueNotifyingHost (1.0f);

    const auto xml = storedState (*processor);

    // The float nearest 0.1 is 0.100000001490116119384765625, which cut to twenty significant
    // digits gives this text. Whole values are written without a fractional part, and DELAYSYNCL
    // is written as its index 22.
    EXPECT_EQ (xml->getStringAttribute ("MIX"), "0.10000000149011611938");
    EXPECT_EQ (xml->getStringAttribute ("FREEZE"), "1");
    EXPECT_EQ (xml->getStringAttribute ("INPUT"), "0");
    EXPECT_EQ (xml->getStringAttribute ("DELAYSYNCL"), "22");
}

TEST (State, GivesMissingAttributesTheirHostDefaultAndLimitsChoiceIndices)
{
    struct Case
    {
        const char* xml;
        int delayMode;
    };

    // The tag is matched regardless of letter case. DELAYMODE is limited to 0..2: 7 and the
    // overflowing number become 2, and -3 and the word "two" become 0.
    for (auto [text, delayMode] :
         { Case { "<QUORVANEXML1.0.5 DELAYMODE=\"1\"/>", 1 }, Case { "<quorvanexml1.0.5 DELAYMODE=\"1\"/>", 1 },
           Case { "<QUORVANEXML1.0.5 DELAYMODE=\"7\"/>", 2 }, Case { "<QUORVANEXML1.0.5 DELAYMODE=\"-3\"/>", 0 },
           Case { "<QUORVANEXML1.0.5 DELAYMODE=\"99999999999999999999\"/>", 2 },
           Case { "<QUORVANEXML1.0.5 DELAYMODE=\"two\"/>", 0 } })
    {
        auto processor = makeProcessor();
        restore (*processor, juce::String (text));

        EXPECT_EQ (processor->paramDelayMode->index.load(), delayMode) << text;
        EXPECT_FLOAT_EQ (processor->paramInput->value.load(), 0.0f) << text; // the host default: 0 dB
        EXPECT_FLOAT_EQ (processor->paramOutput->value.load(), 0.0f) << text;
        EXPECT_EQ (processor->paramDelaySyncL->index.load(), 22) << text; // "1/4"
        // FILTALGO is absent from every case, so it takes index 1.
        EXPECT_EQ (processor->paramFiltAlgo->index.load(), 1) << text;
    }
}

TEST (State, ReadsTheOlderFormatWithItsFourEffects)
{
    auto processor = makeProcessor();
    // The tag without a version is the older format, in which MIX 0.25 is a normalised value shown
    // as 25. FXALGO 0.375 must land on index 1 of four effects, and DELAYMODE 0.9 on the last of
    // three modes.
    restore (*processor, juce::String ("<QUORVANEXML FXALGO=\"0.375\" DELAYMODE=\"0.9\" MIX=\"0.25\"/>"));

    EXPECT_EQ (processor->paramFxAlgo->index.load(), 1);
    EXPECT_EQ (processor->paramDelayMode->index.load(), 2);
    EXPECT_FLOAT_EQ (processor->paramMix->value.load(), 25.0f);
}

TEST (State, IgnoresForeignOrMalformedDataAndValues)
{
    auto processor = makeProcessor();
    processor->paramMix->setValueNotifyingHost (0.3f);
    processor->presetModified = true;
    processor->parametersChanged = false;
    const auto before = normalisedValues (*processor);

    // Four inputs that must all be refused: another plug-in's tag, plain text, a null pointer with
    // size zero, and a short truncated binary block.
    restore (*processor, juce::String ("<OTHERPLUGIN MIX=\"1\"/>"));
    const char garbage[] = "not a state at all";
    processor->setStateInformation (garbage, (int) sizeof (garbage));
    processor->setStateInformation (nullptr, 0);
    const unsigned char truncated[] = { 0x56, 0x43, 0x32, 0x21, 0xff, 0xff, 0xff, 0x7f, '<' };
    processor->setStateInformation (truncated, (int) sizeof (truncated));

    EXPECT_EQ (normalisedValues (*processor), before);
    // Refused data leaves both flags as they were set above.
    EXPECT_TRUE (processor->presetModified.load());
    EXPECT_FALSE (processor->parametersChanged.load());

    // Values that are no finite number never reach a parameter as such.
    restore (*processor, juce::String ("<QUORVANEXML1.0.5 MIX=\"nan\" OUTPUT=\"inf\" INPUT=\"5\" FEEDBACK=\"x\"/>"));
    // MIX keeps the 30 set above, since "nan" is ignored; INPUT "5" is a finite number and changes
    // its parameter, while "inf" and "x" give 0.
    EXPECT_FLOAT_EQ (processor->paramMix->value.load(), 30.0f);
    EXPECT_FLOAT_EQ (processor->paramOutput->value.load(), 0.0f);
    EXPECT_FLOAT_EQ (processor->paramInput->value.load(), 40.0f);
    EXPECT_FLOAT_EQ (processor->paramFeedback->value.load(), 0.0f);
}

TEST (State, CarriesTheCurrentPresetRelativeToThePresetsFolder)
{
    // Redirects the data-folder base to a temporary root for this test, so the presets folder is a
    // scratch folder.
    ScratchBaseFolders folders;
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    const auto preset = presets.getChildFile ("Sub/A.pst");
    preset.create();

    auto source = makeProcessor();
    source->currentPresetPath = preset.getFullPathName();
    const auto xml = storedState (*source);
    // The path is stored relative to the presets folder, with a forward slash.
    EXPECT_EQ (xml->getStringAttribute ("PRESET"), "Sub/A.pst");

    auto target = makeProcessor();
    restore (*target, *xml);
    EXPECT_EQ (target->getCurrentPresetPath(), preset.getFullPathName());

    // States written on Windows use backslashes.
    auto windows = makeProcessor();
    restore (*windows, juce::String ("<QUORVANEXML1.0.5 PRESET=\"Sub\\A.pst\"/>"));
    EXPECT_EQ (windows->getCurrentPresetPath(), preset.getFullPathName());

    // A missing file, or a file that is no preset, keeps whatever preset was current.
    const auto other = folders.root.getChildFile ("notes.txt");
    other.create();
    // Each name must be refused: a file that does not exist, an absolute path to a file outside
    // the presets folder, and a relative path that climbs out of it.
    for (const juce::String& named :
         { juce::String ("Sub/Gone.pst"), other.getFullPathName(), juce::String ("../../../notes.txt") })
    {
        auto keeper = makeProcessor();
        keeper->currentPresetPath = preset.getFullPathName();
        auto state = juce::parseXML ("<QUORVANEXML1.0.5/>");
        state->setAttribute ("PRESET", named);
        restore (*keeper, *state);
        EXPECT_EQ (keeper->getCurrentPresetPath(), preset.getFullPathName()) << named;
    }
}

TEST (State, NeverTakesAPresetOutsideThePresetsFolder)
{
    ScratchBaseFolders folders;
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    const auto inside = presets.getChildFile ("Sub/A.pst");
    inside.create();
    // "../../../../" climbs from the presets folder to the scratch root.
    const auto outside = folders.root.getChildFile ("outside.pst");
    outside.create();

    for (const juce::String& named :
         { juce::String ("../../../../outside.pst"), juce::String ("..\\..\\..\\..\\outside.pst"),
           outside.getFullPathName(), juce::String ("Sub/../../../../../outside.pst") })
    {
        // Tags each failure with the name being tried.
        SCOPED_TRACE (named);
        auto state = juce::parseXML ("<QUORVANEXML1.0.5/>");
        state->setAttribute ("PRESET", named);

        // Runs each name both with a preset current and with none (an empty File), and checks that
        // the PRESET written afterwards matches whichever was kept.
        for (const auto& current : { inside, juce::File() })
        {
            auto processor = makeProcessor();
            processor->currentPresetPath = current.getFullPathName();
            restore (*processor, *state);

            EXPECT_EQ (processor->getCurrentPresetPath(), current.getFullPathName());
            const auto later = storedState (*processor);
            EXPECT_EQ (later->getStringAttribute ("PRESET"), current == inside ? "Sub/A.pst" : "");
        }
    }
}

namespace
{
/** A decimal comma for the C library when the machine has such a locale, and always for the C++
    library's global locale; both put back afterwards. */
class CommaLocale
{
public:
    CommaLocale()
        : savedC (std::setlocale (LC_ALL, nullptr))
    {
        // Stops at the first locale the C library accepts; if none is accepted, the C locale stays
        // as it was.
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR" })
            if (std::setlocale (LC_ALL, name) != nullptr)
                break;

        // std::locale takes ownership of the new facet, so the C++ global locale always gets a
        // decimal comma.
        std::locale::global (std::locale (std::locale::classic(), new Comma()));
    }

    ~CommaLocale()
    {
        std::locale::global (savedCpp);
        std::setlocale (LC_ALL, savedC.c_str());
    }

    // Shows whether the C library really switched to a comma.
    static bool commaInC() { return *std::localeconv()->decimal_point == ','; }

private:
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    // The string from setlocale is copied, because later setlocale calls may overwrite it. Both
    // members are initialised before the constructor body changes anything, so they hold the
    // locales in force beforehand.
    const std::string savedC;
    // A default-constructed std::locale is a copy of the global locale at that moment.
    const std::locale savedCpp;
};
} // namespace

TEST (State, NumbersKeepTheirPointWhateverTheLocale)
{
    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Comma.pst");
    auto source = makeProcessor();
    juce::Random random (13);
    for (auto* p : source->getParameters())
        p->setValueNotifyingHost (random.nextFloat());
    source->paramMix->setValueNotifyingHost (0.1f);

    CommaLocale comma;
    std::ostringstream stream;
    // The stream is made after the global change, so it formats with the comma.
    stream << 0.5;
    ASSERT_EQ (stream.str(), "0,5"); // the locale is in force
    // Without a comma locale for the C library, only the C++ one is in force here; the number
    // formatter uses neither (std::to_chars).
    if (! CommaLocale::commaInC())
        std::printf ("No decimal-comma C locale on this machine: the C library keeps its point.\n");

    const auto xml = storedState (*source);
    EXPECT_EQ (xml->getStringAttribute ("MIX"), "0.10000000149011611938");
    auto fromState = makeProcessor();
    restore (*fromState, *xml);
    EXPECT_EQ (normalisedValues (*fromState), normalisedValues (*source));

    // The preset file must carry the point as well, and loading it back must give the same values.
    ASSERT_TRUE (source->savePresetFile (file));
    EXPECT_TRUE (file.loadFileAsString().contains ("MIX=\"0.10000000149011611938\""));
    auto fromFile = makeProcessor();
    fromFile->loadPresetFile (file);
    EXPECT_EQ (normalisedValues (*fromFile), normalisedValues (*source));
}

TEST (State, TheCurrentPresetCanBeReadWhileAHostRestoresAState)
{
    ScratchBaseFolders folders;
    const auto presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    std::vector<juce::MemoryBlock> states;
    juce::StringArray paths;

    for (const char* name : { "A.pst", "B.pst" })
    {
        presets.getChildFile (name).create();
        paths.add (presets.getChildFile (name).getFullPathName());
        auto state = juce::parseXML ("<QUORVANEXML1.0.5/>");
        state->setAttribute ("PRESET", name);
        AudioProcessor::copyXmlToBinary (*state, states.emplace_back());
    }

    auto processor = makeProcessor();
    // Cleared by the host thread after its last restore, which ends the reading loop below.
    std::atomic<bool> restoring { true };
    std::thread host (
        [&]
        {
            for (int i = 0; i < 200; ++i)
                processor->setStateInformation (states[(size_t) i % 2].getData(),
                                                (int) states[(size_t) i % 2].getSize());
            restoring = false;
        });

    int strangePaths = 0;
    while (restoring)
    {
        const auto path = processor->getCurrentPresetPath();
        // Any non-empty path that is neither preset counts, which would show a path read halfway
        // through a restore.
        strangePaths += path.isEmpty() || paths.contains (path) ? 0 : 1;
    }
    host.join();

    EXPECT_EQ (strangePaths, 0);
    // The last restore has i = 199, which is odd, so it loads states[1], B.pst.
    EXPECT_EQ (processor->getCurrentPresetPath(), paths[1]);
}

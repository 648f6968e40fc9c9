// Host states and preset files that are damaged, or made to harm: they are ignored, or read as far
// as the setting goes, and always return.

#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"
#include "parameters/ParameterText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <thread>

namespace
{
const std::string stateText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QUORVANEXML1.0.5 MIX=\"0.9\"/>";
constexpr float mixBefore = 0.25f;
constexpr float mixInText = 0.9f;

/** Text as a host hands it back: JUCE's binary XML wrapper, its length counting the text only. */
juce::MemoryBlock hostData (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Runs a call that must return; a program that hangs in it is ended with a message, as a test
    run can do no better. */
template <typename Call>
void expectReturns (Call&& call, const std::string& what)
{
    std::atomic<bool> returned { false };
    std::thread watchdog (
        [&]
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
            while (! returned.load())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    std::cerr << what << " never returned\n";
                    std::_Exit (1);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    call();
    returned = true;
    watchdog.join();
}

struct Case
{
    const char* what;
    std::string text;
    bool taken; // the setting in the text is taken, as far as it goes
};

const Case cases[] = {
    { "intact", stateText, true },
    { "a byte that is never UTF-8 after the element", stateText + "\xff", false },
    { "a lone continuation byte in a value", "<QUORVANEXML1.0.5 MIX=\"0.9\x80\"/>", false },
    { "a sequence cut short at the end", stateText + "\xe2\x82", false },
    // JUCE's own parser loops for ever on text after a processing instruction within an element.
    { "text after a processing instruction within the element",
      "<QUORVANEXML1.0.5 MIX=\"0.9\"><?note?>text</QUORVANEXML1.0.5>", true },
};
} // namespace

TEST (MalformedSetting, HostStatesAreIgnoredUnlessTheirTextIsValidAndAlwaysReturn)
{
    ScratchBaseFolders folders;
    for (const auto& [what, text, taken] : cases)
    {
        SCOPED_TRACE (what);
        auto processor = makeProcessor();
        processor->paramMix->setValueNotifyingHost (mixBefore);

        const auto data = hostData (text);
        expectReturns ([&] { processor->setStateInformation (data.getData(), (int) data.getSize()); }, what);
        EXPECT_FLOAT_EQ (processor->paramMix->getValue(), taken ? mixInText : mixBefore);
    }
}

TEST (MalformedSetting, PresetFilesAreIgnoredUnlessTheirTextIsValidAndAlwaysReturn)
{
    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Preset.pst");

    for (const auto& [what, text, taken] : cases)
    {
        SCOPED_TRACE (what);
        auto processor = makeProcessor();
        processor->paramMix->setValueNotifyingHost (mixBefore);

        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        expectReturns ([&] { processor->loadPresetFile (file); }, what);
        EXPECT_FLOAT_EQ (processor->paramMix->getValue(), taken ? mixInText : mixBefore);
        EXPECT_EQ (processor->getCurrentPresetPath(), taken ? file.getFullPathName() : juce::String());
    }
}

TEST (MalformedSetting, PresetFileInUtf16WithItsByteOrderMarkIsRead)
{
    ScratchBaseFolders folders;
    const auto file = folders.root.getChildFile ("Preset.pst");
    juce::MemoryOutputStream out;
    out.writeByte ((char) 0xff);
    out.writeByte ((char) 0xfe);
    for (char c : stateText)
        out.writeShort (c); // little-endian UTF-16 of ASCII text
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    auto processor = makeProcessor();
    processor->paramMix->setValueNotifyingHost (mixBefore);
    processor->loadPresetFile (file);
    EXPECT_FLOAT_EQ (processor->paramMix->getValue(), mixInText);
}

TEST (MalformedSetting, NumbersWithExponentsOfAnyLengthAreReadAsTheirValue)
{
    // JUCE's own reader overflows an int on exponents of ten digits and more.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double value;
    };

    for (auto [text, value] : { Case { "0.25", 0.25 }, Case { "  -1.5e2 and more", -150.0 }, Case { "no number", 0.0 },
                                Case { "2.5e0000000000000000001", 25.0 }, Case { "1e99999999999", infinity },
                                Case { "-7E+12345678901234", -infinity }, Case { "1e-99999999999", 0.0 } })
        EXPECT_EQ (juce::readDouble (text), value) << text;

    // In a host state: an infinite value keeps the parameter as it was, a vanishing one is 0.
    ScratchBaseFolders folders;
    auto processor = makeProcessor();
    processor->paramMix->setValueNotifyingHost (mixBefore);
    auto data = hostData ("<QUORVANEXML1.0.5 MIX=\"1e99999999999\"/>");
    processor->setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_FLOAT_EQ (processor->paramMix->getValue(), mixBefore);

    data = hostData ("<QUORVANEXML1.0.5 MIX=\"1e-99999999999\"/>");
    processor->setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_FLOAT_EQ (processor->paramMix->getValue(), 0.0f);
}

// lilv's own command-line tools see the built LV2 bundle as a host on this platform would.

#include "processor/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
const juce::File bundle (QUORVANE_LV2_PATH);

juce::String run (const juce::StringArray& command)
{
    // The search path joins two folders with a colon: first the folder holding the bundle, then
    // QUORVANE_LV2_SPEC_PATH.
    const auto path = bundle.getParentDirectory().getFullPathName() + ":" + QUORVANE_LV2_SPEC_PATH;
    // The variable is set in this test process's environment, so each tool started below inherits
    // it; the final 1 replaces any earlier value.
    setenv ("LV2_PATH", path.toRawUTF8(), 1);
    juce::ChildProcess process;
    // A tool that cannot start yields an empty string, so every lookup below gets nothing and the
    // checks fail instead of crashing.
    if (! process.start (command))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

/** The value after "Key:" on a line of lv2info's output. */
juce::String field (const juce::String& info, const juce::String& key)
{
    // The first match wins, and the key must be followed directly by a colon, so "Author" never
    // matches an "Author Email:" line.
    for (const auto& line : juce::StringArray::fromLines (info))
        if (line.trim().startsWith (key + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}
} // namespace

TEST (Lv2Tools, ListTheBundleWithItsIdentityAndAudioPorts)
{
    EXPECT_TRUE (juce::StringArray::fromLines (run ({ "lv2ls" })).contains (QUORVANE_LV2_URI));

    const auto info = run ({ "lv2info", QUORVANE_LV2_URI });
    EXPECT_EQ (field (info, "Name"), "Quorvane");
    EXPECT_EQ (field (info, "Author"), "Orlesk");
    EXPECT_EQ (field (info, "Author Email"), "mailto:support@orlesk.com");
    EXPECT_EQ (field (info, "Author Homepage"), "https://orlesk.com");
    EXPECT_EQ (field (info, "Class"), "Delay Plugin"); // where hosts list delays

    int audioPorts = 0;
    for (const auto& line : juce::StringArray::fromLines (info))
        audioPorts += line.contains ("lv2core#AudioPort") ? 1 : 0;
    EXPECT_EQ (audioPorts, 4) << "two audio inputs and two outputs";

    EXPECT_TRUE (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" QUORVANE_LV2_URI ">"));
}

TEST (Lv2Tools, BundleDeclaresTheFortyParametersInHostOrder)
{
    const auto ttl = bundle.getChildFile ("dsp.ttl").loadFileAsString();

    // The writable parameters, in the order the plug-in declares them.
    juce::StringArray declared;
    const auto writable = ttl.fromFirstOccurrenceOf ("patch:writable", false, false);
    for (auto line : juce::StringArray::fromLines (writable))
    {
        line = line.trim();
        if (line.isEmpty())
            continue;
        // The first non-empty line that does not start with "plug:" ends the writable list.
        if (! line.startsWith ("plug:"))
            break;
        // Takes the text after the prefix, up to the first space; for example, "plug:x ;" gives
        // "x".
        declared.add (line.fromFirstOccurrenceOf ("plug:", false, false).upToFirstOccurrenceOf (" ", false, false));
    }

    juce::StringArray expected;
    for (const auto& info : parameterTable)
        expected.add (info.id);

    // StringArray equality compares element by element, so the declared order must match the
    // table's order.
    EXPECT_EQ (declared, expected);

    int descriptions = 0;
    for (const auto& line : juce::StringArray::fromLines (ttl))
        descriptions += line.contains ("a lv2:Parameter") ? 1 : 0;
    EXPECT_EQ (descriptions, numParameters);
}

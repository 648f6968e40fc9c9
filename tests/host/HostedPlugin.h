#pragma once

// The built plug-in loaded through JUCE's own hosting code, as a host on this platform loads it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

enum class Format
{
    vst3,
    lv2
};

inline std::string formatName (Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

inline std::string formatTestName (const ::testing::TestParamInfo<Format>& info)
{
    return formatName (info.param);
}

/** The formats that hosts on this platform load. */
inline auto hostedFormats()
{
#if JUCE_PLUGINHOST_LV2
    return ::testing::Values (Format::vst3, Format::lv2);
#else
    return ::testing::Values (Format::vst3);
#endif
}

/** Where the plug-in looks for its data folder first: under the user's application-data folder
    (~/.config on Linux, the roaming application data on Windows). */
inline juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Orlesk/Quorvane");
}

/** A new instance of the built VST3 or LV2; null (with a test failure) when it cannot be made. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (Format format, double sampleRate = 44100.0,
                                                              int blockSize = 512)
{
    juce::AudioPluginFormatManager manager;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    juce::String identifier;

    if (format == Format::vst3)
    {
        manager.addFormat (new juce::VST3PluginFormat());
        identifier = QUORVANE_VST3_PATH;
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        auto* lv2 = new juce::LV2PluginFormat();
        manager.addFormat (lv2);
        lv2->searchPathsForPlugins (
            juce::FileSearchPath (juce::File (QUORVANE_LV2_PATH).getParentDirectory().getFullPathName()), false, false);
        identifier = QUORVANE_LV2_URI;
    }
#endif

    manager.getFormat (0)->findAllTypesForFile (descriptions, identifier);

    if (descriptions.isEmpty())
    {
        ADD_FAILURE() << "no " << formatName (format) << " plug-in found";
        return {};
    }

    juce::String error;
    auto instance = manager.createPluginInstance (*descriptions[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** A parameter by its display name, as a host lists it; null when there is none. */
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}

// Loads the built plug-in through JUCE's own hosting code, as a host on this platform would.

#include "fixtures/EchoMeasurement.h"
#include "fixtures/JuceTestEnvironment.h"
#include "host/HostedPlugin.h"
#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
void prepare (juce::AudioPluginInstance& plugin, double rate = sampleRate)
{
    plugin.setPlayConfigDetails (2, 2, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
}

void processSilence (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
} // namespace

class RealHost : public ::testing::TestWithParam<Format>
{
};

TEST_P (RealHost, LoadsThePluginWithItsIdentity)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Quorvane");
    EXPECT_EQ (description.manufacturerName, "Orlesk");
    EXPECT_FALSE (description.isInstrument);

    if (GetParam() == Format::vst3) // JUCE's LV2 host reads neither version nor category
    {
        EXPECT_EQ (description.version, "1.0.6");
        EXPECT_TRUE (description.category.contains ("Delay")) << description.category;
    }
}

TEST_P (RealHost, ShowsTheFortyParametersInOrderWithTheirTexts)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    // Each format adds the host's bypass (VST3's bypass, LV2's "enabled" port) and nothing else:
    // no MIDI-controller parameters.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), numParameters + 1);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    for (const auto& info : parameterTable)
        EXPECT_NE (bypass->getName (1024), info.name);

    // VST3 automates by index and identifies a parameter by it; LV2 by the identifier in its URI,
    // and JUCE's LV2 host lists parameters in URI order, so there each is looked up by its identifier.
    std::vector<juce::AudioProcessorParameter*> inHostOrder;

    for (int i = 0; i < numParameters; ++i)
    {
        if (GetParam() == Format::vst3)
        {
            inHostOrder.push_back (parameters[i]);
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
            ASSERT_NE (hosted, nullptr);
            EXPECT_EQ (hosted->getParameterID(), juce::String (i));
            continue;
        }

        auto found =
            std::find_if (parameters.begin(), parameters.end(),
                          [i] (auto* p)
                          {
                              auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
                              return hosted != nullptr
                                  && hosted->getParameterID().endsWith (juce::String (":") + parameterTable[i].id);
                          });
        ASSERT_NE (found, parameters.end()) << parameterTable[i].id;
        inHostOrder.push_back (*found);
    }

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (inHostOrder[(size_t) i]->getName (1024), parameterTable[i].name) << parameterTable[i].id;

    struct TextCase
    {
        int index;
        float normalised;
        const char* text;
        bool discrete;
    };

    // LV2 carries the texts of stepped parameters only; hosts print continuous values themselves.
    for (auto [index, normalised, text, discrete] :
         { TextCase { 1, 0.5f, "0.00", false }, TextCase { 3, 1.0f, "Dual/Stereo", true },
           TextCase { 4, 0.0f, "0.100", false }, TextCase { 6, 0.0f, "1/128 T", true },
           TextCase { 9, 0.5f, "160", false }, TextCase { 14, 1.0f, "ON", true },
           TextCase { 13, 0.0f, "Old Digital", true } })
    {
        if (discrete || GetParam() == Format::vst3)
        {
            EXPECT_EQ (inHostOrder[(size_t) index]->getText (normalised, 1024), text) << parameterTable[index].id;
        }
    }

    // Choices and switches are stepped for the host.
    EXPECT_EQ (inHostOrder[3]->getNumSteps(), 3);
    EXPECT_EQ (inHostOrder[14]->getNumSteps(), 2);
    EXPECT_EQ (inHostOrder[6]->getNumSteps(), 36);
}

TEST_P (RealHost, ProcessesAudioInMonoAndStereo)
{
    // An LV2 plug-in's ports are fixed in its bundle (stereo); VST3 hosts may also choose mono.
    for (int channels : { 1, 2 })
    {
        if (channels == 1 && GetParam() == Format::lv2)
            continue;

        SCOPED_TRACE (channels);
        auto plugin = loadPlugin (GetParam());
        ASSERT_NE (plugin, nullptr);

        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        bool finite = true;

        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i) + (float) ch));

            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
                    peak = juce::jmax (peak, std::abs (buffer.getSample (ch, i)));
                }
        }

        EXPECT_TRUE (finite);
        EXPECT_GT (peak, 0.1f);
        plugin->releaseResources();
    }
}

TEST_P (RealHost, ResetToDefaultsKeepsAHalfScaleInputBelowFullScale)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    // What a host's "reset plug-in" does.
    for (auto* p : plugin->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < (int) sampleRate / blockSize; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i)));

        plugin->processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
    }

    EXPECT_GT (peak, 0.1f);
    EXPECT_LT (peak, 1.0f);
}

TEST_P (RealHost, AResetOrTheOneProgramGivesAFreshInstancesSetting)
{
    auto fresh = loadPlugin (GetParam());
    ASSERT_NE (fresh, nullptr);
    prepare (*fresh);
    processSilence (*fresh);

    // The program is offered where the host lists programs: as a preset by LV2 hosts.
    for (const bool program : { false, true })
    {
        SCOPED_TRACE (program ? "program" : "reset");
        auto plugin = loadPlugin (GetParam());
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin);

        if (program && plugin->getNumPrograms() == 0)
        {
            EXPECT_EQ (GetParam(), Format::vst3) << "an LV2 host lists the program as a preset";
            continue;
        }

        for (auto [name, normalised] : { std::pair { "Mix", 0.25f },
                                         { "Filter Type", 0.7f },
                                         { "Filter Prm 3", 0.1f },
                                         { "Filter Prm 4", 0.9f },
                                         { "Saturation Type", 0.9f },
                                         { "Sat Prm 1", 0.6f } })
        {
            auto* p = findParameter (*plugin, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (normalised);
        }

        processSilence (*plugin);

        if (program)
        {
            EXPECT_EQ (plugin->getProgramName (0), "default preset");
            plugin->setCurrentProgram (0);
        }
        else
        {
            for (auto* p : plugin->getParameters())
                p->setValueNotifyingHost (p->getDefaultValue());
        }

        processSilence (*plugin);

        // By name: JUCE's LV2 host lists the parameters in an order of its own.
        for (const auto& info : parameterTable)
            EXPECT_NEAR (findParameter (*plugin, info.name)->getValue(), findParameter (*fresh, info.name)->getValue(),
                         1.0e-6f)
                << info.name;
    }
}

TEST_P (RealHost, RoundTripsItsStateThroughTheHost)
{
    auto source = loadPlugin (GetParam());
    ASSERT_NE (source, nullptr);
    prepare (*source);

    struct Setting
    {
        const char* name;
        float normalised;
    };

    const Setting settings[] = { { "Mix", 0.25f },
                                 { "Delay Mode", 0.5f },
                                 { "Feedback", 0.75f },
                                 { "Freeze / Looper", 1.0f },
                                 { "Delay Left", 0.3f } };

    for (auto [name, normalised] : settings)
    {
        auto* p = findParameter (*source, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (normalised);
    }

    // LV2 delivers parameter changes to the plug-in with the next block, and reports back the same way.
    processSilence (*source);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto target = loadPlugin (GetParam());
    ASSERT_NE (target, nullptr);
    prepare (*target);
    target->setStateInformation (state.getData(), (int) state.getSize());
    processSilence (*target);

    for (auto [name, normalised] : settings)
    {
        auto* p = findParameter (*target, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_EQ (p->getCurrentValueAsText(), findParameter (*source, name)->getCurrentValueAsText()) << name;
        EXPECT_NEAR (p->getValue(), findParameter (*source, name)->getValue(), 1e-6f) << name;
    }
}

TEST_P (RealHost, EchoesAnImpulseAtTheSetDelayWithTheSetFeedback)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto plugin = loadPlugin (GetParam(), rate);
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, rate); // before the settings: JUCE's LV2 host makes a new instance here

        struct Setting
        {
            const char* name;
            float normalised;
        };

        // 100 ms on the logarithmic 0.1 ... 6000 ms scale; 55 % feedback; only the echoes; no filter or
        // saturation, so nothing shapes or shifts them.
        const float hundredMs = (float) (3.0 / (std::log10 (6000.0) + 1.0));
        const Setting settings[] = { { "Input", 0.0f },       { "Output", 0.5f },          { "Mix", 1.0f },
                                     { "Delay Mode", 0.0f },  { "Delay Sync Type", 0.0f }, { "Delay Left", hundredMs },
                                     { "Feedback", 0.5f },    { "Filter Type", 0.0f },     { "Saturation Type", 0.0f },
                                     { "Mod. Amount", 0.0f }, { "Reverb", 0.0f },          { "Attack", 0.0f } };

        for (auto [name, normalised] : settings)
        {
            auto* p = findParameter (*plugin, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (normalised);
        }

        // The changes arrive with the next block; then the 50 ms ramps and the modulation line settle.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < (int) (0.3 * rate) / blockSize; ++block)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
        }

        // 100 ms less the line's one-sample step; the modulation line's rest delay is taken off the main line.
        const double period = std::round (0.1 * rate) - 1.0;
        const int length = 3 * (int) period + blockSize;
        std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) length, 0.0f));

        for (int start = 0; start < length; start += blockSize)
        {
            buffer.clear();
            if (start == 0)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, 0, 1.0f);

            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize && start + i < length; ++i)
                    out[(size_t) ch][(size_t) (start + i)] = buffer.getSample (ch, i);
        }

        const std::vector<double> echoes { period, 2 * period, 3 * period };

        for (size_t ch = 0; ch < 2; ++ch)
        {
            for (int k = 1; k <= 3; ++k)
            {
                SCOPED_TRACE ("channel " + std::to_string (ch) + ", echo " + std::to_string (k));
                const auto echo = echoAround (out[ch], echoes[(size_t) k - 1]);
                EXPECT_NEAR (echo.amplitude, std::pow (-0.55, k - 1), 1e-3); // each pass subtracts 55 %
                EXPECT_NEAR (echo.position, echoes[(size_t) k - 1], 0.15);   // within the interpolation's spread
            }

            EXPECT_LT (largestElsewhere (out[ch], echoes), 1e-4f) << "nothing but the three echoes, channel " << ch;
        }

        plugin->releaseResources();
    }
}

TEST_P (RealHost, PassesAudioUntouchedWithoutItsDataFolder)
{
    // Moved aside while the instance is made (JUCE's LV2 host makes it again when preparing): it
    // looks for its data only then.
    const auto data = applicationDataFolder();
    const auto aside = data.getSiblingFile ("Quorvane-aside");
    ASSERT_TRUE (data.moveFileTo (aside));
    auto plugin = loadPlugin (GetParam());
    if (plugin != nullptr)
        prepare (*plugin);
    ASSERT_TRUE (aside.moveFileTo (data));
    ASSERT_NE (plugin, nullptr);

    auto* mix = findParameter (*plugin, "Mix");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (1.0f); // the echoes alone, were there any

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int differing = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (block * blockSize + i) + (float) ch));

        const juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                differing += buffer.getSample (ch, i) == input.getSample (ch, i) ? 0 : 1;
    }

    EXPECT_EQ (differing, 0);
}

TEST_P (RealHost, EachStagesAlgorithmIsChosenAndSetThroughTheHost)
{
    struct Setting
    {
        const char* name;
        float normalised;
    };

    // The echoes of a 1 kHz sine alone, after the settings have reached the plug-in and settled.
    auto render = [] (Format format, std::vector<Setting> settings)
    {
        auto plugin = loadPlugin (format);
        EXPECT_NE (plugin, nullptr);
        std::vector<float> out;
        if (plugin == nullptr)
            return out;

        prepare (*plugin);
        settings.push_back ({ "Mix", 1.0f });

        for (auto [name, normalised] : settings)
        {
            auto* p = findParameter (*plugin, name);
            EXPECT_NE (p, nullptr) << name;
            if (p != nullptr)
                p->setValueNotifyingHost (normalised);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const int blocks = (int) (0.6 * sampleRate) / blockSize;

        for (int block = 0; block < blocks; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i,
                                      0.25f
                                          * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0
                                                              * (block * blockSize + i) / sampleRate));

            plugin->processBlock (buffer, midi);

            if (block >= blocks / 2)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return out;
    };

    // One algorithm of each stage, chosen by its choice and set by a generic parameter: the high
    // cut of the two cut filters down to 20 Hz silences a 1 kHz echo; the tube's drive reshapes it.
    const auto plain = render (GetParam(), { { "Filter Type", 0.1f }, { "Saturation Type", 0.1f } });

    const auto filtered = render (GetParam(), { { "Filter Type", 0.3f }, { "Filter Prm 2", 0.0f } });
    EXPECT_LT (levelDb (filtered), levelDb (plain) - 30.0) << "filter stage";

    const auto effected = render (
        GetParam(),
        { { "Filter Type", 0.1f }, { "Saturation Type", 0.1f }, { "Effect Type", 0.3f }, { "Effect Prm 2", 0.0f } });
    EXPECT_LT (levelDb (effected), levelDb (plain) - 30.0) << "effect stage";

    const auto tube = render (GetParam(), { { "Filter Type", 0.1f }, { "Saturation Type", 0.9f } });
    const auto driven =
        render (GetParam(), { { "Filter Type", 0.1f }, { "Saturation Type", 0.9f }, { "Sat Prm 1", 1.0f } });
    ASSERT_EQ (tube.size(), driven.size());
    std::vector<float> difference (tube.size());
    for (size_t i = 0; i < tube.size(); ++i)
        difference[i] = driven[i] - tube[i];
    EXPECT_GT (levelDb (difference), levelDb (tube) - 20.0) << "saturation stage";
}

TEST (RealHostVST3, TheHostReadsTheValuesAnAlgorithmItChoseLoadsIntoTheGenericParameters)
{
    // Choosing an algorithm loads its own values into its stage's generic parameters. The host must
    // then read what the plug-in holds: what a host reads from a second instance given the first
    // one's state. (JUCE's LV2 wrapper takes what the plug-in tells it on the audio thread only
    // through a lock, or from another thread through a flag it does not guard; neither is used.)
    constexpr double rate = 48000.0;
    struct Stage
    {
        int choice, firstGeneric, count;
    };
    namespace P = ParameterIndex;
    const Stage stages[] = { { P::filtAlgo, P::filtPrm1, numFilterParameters },
                             { P::fxAlgo, P::fxPrm1, numEffectParameters },
                             { P::nlAlgo, P::nlPrm1, numSaturationParameters } };

    auto plugin = loadPlugin (Format::vst3, rate);
    auto reference = loadPlugin (Format::vst3, rate);
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (reference, nullptr);
    prepare (*plugin, rate);
    prepare (*reference, rate);

    const auto genericValues = [&stages] (juce::AudioPluginInstance& p)
    {
        std::map<std::string, float> values;
        for (const auto& stage : stages)
            for (int i = 0; i < stage.count; ++i)
            {
                const char* name = parameterTable[stage.firstGeneric + i].name;
                values[name] = findParameter (p, name)->getValue();
            }
        return values;
    };
    const auto differences = [] (const auto& shown, const auto& own)
    {
        std::string text;
        for (const auto& [name, value] : own)
            if (shown.at (name) != value)
                text += name + ": the host reads " + std::to_string (shown.at (name)) + ", the plug-in holds "
                    + std::to_string (value) + "\n";
        return text;
    };

    // JUCE's VST3 host hands a choice to the plug-in through the edit controller while the transport
    // stands, and with the next block while it plays; here it also processes on its own thread, where
    // the plug-in tells it as the next block starts.
    struct PlayingTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setTimeInSamples (0); // JUCE's VST3 host requires one
            return info;
        }
    } playing;

    for (const bool transportRuns : { false, true })
    {
        SCOPED_TRACE (transportRuns ? "playing" : "stopped");
        plugin->setPlayHead (transportRuns ? &playing : nullptr);

        for (const auto& stage : stages)
        {
            auto* choice = findParameter (*plugin, parameterTable[stage.choice].name);
            ASSERT_NE (choice, nullptr);
            const int algorithms = (int) parameterTable[stage.choice].maximum + 1;

            for (int algorithm = 0; algorithm < algorithms; ++algorithm)
            {
                choice->setValueNotifyingHost (((float) algorithm + 0.5f) / (float) algorithms);
                processSilence (*plugin);
                SCOPED_TRACE (choice->getCurrentValueAsText());

                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                reference->setStateInformation (state.getData(), (int) state.getSize());
                processSilence (*reference);
                const auto own = genericValues (*reference);

                auto shown = genericValues (*plugin);
                for (const auto deadline = juce::Time::getMillisecondCounter() + 3000;
                     shown != own && juce::Time::getMillisecondCounter() < deadline; shown = genericValues (*plugin))
                    processSilence (*plugin);

                EXPECT_EQ (differences (shown, own), "");
            }
        }
    }

    plugin->setPlayHead (nullptr);
}

TEST_P (RealHost, AnOfflineRenderStartedAtOnceEqualsOneGivenTimeToPrepare)
{
    // A host bouncing offline sets its process mode, prepares and renders at once, far faster than
    // real time; at the highest rate the reverb takes longest to prepare. The same render from an
    // instance left to prepare first must come out the same.
    constexpr double rate = 192000.0;
    const auto render = [] (Format format, bool timeToPrepare)
    {
        std::vector<float> out;
        auto plugin = loadPlugin (format, rate);
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return out;

        plugin->setNonRealtime (true);
        prepare (*plugin, rate);

        for (auto [name, normalised] : { std::pair { "Mix", 0.0f }, std::pair { "Reverb", 0.5f } })
        {
            auto* p = findParameter (*plugin, name);
            EXPECT_NE (p, nullptr) << name;
            if (p != nullptr)
                p->setValueNotifyingHost (normalised);
        }

        if (timeToPrepare) // the reverb is prepared by a worker of its own
            juce::Thread::sleep (500);

        // A 1 kHz burst of 20 ms, then its reverb.
        const auto input = [] (int n)
        {
            return n < (int) (0.02 * rate)
                ? 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / rate)
                : 0.0f;
        };
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < (int) (0.25 * rate); start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, input (start + i));

            plugin->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return out;
    };

    const auto prepared = render (GetParam(), true);
    const auto atOnce = render (GetParam(), false);
    ASSERT_EQ (atOnce.size(), prepared.size());

    float difference = 0.0f;
    for (size_t i = 0; i < prepared.size(); ++i)
        difference = std::max (difference, std::abs (atOnce[i] - prepared[i]));

    EXPECT_GT (levelDb (prepared, (size_t) (0.05 * rate)), -60.0) << "no reverb after the burst";
    EXPECT_EQ (difference, 0.0f);
}

#if JUCE_LINUX
// Hosts often make the editor only to ask whether there is one, or long before they show it. On an
// X server without a window manager, a window the plug-in put on the screen then could end the
// host (an X error with no handler to catch it), so making the editor must put none there. Run on
// a bare X server by host/bare_x_check.sh; without a display there is nothing to see.
TEST_P (RealHost, MakingTheEditorPutsNoWindowOnTheScreen)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";
    if (GetParam() == Format::lv2)
        GTEST_SKIP() << "JUCE's LV2 host makes the editor inside a window of its own at once: it shows it";

    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    for (int opening = 0; opening < 2; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 770);
        EXPECT_EQ (editor->getHeight(), 470);

        // Long enough for the X server's answers to come back: an error would end the process here.
        processSilence (*plugin);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        plugin->editorBeingDeleted (editor.get());
    }
}
#endif

INSTANTIATE_TEST_SUITE_P (Formats, RealHost, hostedFormats(), formatTestName);

int main (int argc, char** argv)
{
#if ! JUCE_WINDOWS
    // A scratch home: the LV2 host and the plug-in's data folder both look there, never at the user's own.
    const auto home = juce::File::createTempFile ("quorvane-host");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
#endif

    // The factory data folder where the plug-in looks for it first. On Windows that is the user's
    // own folder (wine's scratch prefix under tools/windows.sh): a data folder already there is kept.
    const auto data = applicationDataFolder();
    if (data.exists())
    {
        std::fprintf (stderr, "%s exists already: not replaced\n", data.getFullPathName().toRawUTF8());
        return 1;
    }
    juce::File (QUORVANE_SOURCE_DIR "/data").copyDirectoryTo (data);

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestEnvironment());
    const int result = RUN_ALL_TESTS();
    data.deleteRecursively();
#if ! JUCE_WINDOWS
    home.deleteRecursively();
#endif
    return result;
}

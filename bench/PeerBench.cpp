// Our processor beside a real peer delay plug-in, both on the same stereo signal at 48 kHz in the
// same run: the peer is an LV2 of another maker, hosted through JUCE's LV2 hosting as a host loads
// it, set as a plain stereo delay (300 ms both sides, feedback 50 %, wet 50 %, dry at unity); ours at
// the same times and levels, plain, in its default setting and with its full chain.
//
// Bursts of the two alternate, timing this thread's CPU only, at blocks of 64 and of 512. Counters:
// ours_%_of_core and peer_%_of_core (CPU time per second of audio, in percent of one core) and
// ratio = ours / peer. Without the peer installed (Debian's calf-plugins) each run is skipped with
// that message.
#include "ProcessorRig.h"
#include "SideBySide.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* peerUri = "http://calf.sourceforge.net/plugins/VintageDelay";
constexpr const char* peerPackage = "calf-plugins";
constexpr int burstSamples = 4 * defaultBlockSize; // as long a burst of each at every block size
constexpr float peerWet = 0.5f;

/** One of the peer's controls, by its port symbol, and the value it gets, as a host's text entry. */
struct PeerControl
{
    std::string symbol;
    juce::String text;
};

/** A plain stereo delay: the peer's time is time_l (time_r) beats over subdiv at its own tempo
    (Timing "BPM", not the host's), so one beat at the tempo whose beat lasts the compared time, on
    both sides. Feedback as ours, wet at half, dry at unity, no tape medium, no ping-pong. */
std::vector<PeerControl> peerControls()
{
    return { { "timing", "BPM" },
             { "bpm", juce::String (60000.0 / comparedDelayMs) },
             { "subdiv", "1" },
             { "time_l", "1" },
             { "time_r", "1" },
             { "feedback", juce::String (0.01f * comparedFeedbackPercent) },
             { "amount", juce::String (peerWet) },
             { "dry", "1" },
             { "width", "1" },
             { "mix_mode", "Stereo" },
             { "medium", "Plain" },
             { "fragmentation", "Repeating" } };
}

/** A control of the hosted peer by its port symbol (JUCE's LV2 host names its parameters "sym:" + symbol). */
juce::AudioProcessorParameter* findBySymbol (juce::AudioPluginInstance& plugin, const juce::String& symbol)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (p))
            if (hosted->getParameterID() == "sym:" + symbol)
                return p;

    return nullptr;
}

/** The peer at 48 kHz in blocks of the given size, set as above and past its start; error tells why
    not when it cannot be loaded or does not delay. */
struct PeerRig
{
    explicit PeerRig (int blockSizeToUse)
        : blockSize (blockSizeToUse)
    {
        error = load();

        if (error.empty())
            error = checkEcho();

        for (int block = 0; error.empty() && block < warmUpSamples / blockSize; ++block)
            run();
    }

    std::string load()
    {
        juce::AudioPluginFormatManager manager;
        auto* lv2 = new juce::LV2PluginFormat();
        manager.addFormat (lv2);

        juce::OwnedArray<juce::PluginDescription> descriptions;
        lv2->findAllTypesForFile (descriptions, peerUri);

        if (descriptions.isEmpty())
            return std::string ("the peer ") + peerUri + " is not installed (Debian package " + peerPackage + ")";

        juce::String message;
        plugin = manager.createPluginInstance (*descriptions[0], rigSampleRate, blockSize, message);

        if (plugin == nullptr)
            return "the peer could not be made: " + message.toStdString();

        // Set after preparing: JUCE's LV2 host makes a new instance there from the ports' state.
        plugin->setPlayConfigDetails (2, 2, rigSampleRate, blockSize);
        plugin->prepareToPlay (rigSampleRate, blockSize);

        for (const auto& control : peerControls())
        {
            auto* parameter = findBySymbol (*plugin, control.symbol);

            if (parameter == nullptr)
                return std::string ("the peer has no control ") + control.symbol;

            parameter->setValueNotifyingHost (parameter->getValueForText (control.text));
        }

        return {};
    }

    /** An impulse must come back on both sides near the delay time, at about the wet level: a
        bypassed or silent peer would make the comparison meaningless. The impulse follows 50 ms of
        silence, past the peer's own gain ramps. */
    std::string checkEcho()
    {
        const int delaySamples = juce::roundToInt (comparedDelayMs * 0.001 * rigSampleRate);
        const int tolerance = juce::roundToInt (0.001 * rigSampleRate);
        const int silentBlocks = juce::roundToInt (0.05 * rigSampleRate) / blockSize + 1;
        const int recordedBlocks = (delaySamples + 2 * tolerance) / blockSize + 1;
        std::vector<std::vector<float>> outputs (2);

        for (int block = 0; block < silentBlocks + recordedBlocks; ++block)
        {
            buffer.clear();

            if (block == silentBlocks)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, 0, 1.0f);

            plugin->processBlock (buffer, midi);

            for (int ch = 0; block >= silentBlocks && ch < 2; ++ch)
                outputs[(size_t) ch].insert (outputs[(size_t) ch].end(), buffer.getReadPointer (ch),
                                             buffer.getReadPointer (ch) + blockSize);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& out = outputs[(size_t) ch];
            const auto peak = std::max_element (out.begin() + tolerance, out.end(),
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); });
            const int at = (int) std::distance (out.begin(), peak);

            if (std::abs (at - delaySamples) > tolerance || std::abs (*peak) < 0.5f * peerWet)
                return "the peer does not delay as set: on channel " + std::to_string (ch) + " its loudest echo is "
                    + std::to_string (*peak) + " at " + std::to_string (1000.0 * at / rigSampleRate) + " ms";
        }

        return {};
    }

    void run()
    {
        loadStereo (buffer, input);
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const int blockSize;
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // JUCE's LV2 host posts to the message thread
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::vector<float> input = testSignal (blockSize);
    std::string error;
};

void peerComparison (benchmark::State& state)
{
    const auto setting = (Setting) state.range (0);
    const int blockSize = (int) state.range (1);
    PeerRig peer (blockSize);

    if (! peer.error.empty())
    {
        state.SkipWithError (peer.error.c_str());
        return;
    }

    Rig ours (setting, blockSize, Delay::compared);

    if (! ours.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const auto seconds = timeSideBySide (state, ours, peer, std::max (1, burstSamples / blockSize));
    state.counters["ours_%_of_core"] = percentOfRealtime (seconds.ours, seconds.runs, blockSize);
    state.counters["peer_%_of_core"] = percentOfRealtime (seconds.theirs, seconds.runs, blockSize);
    state.counters["ratio"] = seconds.theirs > 0.0 ? seconds.ours / seconds.theirs : 0.0;
    state.SetLabel (settingName (setting) + delayName (Delay::compared) + ", block " + std::to_string (blockSize));
}
} // namespace

BENCHMARK (peerComparison)
    ->ArgsProduct ({ { plainModern, defaults, fullChain }, { 64, defaultBlockSize } })
    ->Unit (benchmark::kMicrosecond);

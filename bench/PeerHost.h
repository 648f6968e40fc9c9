#pragma once

// Peer plug-ins of other makers (LV2, Debian's calf-plugins) hosted through JUCE's LV2 hosting as a
// host loads them: found by URI, made at 48 kHz for a block size, prepared, then set by their port
// symbols. What the peer comparison and the instance costs share.

#include "ProcessorRig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

inline constexpr const char* peerPackage = "calf-plugins";

/** One of a peer's controls, by its port symbol, and the value it gets, as a host's text entry. */
struct PeerControl
{
    std::string symbol;
    juce::String text;
};

/** A peer plug-in: its short name (for the counters), its LV2 URI and how it is set. */
struct PeerPlugin
{
    std::string name;
    std::string uri;
    std::vector<PeerControl> controls;
};

/** A control of a hosted peer by its port symbol (JUCE's LV2 host names its parameters "sym:" + symbol). */
inline juce::AudioProcessorParameter* findBySymbol (juce::AudioPluginInstance& plugin, const juce::String& symbol)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (p))
            if (hosted->getParameterID() == "sym:" + symbol)
                return p;

    return nullptr;
}

/** JUCE's LV2 hosting: the installed bundles are looked through when a peer is described, so that
    making an instance afterwards costs only the instance. Outlives the instances it makes. */
class PeerHost
{
public:
    PeerHost() { manager.addFormat (lv2); }

    /** The peer's description, or nullptr with error telling why not. */
    std::unique_ptr<juce::PluginDescription> describe (const PeerPlugin& peer, std::string& error)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        lv2->findAllTypesForFile (descriptions, peer.uri);

        if (descriptions.isEmpty())
        {
            error = "the peer " + peer.uri + " is not installed (Debian package " + peerPackage + ")";
            return nullptr;
        }

        return std::make_unique<juce::PluginDescription> (*descriptions[0]);
    }

    /** An instance for 48 kHz in blocks of that size, not yet prepared; nullptr with error on failure. */
    std::unique_ptr<juce::AudioPluginInstance> make (const juce::PluginDescription& description, int blockSize,
                                                     std::string& error)
    {
        juce::String message;
        auto plugin = manager.createPluginInstance (description, rigSampleRate, blockSize, message);

        if (plugin == nullptr)
            error = "the peer could not be made: " + message.toStdString();

        return plugin;
    }

    /** Readies the instance for 48 kHz stereo in blocks of that size, as a host does: JUCE's LV2 host
        instantiates the plug-in again here and activates it. */
    static void prepare (juce::AudioPluginInstance& plugin, int blockSize)
    {
        plugin.setPlayConfigDetails (2, 2, rigSampleRate, blockSize);
        plugin.prepareToPlay (rigSampleRate, blockSize);
    }

    /** Sets the peer's controls; false with error when it lacks one. Call after prepareToPlay: JUCE's
        LV2 host makes a new instance there from the ports' state. */
    static bool applyControls (juce::AudioPluginInstance& plugin, const PeerPlugin& peer, std::string& error)
    {
        for (const auto& control : peer.controls)
        {
            auto* parameter = findBySymbol (plugin, control.symbol);

            if (parameter == nullptr)
            {
                error = peer.name + " has no control " + control.symbol;
                return false;
            }

            parameter->setValueNotifyingHost (parameter->getValueForText (control.text));
        }

        return true;
    }

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser; // JUCE's LV2 host posts to the message thread
    juce::AudioPluginFormatManager manager;
    juce::LV2PluginFormat* lv2 = new juce::LV2PluginFormat(); // owned by the manager
};

/** One peer at 48 kHz in blocks of the given size, set as given; error tells why not when it cannot
    be loaded or set. */
struct HostedPeer
{
    HostedPeer (PeerHost& host, const PeerPlugin& peerToHost, int blockSizeToUse)
        : peer (peerToHost),
          blockSize (blockSizeToUse)
    {
        if (auto description = host.describe (peer, error))
        {
            if ((plugin = host.make (*description, blockSize, error)) != nullptr)
            {
                PeerHost::prepare (*plugin, blockSize);
                PeerHost::applyControls (*plugin, peer, error);
            }
        }
    }

    bool valid() const { return error.empty(); }

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { plugin->processBlock (buffer, midi); }

    PeerPlugin peer;
    const int blockSize;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::string error;
};

// The peers of other makers compared with ours, from calf-plugins.
namespace Peers
{
inline constexpr float wet = 0.5f;

/** The delay as a plain stereo delay: the peer's time is time_l (time_r) beats over subdiv at its own
    tempo (Timing "BPM", not the host's), so one beat at the tempo whose beat lasts the compared
    time, on both sides. Feedback as ours, wet at half, dry at unity, no tape medium. */
inline PeerPlugin vintageDelay (const char* mixMode = "Stereo")
{
    return { "vintage_delay",
             "http://calf.sourceforge.net/plugins/VintageDelay",
             { { "timing", "BPM" },
               { "bpm", juce::String (60000.0 / comparedDelayMs) },
               { "subdiv", "1" },
               { "time_l", "1" },
               { "time_r", "1" },
               { "feedback", juce::String (0.01f * comparedFeedbackPercent) },
               { "amount", juce::String (wet) },
               { "dry", "1" },
               { "width", "1" },
               { "mix_mode", mixMode },
               { "medium", "Plain" },
               { "fragmentation", "Repeating" } } };
}

/** A fully wet reverb over the dry signal, as our reverb at 100 %. */
inline PeerPlugin reverb()
{
    return { "reverb", "http://calf.sourceforge.net/plugins/Reverb", { { "amount", "1" }, { "dry", "1" } } };
}

/** The phaser at its most stages, as ours has. */
inline PeerPlugin phaser()
{
    return { "phaser", "http://calf.sourceforge.net/plugins/Phaser", { { "stages", "12" } } };
}

/** The saturator at its defaults: a tube-like drive with its pre and post filters. */
inline PeerPlugin saturator()
{
    return { "saturator", "http://calf.sourceforge.net/plugins/Saturator", {} };
}
} // namespace Peers

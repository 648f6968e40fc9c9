// Our processor beside real peer plug-ins of another maker, all on the same stereo signal at 48 kHz
// in the same run, hosted through JUCE's LV2 hosting as a host loads them (bench/PeerHost.h).
//
// peerComparison: the peer delay set as a plain stereo delay (300 ms both sides, feedback 50 %, wet
// 50 %, dry at unity) beside ours at the same times and levels, plain, in its default setting and
// with its full chain.
// chainComparison: our full chain beside the peers doing the same jobs in series as one chain
// (delay in ping-pong, saturator, phaser, reverb fully wet), timed as the sum of the peers.
//
// Bursts of ours and of the peers alternate, timing this thread's CPU only, at blocks of 64 and of
// 512. Counters: ours_%_of_core, peer_%_of_core (the peers' sum) and each peer's own <name>_%_of_core
// (CPU time per second of audio, in percent of one core), and ratio = ours / peers' sum. Without the
// peers installed (Debian's calf-plugins) each run is skipped with that message.
#include "PeerHost.h"
#include "ProcessorRig.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int burstSamples = 4 * defaultBlockSize; // as long a burst of each at every block size

/** Peers in series at 48 kHz in blocks of the given size, set as given and past their start; error
    tells why not when one cannot be loaded or set.

    run() takes one block of the test signal; the peers process a burst of blocks at a time, each
    peer the whole burst in turn (the same blocks in the same order as block by block in series),
    so that each peer's own CPU time is read twice per burst rather than per block. The peers' sum
    is timed around the bursts as ours is, loading the signal included on both sides. */
struct PeerRig
{
    PeerRig (const std::vector<PeerPlugin>& plugins, int blockSizeToUse, int burstToUse)
        : blockSize (blockSizeToUse),
          burst (burstToUse)
    {
        for (const auto& plugin : plugins)
        {
            peers.push_back (std::make_unique<HostedPeer> (host, plugin, blockSize));

            if (! peers.back()->valid())
            {
                error = peers.back()->error;
                return;
            }
        }

        seconds.resize (peers.size());
        blocks.resize ((size_t) burst, juce::AudioBuffer<float> (2, blockSize));

        for (int block = 0; block < warmUpSamples / blockSize || loaded != 0; ++block)
            run();

        std::fill (seconds.begin(), seconds.end(), 0.0);
    }

    /** An impulse must come back on both sides near the delay time, at about the wet level: a
        bypassed or silent peer would make the comparison meaningless. The impulse follows 50 ms of
        silence, past the peers' own gain ramps. */
    std::string checkEcho()
    {
        const int delaySamples = juce::roundToInt (comparedDelayMs * 0.001 * rigSampleRate);
        const int tolerance = juce::roundToInt (0.001 * rigSampleRate);
        const int silentBlocks = juce::roundToInt (0.05 * rigSampleRate) / blockSize + 1;
        const int recordedBlocks = (delaySamples + 2 * tolerance) / blockSize + 1;
        std::vector<std::vector<float>> outputs (2);
        auto& buffer = blocks[0];

        for (int block = 0; block < silentBlocks + recordedBlocks; ++block)
        {
            buffer.clear();

            if (block == silentBlocks)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, 0, 1.0f);

            for (auto& peer : peers)
                peer->process (buffer, midi);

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

            if (std::abs (at - delaySamples) > tolerance || std::abs (*peak) < 0.5f * Peers::wet)
                return "the peer does not delay as set: on channel " + std::to_string (ch) + " its loudest echo is "
                    + std::to_string (*peak) + " at " + std::to_string (1000.0 * at / rigSampleRate) + " ms";
        }

        return {};
    }

    void run()
    {
        loadStereo (blocks[(size_t) loaded], input);

        if (++loaded < burst)
            return;

        loaded = 0;

        for (size_t i = 0; i < peers.size(); ++i)
        {
            const double start = threadCpuSeconds();

            for (auto& block : blocks)
                peers[i]->process (block, midi);

            seconds[i] += threadCpuSeconds() - start;
        }

        benchmark::DoNotOptimize (blocks.back().getReadPointer (0));
    }

    const int blockSize;
    const int burst;
    PeerHost host; // declared before the peers, so that it outlives them
    std::vector<std::unique_ptr<HostedPeer>> peers;
    std::vector<double> seconds; // each peer's CPU time since the warm-up
    std::vector<juce::AudioBuffer<float>> blocks;
    int loaded = 0;
    juce::MidiBuffer midi;
    std::vector<float> input = testSignal (blockSize);
    std::string error;
};

/** Ours in the setting beside the peers in series, reported as the file's header says. */
void compare (benchmark::State& state, Setting setting, const std::vector<PeerPlugin>& plugins, bool checkEcho)
{
    const int blockSize = (int) state.range (1);
    const int burst = std::max (1, burstSamples / blockSize);
    PeerRig peers (plugins, blockSize, burst);

    if (peers.error.empty() && checkEcho)
        peers.error = peers.checkEcho();

    if (! peers.error.empty())
    {
        state.SkipWithError (peers.error.c_str());
        return;
    }

    Rig ours (setting, blockSize, Delay::compared);

    if (! ours.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const auto seconds = timeSideBySide (state, ours, peers, burst);
    state.counters["ours_%_of_core"] = percentOfRealtime (seconds.ours, seconds.runs, blockSize);
    state.counters["peer_%_of_core"] = percentOfRealtime (seconds.theirs, seconds.runs, blockSize);

    for (size_t i = 0; plugins.size() > 1 && i < plugins.size(); ++i)
        state.counters[plugins[i].name + "_%_of_core"] = percentOfRealtime (peers.seconds[i], seconds.runs, blockSize);

    state.counters["ratio"] = seconds.theirs > 0.0 ? seconds.ours / seconds.theirs : 0.0;
    state.SetLabel (settingName (setting) + delayName (Delay::compared) + ", block " + std::to_string (blockSize));
}

void peerComparison (benchmark::State& state)
{
    compare (state, (Setting) state.range (0), { Peers::vintageDelay() }, true);
}

void chainComparison (benchmark::State& state)
{
    compare (state, fullChain,
             { Peers::vintageDelay ("Ping-Pong"), Peers::saturator(), Peers::phaser(), Peers::reverb() }, false);
}
} // namespace

BENCHMARK (peerComparison)
    ->ArgsProduct ({ { plainModern, defaults, fullChain }, { 64, defaultBlockSize } })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (chainComparison)->ArgsProduct ({ { fullChain }, { 64, defaultBlockSize } })->Unit (benchmark::kMicrosecond);

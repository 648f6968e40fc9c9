// What one instance costs before it plays, at 48 kHz in blocks of 512: ours beside the peer delay
// and the peer reverb (Debian's calf-plugins, hosted through JUCE's LV2 hosting, bench/PeerHost.h).
//
// Memory: the resident memory (RSS) instancesMeasured instances add once made and prepared, over
// their number (<name>_MB), and the heap they hold by malloc's count (<name>_heap_MB). One of each is
// made first, so that what is loaded once (libraries, tables) stays out. Large blocks are mapped
// afresh for the run, so that memory freed by one instance is not counted again for the next.
// Ready: wall time from creating ours to prepareToPlay done and its reverb ready (its worker has
// prepared the response); for a peer, its preparation (JUCE's LV2 host instantiates the plug-in
// again there and activates it: one instantiation and activation). Median over the instances
// (<name>_ready_ms). Ratios: ours over each peer. Figures only; the machine's load shows in the
// ready times, run it alone for them (--benchmark_filter=instanceCost).
#include "PeerHost.h"
#include "ProcessorRig.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int instancesMeasured = 8;
constexpr double megabyte = 1024.0 * 1024.0;

/** This process's resident memory in bytes. */
double residentBytes()
{
    long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

/** The bytes malloc has handed out and not yet taken back. */
double heapBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** Per-instance memory and the median time to ready. */
struct InstanceCost
{
    double residentMB = 0.0;
    double heapMB = 0.0;
    double readyMs = 0.0;
};

/** Makes instancesMeasured instances with make, kept until all are made; make returns the instance
    and the milliseconds it took to ready it. */
template <typename Instance>
InstanceCost measure (const std::function<Instance (double& readyMs)>& make)
{
    std::vector<Instance> kept;
    std::vector<double> readyMs;
    const double resident = residentBytes();
    const double heap = heapBytes();

    for (int i = 0; i < instancesMeasured; ++i)
    {
        double ms = 0.0;
        kept.push_back (make (ms));
        readyMs.push_back (ms);
    }

    InstanceCost cost;
    cost.residentMB = (residentBytes() - resident) / instancesMeasured / megabyte;
    cost.heapMB = (heapBytes() - heap) / instancesMeasured / megabyte;
    std::nth_element (readyMs.begin(), readyMs.begin() + instancesMeasured / 2, readyMs.end());
    cost.readyMs = readyMs[(size_t) instancesMeasured / 2];
    return cost;
}

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** Ours, made and prepared as a host does, ready once its reverb is. */
std::unique_ptr<BrevantAudioProcessor> makeOurs (double& readyMs)
{
    const auto start = std::chrono::steady_clock::now();
    auto p = makeProcessorWithData();
    p->setRateAndBufferSizeDetails (rigSampleRate, defaultBlockSize);
    p->prepareToPlay (rigSampleRate, defaultBlockSize);
    waitUntilReady (p->reverb);
    readyMs = millisecondsSince (start);
    return p;
}

void report (benchmark::State& state, const std::string& name, const InstanceCost& cost)
{
    state.counters[name + "_MB"] = cost.residentMB;
    state.counters[name + "_heap_MB"] = cost.heapMB;
    state.counters[name + "_ready_ms"] = cost.readyMs;
}

void instanceCost (benchmark::State& state)
{
    PeerHost host;
    const std::vector<PeerPlugin> peers { Peers::vintageDelay(), Peers::reverb() };
    std::vector<std::unique_ptr<juce::PluginDescription>> descriptions;
    std::string error;

    for (const auto& peer : peers)
    {
        descriptions.push_back (host.describe (peer, error));

        if (descriptions.back() == nullptr)
        {
            state.SkipWithError (error.c_str());
            return;
        }
    }

    // Freed large blocks go back to the system rather than serve the next instance unseen.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);

    for (auto _ : state)
    {
        double unused = 0.0;
        const auto firstOurs = makeOurs (unused);
        const auto ours = measure<std::unique_ptr<BrevantAudioProcessor>> (makeOurs);
        report (state, "ours", ours);

        for (size_t i = 0; i < peers.size(); ++i)
        {
            using Plugin = std::unique_ptr<juce::AudioPluginInstance>;
            const auto makePeer = [&] (double& readyMs)
            {
                auto plugin = host.make (*descriptions[i], defaultBlockSize, error);
                const auto start = std::chrono::steady_clock::now();

                if (plugin != nullptr)
                    PeerHost::prepare (*plugin, defaultBlockSize);

                readyMs = millisecondsSince (start);
                return plugin;
            };

            const auto firstPeer = makePeer (unused);

            if (firstPeer == nullptr)
            {
                state.SkipWithError (error.c_str());
                return;
            }

            const auto cost = measure<Plugin> (makePeer);
            report (state, peers[i].name, cost);
            state.counters["ours_MB/" + peers[i].name] =
                cost.residentMB > 0.0 ? ours.residentMB / cost.residentMB : 0.0;
            state.counters["ours_ready/" + peers[i].name] = cost.readyMs > 0.0 ? ours.readyMs / cost.readyMs : 0.0;
        }
    }
}
} // namespace

BENCHMARK (instanceCost)->Iterations (1)->Unit (benchmark::kMillisecond);

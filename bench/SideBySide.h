#pragma once

#include "ThreadClock.h"

#include <benchmark/benchmark.h>

#include <string>

/** Unit of the per-run times a side-by-side benchmark reports. */
struct SideBySideUnit
{
    const char* suffix; // "us" or "ns", ends the counter names
    double perSecond;   // 1e6 or 1e9
};

/** Runs ours and theirs alternately, burst runs each, timing this thread's CPU only: the machine may
    be shared, time spent preempted is nobody's cost, and alternating in short bursts lets both see
    the same load. Reports ours_<unit>, <theirName>_<unit> (time per run) and ratio = ours / theirs. */
template <typename Ours, typename Theirs>
void runSideBySide (benchmark::State& state, Ours& ours, Theirs& theirs, int burst, const std::string& theirName,
                    SideBySideUnit unit)
{
    double oursSeconds = 0.0, theirSeconds = 0.0;

    for (auto _ : state)
    {
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            ours.run();
        const double t1 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            theirs.run();
        const double t2 = threadCpuSeconds();

        oursSeconds += t1 - t0;
        theirSeconds += t2 - t1;
        benchmark::ClobberMemory();
    }

    const double runs = (double) state.iterations() * burst;
    state.counters[std::string ("ours_") + unit.suffix] = oursSeconds / runs * unit.perSecond;
    state.counters[theirName + "_" + unit.suffix] = theirSeconds / runs * unit.perSecond;
    state.counters["ratio"] = theirSeconds > 0.0 ? oursSeconds / theirSeconds : 0.0;
}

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

/** This thread's CPU seconds spent in each of the two, and the runs each made. */
struct SideBySideSeconds
{
    double ours = 0.0;
    double theirs = 0.0;
    double runs = 0.0;
};

/** Runs ours and theirs alternately, burst runs each, timing this thread's CPU only: the machine may
    be shared, time spent preempted is nobody's cost, and alternating in short bursts lets both see
    the same load. */
template <typename Ours, typename Theirs>
SideBySideSeconds timeSideBySide (benchmark::State& state, Ours& ours, Theirs& theirs, int burst)
{
    SideBySideSeconds seconds;

    for (auto _ : state)
    {
        const double t0 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            ours.run();
        const double t1 = threadCpuSeconds();
        for (int i = 0; i < burst; ++i)
            theirs.run();
        const double t2 = threadCpuSeconds();

        seconds.ours += t1 - t0;
        seconds.theirs += t2 - t1;
        benchmark::ClobberMemory();
    }

    seconds.runs = (double) state.iterations() * burst;
    return seconds;
}

/** timeSideBySide, reported as ours_<unit>, <theirName>_<unit> (time per run) and ratio = ours / theirs. */
template <typename Ours, typename Theirs>
void runSideBySide (benchmark::State& state, Ours& ours, Theirs& theirs, int burst, const std::string& theirName,
                    SideBySideUnit unit)
{
    const auto seconds = timeSideBySide (state, ours, theirs, burst);
    state.counters[std::string ("ours_") + unit.suffix] = seconds.ours / seconds.runs * unit.perSecond;
    state.counters[theirName + "_" + unit.suffix] = seconds.theirs / seconds.runs * unit.perSecond;
    state.counters["ratio"] = seconds.theirs > 0.0 ? seconds.ours / seconds.theirs : 0.0;
}

// The whole processor on stereo audio at 48 kHz in blocks of 512, as a host drives it. The figure to
// read is cpu_%_of_realtime: CPU time per second of audio, in percent of one core.
//
// processorRatioToPlain runs a setting and "plain, Modern" (every algorithm "No FX") alternately in
// the same benchmark, so that both see the same machine load; ratio_to_plain is the setting's cost
// over the plain one's. The goals to read from them: the default setting at most 2 x plain, the full
// chain below 2 % of one core.
#include "ProcessorRig.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

namespace
{
void processor (benchmark::State& state)
{
    const auto setting = (Setting) state.range (0);
    Rig rig (setting);

    if (! rig.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
        rig.run();

    state.counters["cpu_%_of_realtime"] =
        percentOfRealtime (threadCpuSeconds() - cpuStart, (double) state.iterations());
    state.SetLabel (settingName (setting));
}

// Alternates bursts of the setting and "plain, Modern", timing this thread's CPU only.
void processorRatioToPlain (benchmark::State& state)
{
    const auto setting = (Setting) state.range (0);
    Rig rig (setting);
    Rig plain (plainModern);

    if (! rig.valid)
    {
        state.SkipWithError ("an algorithm of the setting is missing");
        return;
    }

    const auto seconds = timeSideBySide (state, rig, plain, 4);
    state.counters["cpu_%_of_realtime"] = percentOfRealtime (seconds.ours, seconds.runs);
    state.counters["plain_cpu_%_of_realtime"] = percentOfRealtime (seconds.theirs, seconds.runs);
    state.counters["ratio_to_plain"] = seconds.theirs > 0.0 ? seconds.ours / seconds.theirs : 0.0;
    state.SetLabel (settingName (setting));
}
} // namespace

BENCHMARK (processor)->DenseRange (plainOldDigital, defaultsWithReverb)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorRatioToPlain)->DenseRange (defaults, defaultsWithReverb)->Unit (benchmark::kMicrosecond);

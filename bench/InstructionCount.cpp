// Runs the processor in a named setting for a number of blocks of 512 at 48 kHz, for callgrind to
// count the instructions of (tools/callgrind.sh). The settings are the peer comparison's: plain,
// default and full chain, each with the compared delay. Only countedBlock is to be counted
// (--toggle-collect), after the rig's warm-up: it holds processBlock and nothing else.
//
//   QuorvaneInstructionCount --list           the setting names, one a line
//   QuorvaneInstructionCount SETTING [BLOCKS]  runs SETTING for BLOCKS blocks (default 500)
#include "ProcessorRig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
struct NamedSetting
{
    const char* name;
    Setting setting;
};

constexpr NamedSetting namedSettings[] = { { "plain", plainModern },
                                           { "default", defaults },
                                           { "fullChain", fullChain } };
constexpr int defaultBlocks = 500;

[[gnu::noinline]] void countedBlock (Rig& rig)
{
    rig.p->processBlock (rig.buffer, rig.midi);
}

int usage()
{
    std::fprintf (stderr, "usage: QuorvaneInstructionCount --list | SETTING [BLOCKS]\nsettings:");

    for (const auto& named : namedSettings)
        std::fprintf (stderr, " %s", named.name);

    std::fprintf (stderr, "\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && std::strcmp (argv[1], "--list") == 0)
    {
        for (const auto& named : namedSettings)
            std::printf ("%s\n", named.name);

        return 0;
    }

    if (argc < 2 || argc > 3)
        return usage();

    const NamedSetting* chosen = nullptr;

    for (const auto& named : namedSettings)
        if (std::strcmp (argv[1], named.name) == 0)
            chosen = &named;

    const int blocks = argc == 3 ? std::atoi (argv[2]) : defaultBlocks;

    if (chosen == nullptr || blocks <= 0)
        return usage();

    Rig rig (chosen->setting, defaultBlockSize, Delay::compared);

    if (! rig.valid)
    {
        std::fprintf (stderr, "an algorithm of the setting %s is missing\n", chosen->name);
        return 1;
    }

    for (int block = 0; block < blocks; ++block)
    {
        rig.load();
        countedBlock (rig);
    }

    benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    std::printf ("%s: %s%s, %d blocks of %d\n", chosen->name, settingName (chosen->setting).c_str(),
                 delayName (Delay::compared).c_str(), blocks, defaultBlockSize);
    return 0;
}

// Runs the processor in a named setting for a number of blocks at 48 kHz, for callgrind to count the
// instructions of (tools/callgrind.sh). The settings are the peer comparison's (plain, default and
// full chain) and the default with the reverb at 100 %, each with the compared delay. Only
// countedBlock is to be counted (--toggle-collect), after the rig's warm-up: it holds processBlock
// and nothing else.
//
//   QuorvaneInstructionCount --list                        the setting names, one a line
//   QuorvaneInstructionCount SETTING [BLOCKS [BLOCK_SIZE]]  runs SETTING for BLOCKS blocks (default
//                                                           500) of BLOCK_SIZE samples (default 512)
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

constexpr NamedSetting namedSettings[] = {
    { "plain", plainModern }, { "default", defaults }, { "fullChain", fullChain }, { "reverb", defaultsWithReverb }
};
constexpr int defaultBlocks = 500;
constexpr int maxBlockSize = 8192;

[[gnu::noinline]] void countedBlock (Rig& rig)
{
    rig.p->processBlock (rig.buffer, rig.midi);
}

int usage()
{
    std::fprintf (stderr, "usage: QuorvaneInstructionCount --list | SETTING [BLOCKS [BLOCK_SIZE]]\nsettings:");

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

    if (argc < 2 || argc > 4)
        return usage();

    const NamedSetting* chosen = nullptr;

    for (const auto& named : namedSettings)
        if (std::strcmp (argv[1], named.name) == 0)
            chosen = &named;

    const int blocks = argc >= 3 ? std::atoi (argv[2]) : defaultBlocks;
    const int blockSize = argc == 4 ? std::atoi (argv[3]) : defaultBlockSize;

    if (chosen == nullptr || blocks <= 0 || blockSize <= 0 || blockSize > maxBlockSize)
        return usage();

    Rig rig (chosen->setting, blockSize, Delay::compared);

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
                 delayName (Delay::compared).c_str(), blocks, blockSize);
    return 0;
}

// libFuzzer target: any bytes a host may hand back as the plug-in's state.

#include "fuzz/FuzzRig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& rig = FuzzRig::get();
    rig.processor->setStateInformation (data, (int) size);
    rig.check();
    return 0;
}

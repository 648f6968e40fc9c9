#pragma once

#include "dsp/AlgorithmSlot.h"

/** The saturation stage. */
class SaturationSlot : public AlgorithmSlot
{
public:
    SaturationSlot();
};

#pragma once

#include "dsp/AlgorithmSlot.h"

/** The insert-effect stage. */
class EffectSlot : public AlgorithmSlot
{
public:
    EffectSlot();
};

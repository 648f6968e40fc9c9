#include "dsp/SaturationSlot.h"

#include "dsp/NoFXEffect.h"

SaturationSlot::SaturationSlot()
    : AlgorithmSlot (1)
{
    algorithms.add (new NoFXEffect());
}

#include "dsp/SaturationSlot.h"

#include "dsp/algorithms/NoFXEffect.h"

SaturationSlot::SaturationSlot()
    : AlgorithmSlot (1)
{
    algorithms.add (new NoFXEffect());
}

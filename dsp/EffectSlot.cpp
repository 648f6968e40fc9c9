#include "dsp/EffectSlot.h"

#include "dsp/algorithms/NoFXEffect.h"

EffectSlot::EffectSlot()
    : AlgorithmSlot (0)
{
    algorithms.add (new NoFXEffect());
}

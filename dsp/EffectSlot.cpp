#include "dsp/EffectSlot.h"

#include "dsp/NoFXEffect.h"

EffectSlot::EffectSlot()
    : AlgorithmSlot (0)
{
    algorithms.add (new NoFXEffect());
}

/*
 * Gives the pass-through effect its display name.
 */
#include "dsp/algorithms/NoFXEffect.h"

NoFXEffect::NoFXEffect()
{
    name = "No FX";
}

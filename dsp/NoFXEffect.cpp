/*
 * Constructs the effect and sets its name; nothing else is set here.
 */
#include "dsp/NoFXEffect.h"

NoFXEffect::NoFXEffect()
{
    name = "No FX";
}

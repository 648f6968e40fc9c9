/*
 * Builds the insert-effect stage by adding five algorithms to the slot in this order, the
 * no-effect one first, after constructing the base slot with 0.
 */
#include "dsp/EffectSlot.h"

#include "dsp/algorithms/DualLPHPFilter.h"
#include "dsp/algorithms/DualLSHSFilter.h"
#include "dsp/algorithms/NoFXEffect.h"
#include "dsp/algorithms/StdPhaserEffect.h"
#include "dsp/algorithms/StdTremoloEffect.h"

EffectSlot::EffectSlot()
    : AlgorithmSlot (0)
{
    addAlgorithm (new NoFXEffect());
    addAlgorithm (new DualLPHPFilter());
    addAlgorithm (new DualLSHSFilter (true));
    addAlgorithm (new StdPhaserEffect());
    addAlgorithm (new StdTremoloEffect());
}

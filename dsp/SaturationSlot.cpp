/*
 * Fills the saturation stage with five effects, passing each to the AlgorithmSlot base in the
 * order written, from NoFXEffect to TubeDriveEffect.
 */
#include "dsp/SaturationSlot.h"

#include "dsp/algorithms/BitcrusherEffect.h"
#include "dsp/algorithms/HardClipperEffect.h"
#include "dsp/algorithms/NoFXEffect.h"
#include "dsp/algorithms/SoftClipperEffect.h"
#include "dsp/algorithms/TubeDriveEffect.h"

SaturationSlot::SaturationSlot()
    : AlgorithmSlot (1)
{
    addAlgorithm (new NoFXEffect());
    addAlgorithm (new HardClipperEffect());
    addAlgorithm (new SoftClipperEffect());
    addAlgorithm (new BitcrusherEffect());
    addAlgorithm (new TubeDriveEffect());
}

#include "dsp/FilterSlot.h"

#include "dsp/Limit.h"
#include "dsp/algorithms/AnodeFilter.h"
#include "dsp/algorithms/DualLPHPFilter.h"
#include "dsp/algorithms/DualLSHSFilter.h"
#include "dsp/algorithms/MonotronFilter.h"
#include "dsp/algorithms/NoFXEffect.h"

namespace
{
constexpr float followerAttackMs = 50.0f;
constexpr float followerReleaseMs = 200.0f;
constexpr double envelopeRampSeconds = 0.05;
constexpr float smootherCutoffHz = 20.0f;
} // namespace

FilterSlot::FilterSlot()
    : AlgorithmSlot (1)
{
    addAlgorithm (new NoFXEffect());
    addAlgorithm (new DualLPHPFilter());
    addAlgorithm (new DualLSHSFilter (false));
    addAlgorithm (new MonotronFilter());
    addAlgorithm (new AnodeFilter());
}

void FilterSlot::setLfoAmount (float amount) noexcept
{
    lfoAmount.store (limitOrLow (amount, 0.0f, 1.0f));
    changed.store (true);
}

void FilterSlot::setLfoRate (float hz) noexcept
{
    lfoRate.store (limitOrLow (hz, 0.01f, 100.0f));
    changed.store (true);
}

void FilterSlot::setEnvelopeAmount (float amount) noexcept
{
    envelopeAmount.store (limitOrLow (amount, -1.0f, 1.0f));
    changed.store (true);
}

void FilterSlot::prepareToPlay (double rate, int blockSize)
{
    AlgorithmSlot::prepareToPlay (rate, blockSize);

    lfo.prepareToPlay (rate, 0.0);
    // Starts at the depth in force: ramping down from full depth would sweep the cutoff after
    // every preparation even with the modulation off.
    lfo.setAmplitudeNow (lfoAmount.load());

    follower.prepareToPlay (rate);
    followerBehind = false;
    follower.setAttack (followerAttackMs);
    follower.setRelease (followerReleaseMs);

    if (rate > 0.0)
        envelopeAmountRamp.reset (rate, envelopeRampSeconds);

    modulationSmoother.prepareToPlay (rate);
    modulationSmoother.setCutoff (smootherCutoffHz);
    modulationSmoother.setType (0);
    modulationCounter = 0;
}

void FilterSlot::setProcessingRate (double rate) noexcept
{
    if (runsAt (rate))
        return;

    AlgorithmSlot::setProcessingRate (rate);
    lfo.setSampleRate (rate);
    follower.setSampleRate (rate);
    modulationSmoother.setSampleRate (rate);

    // The envelope's weight lands on its target: a ramp's length in samples belongs to one rate.
    if (rate > 0.0)
        envelopeAmountRamp.reset (rate, envelopeRampSeconds);
}

void FilterSlot::updateModulation() noexcept
{
    lfo.setFrequency (lfoRate.load());
    lfo.setAmplitude (lfoAmount.load());
    const float amount = envelopeAmount.load();

    // A follower that missed samples starts again from silence as the weight rises from 0; its
    // attack is faster than the weight's ramp, so its level has caught up before it counts.
    if (amount != 0.0f && ! isEnvelopeHeard() && followerBehind)
    {
        follower.clearLevel();
        followerBehind = false;
    }

    envelopeAmountRamp.setTargetValue (amount);
}

void FilterSlot::processEndOfBlock() noexcept
{
    current->processEndOfBlock();
    follower.flushDenormals();
    // Flushed like every recursive state, so that the modulation comes back to exactly 0 and the
    // filter stops being recomputed once it has died away.
    modulationSmoother.flushDenormals();
}

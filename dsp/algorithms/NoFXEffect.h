#pragma once

#include "dsp/AbstractEffect.h"

/** "No FX": passes the samples through; it has no parameters and no state. */
class NoFXEffect : public AbstractEffect
{
public:
    NoFXEffect();

    void prepareToPlay (double, int) override {}
    void processStereoSample (float&, float&) override {}
    void processMonoSample (float&) override {}
    void processStereoBlock (float*, float*, int) override {}
};

#include "dsp/AlgorithmSlot.h"

AlgorithmSlot::AlgorithmSlot (int initialIndex)
    : requestedIndex (initialIndex),
      currentIndex (initialIndex)
{
}

void AlgorithmSlot::addAlgorithm (AbstractEffect* algorithm)
{
    algorithms.add (algorithm);

    // Before the first sample the initial algorithm runs, so that an end-of-block call finds one.
    current = algorithmAt (currentIndex);
}

void AlgorithmSlot::prepareToPlay (double rate, int blockSize)
{
    for (auto* algorithm : algorithms)
        algorithm->prepareToPlay (rate, blockSize);
}

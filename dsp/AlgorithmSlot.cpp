#include "dsp/AlgorithmSlot.h"

AlgorithmSlot::AlgorithmSlot (int initialIndex)
    : requestedIndex (initialIndex),
      currentIndex (initialIndex)
{
}

juce::String AlgorithmSlot::getAlgorithmName (int index) const
{
    if (auto* algorithm = algorithmAt (index))
        return algorithm->getName();

    return {};
}

void AlgorithmSlot::prepareToPlay (double rate, int blockSize)
{
    for (auto* algorithm : algorithms)
        algorithm->prepareToPlay (rate, blockSize);

    // A block may end before the first per-sample call: the end-of-block flush needs an algorithm.
    if (current == nullptr)
        current = algorithmAt (currentIndex);
}

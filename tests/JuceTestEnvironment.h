#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

/** One JUCE message manager for the whole test program, as a host would have. */
class JuceTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

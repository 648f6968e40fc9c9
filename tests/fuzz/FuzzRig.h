#pragma once

// What every fuzz target shares: one processor for the whole run, made the way the plug-in's
// wrappers make it, with a scratch data folder, and the checks that every input must pass.

#include "fixtures/ProcessorSetup.h"
#include "fixtures/TestFolders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

class FuzzRig
{
public:
    static FuzzRig& get()
    {
        static FuzzRig rig;
        return rig;
    }

    /** Stops the run, which libFuzzer reports as a crash with the input that caused it. */
    [[noreturn]] static void fail (const char* what)
    {
        std::fprintf (stderr, "Fuzz check failed: %s\n", what);
        std::abort();
    }

    /** After any input: every parameter holds a normalised value, the current preset is none or
        one inside the presets folder, and a block of audio comes out finite and within the clip
        times the largest output gain. */
    void check()
    {
        for (auto* parameter : processor->getParameters())
        {
            const float value = parameter->getValue();
            if (! (value >= 0.0f && value <= 1.0f))
                fail ("a parameter outside 0 ... 1");
        }

        const auto preset = processor->getCurrentPresetPath();
        if (preset.isNotEmpty() && ! juce::File (preset).isAChildOf (presets))
            fail ("the current preset is outside the presets folder");

        juce::MidiBuffer midi;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.1f * (float) i));

        processor->processBlock (buffer, midi);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! (std::abs (buffer.getSample (c, i)) <= 40.0f))
                    fail ("the output is not finite or beyond the clip");
    }

    ScratchBaseFolders folders;
    const juce::File presets = ScratchBaseFolders::makeDataFolder (folders.appData).getChildFile ("Presets");
    std::unique_ptr<BrevantAudioProcessor> processor = makeProcessor();

private:
    static constexpr double rate = 44100.0;
    // Prepared for a usual host block but fed short ones: the reverb then transforms its long
    // partitions only once in many blocks, and each input costs little.
    static constexpr int preparedBlockSize = 512;
    static constexpr int blockSize = 16;

    FuzzRig()
    {
        // A preset in a sub-folder, for the states that name one.
        presets.getChildFile ("Ambient/Frozen Pad.pst").replaceWithText ("<QUORVANEXML1.0.5 MIX=\"0.5\"/>");
        processor->setRateAndBufferSizeDetails (rate, preparedBlockSize);
        processor->prepareToPlay (rate, preparedBlockSize);
        buffer.setSize (2, blockSize);
    }

    juce::AudioBuffer<float> buffer;
};

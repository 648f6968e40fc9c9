#pragma once

#include "TestFolders.h"
#include "processor/BrevantAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

/** A processor with its data folder, prepared at a rate and block size and driven block by block,
    with helpers to set parameters in their own units. The filter and saturation are "No FX" unless
    a test chooses otherwise, so that echoes arrive unshaped and unshifted. */
struct SignalRig
{
    using Signal = std::vector<std::vector<float>>; // [channel][sample]

    explicit SignalRig (double rate = 48000.0, int channels = 2, int block = 512)
        : sampleRate (rate),
          numChannels (channels),
          blockSize (block)
    {
        ScratchBaseFolders::makeDataFolder (folders.appData);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor.reset (static_cast<BrevantAudioProcessor*> (createPluginFilter()));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (processor->setBusesLayout (layout));

        prepare();
        setChoice (processor->paramFiltAlgo, 0);
        setChoice (processor->paramNlAlgo, 0);
        setFloat (processor->paramMix, 100.0f); // the echoes alone
    }

    void prepare()
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    /** Applies the parameters, lets the ramps reach their targets and clears the memories: one block,
        a new preparation (which snaps the ramps), then silence until the modulation line and the
        expander's gain have settled. */
    void settle()
    {
        process (silence (blockSize));
        prepare();
        process (silence ((int) (0.1 * sampleRate)));
    }

    static void setFloat (juce::CustomAudioParameterFloat* p, float value)
    {
        p->setValueNotifyingHost (p->range.convertTo0to1 (value));
    }

    static void setLog (juce::CustomAudioParameterDoubleLog* p, double value)
    {
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static void setChoice (juce::CustomAudioParameterChoice* p, int index)
    {
        p->setValueNotifyingHost (p->convertTo0to1 (index));
    }

    Signal silence (int length) const
    {
        return Signal ((size_t) numChannels, std::vector<float> ((size_t) length, 0.0f));
    }

    /** A unit impulse at sample 0 of the given channels, silence elsewhere. */
    Signal impulse (int length, std::vector<int> channels = { 0, 1 }) const
    {
        auto s = silence (length);
        for (int c : channels)
            if (c < numChannels)
                s[(size_t) c][0] = 1.0f;
        return s;
    }

    /** Runs a signal through in blocks of the prepared size and returns the output. */
    Signal process (const Signal& input)
    {
        Signal output = input;
        const int length = (int) input[0].size();
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = juce::jmin (blockSize, length - start);
            buffer.setSize (numChannels, n, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (input[(size_t) c].data() + start, n, buffer.getWritePointer (c));

            processor->processBlock (buffer, midi);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].data() + start);
        }

        return output;
    }

    /** Indices of the samples whose magnitude exceeds a threshold. */
    static std::vector<int> peaksAbove (const std::vector<float>& x, float threshold)
    {
        std::vector<int> peaks;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i]) > threshold)
                peaks.push_back ((int) i);
        return peaks;
    }

    const double sampleRate;
    const int numChannels;
    const int blockSize;
    ScratchBaseFolders folders;
    std::unique_ptr<BrevantAudioProcessor> processor;
};

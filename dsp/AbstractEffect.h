#pragma once

#include "parameters/CustomAudioParameterGeneral.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** One algorithm of a slot (filter, saturation or insert effect). The framework's processor base
    holds the algorithm's own parameters; the slots drive the four operations of its own directly,
    one sample at a time. Derived algorithms set needsUpdate from their parameters' callbacks and
    recompute their coefficients in updateParameters before the next sample. */
class AbstractEffect : public juce::AudioProcessor
{
public:
    AbstractEffect() = default;
    ~AbstractEffect() override = default;

    const juce::String getName() const override { return name; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    virtual void processStereoSample (float& left, float& right) = 0;
    virtual void processMonoSample (float& sample) = 0;
    /** processStereoSample over n samples in place. Algorithms override it with a loop whose calls
        bind statically, so that a run of samples costs one call. */
    virtual void processStereoBlock (float* left, float* right, int n);
    /** Sets recursive states that have decayed to within 1e-8 of zero to exactly 0. */
    virtual void processEndOfBlock() {}
    /** Recomputes the coefficients from the own parameters; modulation (may be null) is added to
        the modulated frequency's normalised value by the filters that have one. */
    virtual void updateParameters (const float* modulation);

    /** Audio thread: runs on at another sample rate (the oversampler's, or back to the host's), with
        the same frequencies and times and the states kept; the coefficients follow before the next
        sample. */
    void setProcessingRate (double rate) noexcept
    {
        if (rate == getSampleRate())
            return;

        setRateAndBufferSizeDetails (rate, getBlockSize());
        rateChanged (rate);
        needsUpdate.store (true);
    }

    // Set from any thread by the parameters' callbacks, cleared on the audio thread.
    std::atomic<bool> needsUpdate { true };

protected:
    /** Re-rates the algorithm's own filters, oscillators and ramps, keeping their states. */
    virtual void rateChanged (double) noexcept {}

    /** Audio thread, before a sample: recomputes the coefficients when a parameter changed. The flag
        is cleared before the parameters are read, so a change landing meanwhile flags the next call. */
    void updateIfNeeded() noexcept
    {
        if (needsUpdate.load (std::memory_order_relaxed) && needsUpdate.exchange (false))
            updateParameters (nullptr);
    }

    /** The change callback every own parameter is created with. */
    juce::CustomAudioParameterGeneral::Callback flagUpdate()
    {
        return [this] { needsUpdate.store (true); };
    }

    juce::String name;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractEffect)
};

/** The body of an algorithm's processStereoBlock: its own per-sample call, bound statically. */
template <typename Algorithm>
void processStereoRun (Algorithm& algorithm, float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        algorithm.Algorithm::processStereoSample (left[i], right[i]);
}

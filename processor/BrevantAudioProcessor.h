#pragma once

#include "dsp/AbstractDelayLine.h"
#include "dsp/AlignedMemory.h"
#include "dsp/AbstractLFO.h"
#include "dsp/ConvolutionEngine.h"
#include "dsp/DelayLineLinearFiltRead.h"
#include "dsp/DelayModelCrossfade.h"
#include "dsp/EffectSlot.h"
#include "dsp/EnvelopeFollower.h"
#include "dsp/FilterSlot.h"
#include "dsp/OversamplingFIRPolyphase2V2.h"
#include "dsp/SaturationSlot.h"
#include "dsp/SwitchDip.h"
#include "parameters/CustomAudioParameterBool.h"
#include "parameters/CustomAudioParameterChoice.h"
#include "parameters/CustomAudioParameterDoubleLog.h"
#include "parameters/CustomAudioParameterFloat.h"
#include "parameters/CustomAudioParameterInt.h"
#include "processor/EngineConstants.h"
#include "processor/HostNotifier.h"
#include "processor/ParameterTable.h"
#include "processor/TempoDivisions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The plug-in's processor: owns the 40 host parameters and every signal-processing block. */
class BrevantAudioProcessor : public juce::AudioProcessor,
                              public juce::VST3ClientExtensions,
                              public juce::ChangeBroadcaster,
                              public AlignedAllocation // on a 32-byte boundary for the vector code of the signal path
{
public:
    static constexpr int numChannels = 2;
    static constexpr int modBufferLength = modulationMemoryLength;

    BrevantAudioProcessor();
    ~BrevantAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    /** The VST3 wrapper hands over the host's component handler here, on the host's UI thread. */
    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    /** The one program is the default preset: an LV2 host lists it as a preset, and choosing it
        loads the initial values as the window's "default preset" does. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Writes the setting as a preset file (".pst", any letter case) through a temporary file
        beside it. False, with the old file, the current preset and the modified flag kept, when the
        target is refused or cannot be written. */
    bool savePresetFile (const juce::File& file);
    /** Takes the setting of a preset file, which becomes the current preset; anything that is not
        a readable preset of at most 1 MB changes nothing. */
    void loadPresetFile (const juce::File& file);
    /** Every parameter at its initial value; no current preset. */
    void loadDefaultPreset();
    juce::String getCurrentPresetPath() const;

    /** Audio thread, at the start of a block after a parameter change: sets the ramp targets, the
        feedback amounts, the delay-line model, the oscillators, the expander and the algorithms. */
    void updateFromParameters();
    /** The delay of channel 0 (left) or 1 (right) in seconds, from the sync type, the delay or
        division of that channel's side and the tempo ("Host": the host's last reported tempo). */
    float getDelayTimeSeconds (int channel) const;

    /** Requests the slot's algorithm from its choice; then, when the algorithm changed, copies its
        own parameters into the generic ones, otherwise the generic ones into its own. */
    void syncFilterParameters (bool algorithmChanged);
    void syncEffectParameters (bool algorithmChanged);
    void syncSaturationParameters (bool algorithmChanged);

    std::atomic<bool> presetModified { false };

    // The stages whose generic parameters an algorithm choice loads, as groups of hostNotifier.
    enum AlgorithmStage
    {
        filterStage,
        effectStage,
        saturationStage
    };
    /** Tells a VST3 host what a choice it made itself loaded into the generic parameters: the
        notifications sent while the choice is being delivered never reach it. */
    HostNotifier hostNotifier;

    juce::CustomAudioParameterFloat* paramInput = nullptr;
    juce::CustomAudioParameterFloat* paramOutput = nullptr;
    juce::CustomAudioParameterFloat* paramMix = nullptr;
    juce::CustomAudioParameterChoice* paramDelayMode = nullptr;
    juce::CustomAudioParameterDoubleLog* paramDelayL = nullptr;
    juce::CustomAudioParameterDoubleLog* paramDelayR = nullptr;
    juce::CustomAudioParameterChoice* paramDelaySyncL = nullptr;
    juce::CustomAudioParameterChoice* paramDelaySyncR = nullptr;
    juce::CustomAudioParameterChoice* paramDelayVT = nullptr;
    juce::CustomAudioParameterInt* paramDelayBPM = nullptr;
    juce::CustomAudioParameterFloat* paramFeedback = nullptr;
    juce::CustomAudioParameterFloat* paramCFeedback = nullptr;
    juce::CustomAudioParameterFloat* paramDelaySlew = nullptr;
    juce::CustomAudioParameterChoice* paramDlyType = nullptr;
    juce::CustomAudioParameterBool* paramFreeze = nullptr;
    juce::CustomAudioParameterFloat* paramReverb = nullptr;
    juce::CustomAudioParameterFloat* paramAttack = nullptr;
    juce::CustomAudioParameterFloat* paramModAmount = nullptr;
    juce::CustomAudioParameterDoubleLog* paramModRate = nullptr;
    juce::CustomAudioParameterFloat* paramModFiltAmount = nullptr;
    juce::CustomAudioParameterDoubleLog* paramModFiltRate = nullptr;
    juce::CustomAudioParameterFloat* paramModEnvAmount = nullptr;
    juce::CustomAudioParameterChoice* paramFiltAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numFilterParameters> paramFiltPrm {};
    juce::CustomAudioParameterChoice* paramFiltLoc = nullptr;
    juce::CustomAudioParameterChoice* paramFxAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numEffectParameters> paramFxPrm {};
    juce::CustomAudioParameterChoice* paramEffLoc = nullptr;
    juce::CustomAudioParameterChoice* paramNlAlgo = nullptr;
    std::array<juce::CustomAudioParameterFloat*, numSaturationParameters> paramNlPrm {};

    std::atomic<double> hostBpm { 120.0 };
    bool dataFolderFound = false;
    std::atomic<bool> parametersChanged { false };

    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> preReverbBuffer;

    juce::LinearSmoothedValue<float> inputGain, outputGain, dryLevel, wetLevel, reverbDryLevel, reverbWetLevel;
    std::array<juce::LinearSmoothedValue<float>, numChannels> ownFeedback, crossFeedback;

    std::array<juce::AudioBuffer<float>, numChannels> delayBuffers;
    std::array<juce::AudioBuffer<float>, numChannels> modBuffers;
    std::array<int, numChannels> delayWriteIndex {};
    std::array<int, numChannels> modWriteIndex {};

    std::array<juce::OwnedArray<AbstractDelayLine>, numChannels> delayLines;
    std::array<juce::OwnedArray<AbstractDelayLine>, numChannels> modLines;
    int delayLineType = 2;
    int modLineType = 0;
    std::array<juce::OwnedArray<AbstractLFO>, numChannels> lfos;
    int lfoIndex = 0;

    ConvolutionEngine reverb;
    EnvelopeFollower envelope;
    juce::AudioBuffer<float> oversampledBuffer;
    OversamplingFIRPolyphase2V2 oversamplerL { 0, &oversampledBuffer };
    OversamplingFIRPolyphase2V2 oversamplerR { 1, &oversampledBuffer };
    FilterSlot filterSlot;
    EffectSlot effectSlot;
    SaturationSlot saturationSlot;

    // Read by the editor on the message thread while a host may restore a state on another one;
    // never taken on the audio thread.
    juce::String currentPresetPath;
    juce::CriticalSection presetPathLock;

private:
    void addParameters();
    juce::StringArray algorithmNames (const AlgorithmSlot& slot);
    void onParameterChanged();
    void syncSlotParameters (AlgorithmSlot& slot, std::atomic<int>& genericsOwner,
                             const juce::CustomAudioParameterChoice& choice,
                             juce::CustomAudioParameterFloat* const* generics, int count, bool algorithmChanged);
    void pushGenericParameters (AlgorithmSlot& slot, std::atomic<int>& genericsOwner,
                                juce::CustomAudioParameterFloat* const* generics, int count);

    // Which loading of which algorithm of each stage the generic parameters speak for; -1 while a
    // choice callback loads a newly chosen algorithm's values into them.
    std::atomic<int> filterGenericsOwner { -1 }, effectGenericsOwner { -1 }, saturationGenericsOwner { -1 };
    std::atomic<int> genericsGeneration { 0 };
    static constexpr int ownerIndexBits = 3;
    static int ownerIndex (int owner) noexcept { return owner & ((1 << ownerIndexBits) - 1); }
    int newOwner (int index) noexcept;

    /** Makes the delay memory at the first preparation (the same size at every rate; the lines clear it). */
    void prepareDelayMemory();
    /** The delay in samples a line is prepared with, at preparation or on taking over from another
        model: where the delay loop reads the main line. */
    float preparationDelaySamples (int channel) const;

    /** A block from the input gain on, for at most the prepared number of samples. */
    void processPiece (juce::AudioBuffer<float>& buffer, int numInputs);
    /** Applies a gain ramp to every channel, as a whole-buffer gain when it does not move. */
    static void applyGainRamp (juce::AudioBuffer<float>& buffer, juce::LinearSmoothedValue<float>& gain);
    /** buffer = buffer × level + other × otherLevel, ramped per sample only while a level moves. */
    static void mixWithRamps (juce::AudioBuffer<float>& buffer, juce::LinearSmoothedValue<float>& level,
                              const juce::AudioBuffer<float>& other, juce::LinearSmoothedValue<float>& otherLevel);
    void applyInsertEffect (juce::AudioBuffer<float>& buffer, int numInputs);

    // The delay loops (ProcessorDelayLoop.cpp).
    /** Calls loop (Line*, Oscillator*), null pointers of the block's delay model and oscillator
        classes, so that a loop can be written once per pair of them. */
    template <typename Loop>
    void withBlockModels (Loop&& loop);
    /** The channel's main line for the block: the selected model, or the crossfade to it. */
    template <typename Line>
    Line& blockLine (int channel);
    DelayLineLinearFiltRead& modulationLine (int channel);

    // Mono: sample by sample.
    void processMonoDelay (float* io, int numSamples);
    template <typename Line, typename Oscillator>
    void processMonoLoop (Line& line, Oscillator& lfo, float* io, int numSamples);
    /** The wet sample through the filter (at the main location) and the saturation, at twice the
        rate while oversampling; the oversampler's history follows either way. */
    void shapeWetMono (float& x);
    /** Writes the line's input less the feedback, through the expander. */
    template <typename Line>
    void writeInput (Line& line, float input, float feedback, float detectorInput);

    // Stereo: in runs of samples, each stage over the whole run before the next.
    struct FeedbackSettings;
    struct StereoBlock;
    void processStereoDelay (float* left, float* right, int numSamples);
    template <typename Line, typename Oscillator>
    void processStereoRuns (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR, float* left, float* right,
                            int numSamples);
    /** What stays the same over the block: delays, which stages have work, the longest run. */
    template <typename Line, typename Oscillator>
    StereoBlock planStereoBlock (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR, int numSamples);
    FeedbackSettings feedbackSettings() const noexcept;
    template <typename Oscillator>
    void planModulationRest (StereoBlock& block, Oscillator& lfoL, Oscillator& lfoR);
    void planShaping (StereoBlock& block) noexcept;
    template <typename Line>
    int runLimitFor (const StereoBlock& block, const Line& lineL, const Line& lineR, int numSamples) const noexcept;
    /** Stage 1: the main lines' reads (or, frozen, reads and loop steps). */
    template <typename Line>
    void readMainLines (Line& lineL, Line& lineR, const StereoBlock& block, float* yL, float* yR, int n);
    /** Stage 2: the modulation lines take the main lines' outputs and give the wet samples. */
    template <typename Oscillator>
    void runModulationLines (Oscillator& lfoL, Oscillator& lfoR, const StereoBlock& block, const float* yL,
                             const float* yR, float* wetL, float* wetR, int n);
    /** Stage 3: the wet samples through the filter (at the main location) and the saturation, at
        twice the rate while oversampling (the oversamplers' histories follow either way), then the
        dip of a switch. */
    void shapeWetRun (const StereoBlock& block, float* wetL, float* wetR, int n);
    /** Stage 4: the feedback and the lines' inputs through the expander. */
    void feedbackAndInputs (const StereoBlock& block, const float* wetL, const float* wetR, const float* dryL,
                            const float* dryR, float* inputL, float* inputR, int n);
    template <bool filterOnFeedback>
    void feedbackAndInputsWith (FeedbackSettings settings, const float* wetL, const float* wetR, const float* dryL,
                                const float* dryR, float* inputL, float* inputR, int n);
    /** The lines' inputs as the delay mode routes them. */
    void routeInputs (const FeedbackSettings& settings, float wetL, float dryL, float dryR, float& inL,
                      float& inR) noexcept;
    /** Stage 5: the lines' writes (none while frozen). */
    template <typename Line>
    void writeMainLines (Line& lineL, Line& lineR, const float* inputL, const float* inputR, int n);
    /** After the runs: what they skipped, and the lines' denormals. */
    template <typename Line, typename Oscillator>
    void finishStereoBlock (Line& lineL, Line& lineR, Oscillator& lfoL, Oscillator& lfoR, const StereoBlock& block,
                            const float* left, const float* right, int numSamples);

    // How far the lines' inputs follow ping-pong routing (0 or 1, ramped between on a mode change).
    juce::LinearSmoothedValue<float> pingPongShare;

    // The reverb stage is skipped while its level is 0; its history is cleared when it resumes.
    bool reverbResting = true;

    // The delay loop's scratch for a run: the lines' reads and writes.
    enum RunChannel
    {
        delayedL,
        delayedR,
        writtenL,
        writtenR,
        numRunChannels
    };
    juce::AudioBuffer<float> runBuffer;

    // Per-block settings of the delay loop.
    bool freezeOn = false;

    // The model the parameters ask for; the loop moves to it through modelCrossfades.
    int requestedDelayLineType = 2;
    std::array<DelayModelCrossfade, numChannels> modelCrossfades;

    // Where the stages run and whether the loop oversamples, as the signal path has them: they follow
    // the parameters through a fade (the filter and the effect through "No FX", the oversampling
    // through switchDip), never in one jump.
    bool filterInFeedback = false;
    bool effectAfterMix = false;
    bool oversamplingOn = false;
    SwitchDip switchDip;

    bool oversamplingRequested() const noexcept;
    /** At the start of the stream: the signal path as the parameters ask, at once. */
    void startOnRequestedPath();
    /** Before each piece: moves the path towards what the parameters ask. */
    void followRequestedPath() noexcept;
    /** The filter and saturation stages at the rate they run at: twice the host's while oversampled. */
    void updateSlotRates() noexcept;
    /** The samples the oversampler's latency takes off the delay, as the path runs now. */
    float pathLatency() const noexcept;
    /** Tells every main line what the latency takes off its delay. */
    void compensateLatencyInLines() noexcept;
    /** Before each piece: a model change asked for starts its crossfade, once the last one ended. */
    void followRequestedDelayModel() noexcept;

    // The division names of the two sync parameters, parsed once (same list for both sides).
    std::array<TempoDivision, numTempoDivisions> tempoDivisions {};

    std::unique_ptr<juce::XmlElement> createStateXml() const;
    /** Sets every parameter from a state element; false (and nothing changed) for a foreign tag. */
    bool readStateXml (const juce::XmlElement& xml);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrevantAudioProcessor)
};

#pragma once

#include "dsp/AlignedMemory.h"
#include "dsp/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

/*  The spring reverb: a zero-latency convolution of each of two channels with the built-in impulse
    response (BinaryData::Reverbm7min_wav), cut into partitions that grow along the response.

    prepare (rate) from prepareToPlay; process (samples, n, channel) in place on the audio
    thread. Everything that allocates (decoding, fading, normalising and resampling the response,
    cutting it into partitions and transforming them) runs on this object's own worker thread; until
    it has finished, and after every change of rate until the new preparation has
    finished, process leaves the samples untouched. process never allocates, locks or waits, accepts
    any number of samples per call and replaces them with the fully wet signal. All the convolving
    happens inside process: no output waits for the worker, so rendering faster than real time is safe
    once ready. A thread rendering offline calls waitWhilePreparing first, so that its render does not
    start without the reverb.

    The response is cut into head blocks of A = 64 samples (128 where the response's silent start
    covers such a block), whatever block size the host announces, and the head band's partitions are
    one block long from the response's start. A block that a
    call brings whole meets them through one transform: its own spectrum with the first partition,
    the kept spectra of the blocks before it with the later ones. A block that comes in pieces meets
    the first partition directly, sample by sample, and the earlier blocks' share is made before its
    first sample; once complete it is transformed for the later partitions, and what it gives the
    next block through the first one is added then. So no call transforms more than the whole
    blocks it brings and a call's cost follows its own length. Each further band has segments eight
    times as long as the band before (S = 8A, 64A, ...). The first of them starts S into the
    response: its output for a segment is first needed at the very next sample, so it does its work
    as each of its segments completes (a short burst: its transforms are small). The others start 2S
    into the response: the output of an input segment against them is needed only one segment after
    that segment is complete. That segment's worth of blocks is the time their work is spread over
    (the transform in one block, the products with the partitions across the following ones, the
    inverse transform in a later block; the bands keep these steps in different blocks), so no block
    carries a large band's whole work. The bands' outputs are added into a ring that the head reads
    from as it plays. Each band uses transforms of twice its partition length; a band follows only
    while the response is long enough for more than two of its partitions, otherwise the last band
    takes the rest. Input segments are transformed once, their spectra kept in a ring per band, so
    each step multiplies kept spectra with the partitions' spectra. */
class ConvolutionEngine : public juce::Thread,
                          public AlignedAllocation // on the heap on a 32-byte boundary, like all its buffers
{
public:
    static constexpr int numChannels = 2;

    ConvolutionEngine();
    ~ConvolutionEngine() override;

    /** Message thread. Starts a preparation unless the engine is already prepared for this rate, in
        which case only the running state is cleared: the partitions do not depend on the host's block
        size, so a new block size alone keeps the reverb sounding. A rate that is not above zero
        leaves the engine not ready. */
    void prepare (double rate);

    /** Clears the running convolution state (input history, tails); does nothing unless ready.
        Called through prepare, never while process runs. */
    void reset() noexcept;

    /** Audio thread: convolves data in place. channel is 0 or 1; anything else is left alone. */
    void process (float* data, int numSamples, int channel) noexcept;

    /** True once a preparation has finished and process convolves. */
    bool isReady() const noexcept { return ready.load(); }

    /** Returns once no preparation is under way: at once when ready or when none was asked for,
        otherwise when the worker has finished, failed or been stopped. For a thread that may wait,
        such as one rendering offline; never for a real-time audio thread. */
    void waitWhilePreparing();

    /** Tests only: called by the worker each time it checks whether to stop, so that a test can
        slow a preparation down. Set while no preparation runs (before the first prepare, or once
        ready). */
    void setPreparationStepHook (std::function<void()> hook) { preparationStepHook = std::move (hook); }

private:
    void run() override;
    /** The worker's check between two short steps of a preparation: true when it is to stop. */
    bool shouldStop();

    /** One preparation for the given settings; false when asked to exit part-way. */
    bool prepareFor (double rate);
    bool loadResponse (double rate);
    bool makePreparedResponse (double rate);
    bool partition();
    bool allocateBuffers();
    void freeBuffers() noexcept;
    void clearRunningState() noexcept;

    // Settings written by prepare, read by the worker when a preparation starts.
    std::atomic<double> sampleRate { 44100.0 };

    // The hand-over: process sets busy before it looks at ready; the worker clears ready and then
    // waits for busy to clear before touching any buffer, and sets ready last.
    std::atomic<bool> ready { false };
    std::atomic<bool> busy { false };

    // prepare counts requests; the worker publishes ready only when none came in while it worked.
    // A preparation is under way while the two counts differ and the worker runs; the worker sets
    // ready before it counts a request as handled, so a waiter that sees them equal also sees ready.
    juce::CriticalSection settingsLock;
    std::atomic<std::uint32_t> requestedPreparations { 0 };
    std::atomic<std::uint32_t> handledPreparations { 0 };
    juce::WaitableEvent preparationEnded; // signalled each time the worker handles a request or ends
    std::function<void()> preparationStepHook;

    juce::AudioBuffer<float> loadedResponse;
    juce::AudioBuffer<float> preparedResponse;
    double preparedRate = 0.0;
    int usedResponseLength = 0; // samples of loadedResponse (at its own rate) that are used
    int preparedLength = 0;     // samples of preparedResponse (at the running rate) that are used

    struct FreeAligned
    {
        void operator() (void* block) const noexcept;
    };
    struct FreeSetup
    {
        void operator() (RealFFTSetup* setup) const noexcept;
    };
    using Floats = std::unique_ptr<float[], FreeAligned>;

    /** A stretch of the response in partitions of equal length, each transformed in 2 x segment. */
    struct Band
    {
        int segment = 0;    // partition length: A in the head band, S beyond
        int start = 0;      // where in the response the band begins (A for the head band)
        int partitions = 0; // how many, the last one padded with zeros
        std::unique_ptr<RealFFTSetup, FreeSetup> fft;
        Floats responseSpectra;           // the partitions' spectra, one after the other
        Floats inputSpectra[numChannels]; // ring of the newest segments' spectra, one per partition
        // Bands beyond the head: the sum built up over a segment's steps.
        Floats spectrumSum[numChannels];
        int newestSpectrum[numChannels] {}; // ring slot of the newest segment; older ones follow it
    };

    static constexpr int maxBands = 8;

    void transformHeadBlock (int channel) noexcept;
    /** The head band's inverse transform of the kept blocks against partitions [first, end). */
    const float* headProducts (int channel, int firstPartition, int endPartition) noexcept;
    void convolveWholeBlock (int channel, float* out) noexcept;
    void startPartBlock (int channel) noexcept;
    void finishPartBlock (int channel) noexcept;
    void processBandSteps (int channel) noexcept;

    Band bands[maxBands];
    int bandCount = 0;
    int blockLength = 0;      // A
    int silentPartitions = 0; // the head band's first partitions that are all zero (the response's silent start)

    // Shared by both channels (process handles one at a time): scratch of the largest transform.
    Floats segmentBuffer;    // a segment's input, zero-padded, or a band's inverse transform
    Floats headOutput;       // the head band's inverse transform
    Floats headSum;          // the head band's spectrum sum
    Floats work;             // the transform's scratch
    Floats directTaps;       // the response's first A samples, last first, for the direct convolution
    Floats antiDenormalTone; // A samples of the tone added to the input, by the place in the block

    Floats overlapTail[numChannels];  // what the head band's transforms leave for the next block
    Floats blockOutput[numChannels];  // the head band's output for the block being filled
    Floats inputBlock[numChannels];   // A zeros, the block being filled, then A zeros
    Floats inputRing[numChannels];    // the latest input, for the bands beyond the head to take segments from
    Floats outputRing[numChannels];   // those bands' outputs, added ahead of where the head reads
    int ringLength = 0;               // a power of two, 4 x the largest segment
    int ringPosition[numChannels] {}; // the next sample's place in both rings
    int fillPosition[numChannels] {}; // samples of the head block already in

    JUCE_DECLARE_NON_COPYABLE (ConvolutionEngine)
};

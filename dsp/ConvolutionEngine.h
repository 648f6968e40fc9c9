#pragma once

#include "dsp/AlignedMemory.h"
#include "dsp/RealFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

/*  The spring reverb: a zero-latency, uniformly partitioned convolution of each of two channels with
    the built-in impulse response (BinaryData::Reverbm7min_wav).

    prepare (rate, blockSize) from prepareToPlay; process (samples, n, channel) in place on the audio
    thread. Everything that allocates (decoding, fading, normalising and resampling the response,
    cutting it into partitions and transforming them) runs on this object's own worker thread; until
    it has finished, and after every change of rate or block size until the new preparation has
    finished, process leaves the samples untouched. process never allocates, locks or waits, accepts
    any number of samples per call and replaces them with the fully wet signal.

    The response is cut into partitions of equal length; each input block is transformed once and its
    spectrum kept, so that every later block multiplies the kept spectra with the partitions' spectra.
    Key to the sizes: block length A (a power of two at or above the host's block size), FFT size
    N = 4A up to A = 128 and 2A beyond, partition length P = N - A, partition count B, kept input
    spectra C = B x (P / A). */
class ConvolutionEngine : public juce::Thread,
                          public AlignedAllocation // on the heap on a 32-byte boundary, like all its buffers
{
public:
    static constexpr int numChannels = 2;

    ConvolutionEngine();
    ~ConvolutionEngine() override;

    /** Message thread. Starts a preparation unless the engine is already prepared for this rate and
        block size, in which case only the running state is cleared. A rate that is not above zero
        leaves the engine not ready. */
    void prepare (double rate, int blockSize);

    /** Clears the running convolution state (input history, tails); does nothing unless ready.
        Called through prepare, never while process runs. */
    void reset() noexcept;

    /** Audio thread: convolves data in place. channel is 0 or 1; anything else is left alone. */
    void process (float* data, int numSamples, int channel) noexcept;

    /** True once a preparation has finished and process convolves. */
    bool isReady() const noexcept { return ready.load(); }

    /** Tests only: called by the worker each time it checks whether to stop, so that a test can
        slow a preparation down. Set before the first prepare. */
    void setPreparationStepHook (std::function<void()> hook) { preparationStepHook = std::move (hook); }

private:
    void run() override;
    /** The worker's check between two short steps of a preparation: true when it is to stop. */
    bool shouldStop();

    /** One preparation for the given settings; false when asked to exit part-way. */
    bool prepareFor (double rate, int requestedBlockSize);
    bool loadResponse (double rate);
    bool makePreparedResponse (double rate);
    bool partition (int requestedBlockSize);
    bool allocateBuffers();
    void freeBuffers() noexcept;
    void clearRunningState() noexcept;

    // Settings written by prepare, read by the worker when a preparation starts.
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 0 };

    // The hand-over: process sets busy before it looks at ready; the worker clears ready and then
    // waits for busy to clear before touching any buffer, and sets ready last.
    std::atomic<bool> ready { false };
    std::atomic<bool> busy { false };

    // prepare counts requests; the worker publishes ready only when none came in while it worked.
    juce::CriticalSection settingsLock;
    std::atomic<std::uint32_t> requestedPreparations { 0 };
    std::uint32_t handledPreparations = 0;
    std::function<void()> preparationStepHook;

    juce::AudioBuffer<float> loadedResponse;
    juce::AudioBuffer<float> preparedResponse;
    double preparedRate = 0.0;
    int usedResponseLength = 0; // samples of loadedResponse (at its own rate) that are used
    int preparedLength = 0;     // samples of preparedResponse (at the running rate) that are used

    RealFFTSetup* fftSetup = nullptr;
    float* overlapTail[numChannels] {}; // what the last full block's output leaves for the next ones
    float* inputBlock[numChannels] {};  // the block being filled, zeros up to the FFT size
    float* ifftOutput = nullptr;
    float** responseSpectra = nullptr;         // one spectrum per partition, pointing into responseSpectraBlock
    float** inputSpectra[numChannels] {};      // ring of the newest blocks' spectra, into inputSpectraBlock
    float* laterPartitionsSum[numChannels] {}; // older blocks against partitions 1 ... B-1, once per block
    float* spectrumSum = nullptr;
    float* work = nullptr;
    float* responseSpectraBlock = nullptr;    // partitionCount spectra in one allocation
    float* inputSpectraBlock[numChannels] {}; // inputSpectraCount spectra per channel in one allocation
    int fftSize = 0;                          // N
    int currentSlot[numChannels] {};          // where the spectrum of the block being filled goes
    int partitionCount = 0;                   // B
    int blockLength = 0;                      // A
    int fillPosition[numChannels] {};         // samples of the current block already in
    int inputSpectraCount = 0;                // C

    JUCE_DECLARE_NON_COPYABLE (ConvolutionEngine)
};

#include "dsp/ConvolutionEngine.h"

#include "dsp/AlignedMemory.h"
#include "dsp/Resampler.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double responseRate = 44100.0;  // rate the built-in response is recorded at
constexpr int usedResponseFrames = 70560; // 1.6 s of it
constexpr int fadeStart = 61740;          // 1.4 s: from here the response fades out linearly
constexpr float responseEnergy = 0.25f;   // sum of squares after normalising
constexpr int resamplerPadding = 32;      // zeros after the response for the resampler's tail
constexpr int smallestBlock = 8;          // gives the smallest FFT the transform supports (32)
constexpr int largestBlock = 1 << 20;     // keeps the size arithmetic far from overflow
constexpr int shortBlockLimit = 128;      // up to here the FFT is 4 blocks long, beyond 2
// Added to the input with alternating sign (a tone at half the rate, 160 dB down), so that a
// decaying input never takes the transforms into the slow denormal range.
constexpr float antiDenormal = 1e-8f;
constexpr int busyPollMilliseconds = 10;
constexpr int readPieceFrames = 8192; // the response is read in pieces, with a stop check after each

float* allocateFloats (int count) noexcept
{
    return static_cast<float*> (alignedMalloc (sizeof (float) * (std::size_t) count));
}

float** allocatePointers (int count) noexcept
{
    return static_cast<float**> (alignedMalloc (sizeof (float*) * (std::size_t) count));
}

int blockLengthFor (int requestedBlockSize) noexcept
{
    int length = smallestBlock;
    while (length < requestedBlockSize && length < largestBlock)
        length *= 2;
    return length;
}
} // namespace

ConvolutionEngine::ConvolutionEngine()
    : juce::Thread ({})
{
    loadedResponse.setSize (1, 0);
}

ConvolutionEngine::~ConvolutionEngine()
{
    // Waits for the worker however long its current step takes, and frees what it uses only once
    // it has ended. Its steps are short, so this is prompt. A timed stop would kill it by force: on
    // Linux it may then run on until its next cancellation point, into freed memory, or take the
    // host down.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    freeBuffers();
}

void ConvolutionEngine::prepare (double rate, int newBlockSize)
{
    {
        const juce::ScopedLock sl (settingsLock);

        if (rate != sampleRate.load() || newBlockSize != blockSize.load())
            ready.store (false);

        sampleRate.store (rate);
        blockSize.store (newBlockSize);

        if (ready.load())
        {
            reset();
            return;
        }

        // Counted even for an unusable rate, so that a preparation already under way for an
        // earlier setting does not publish itself as ready.
        requestedPreparations.fetch_add (1);
    }

    startThread(); // does nothing while the worker runs; it picks the request up itself
    notify();
}

void ConvolutionEngine::reset() noexcept
{
    // The same hand-over as process: busy before ready, so the worker never frees what is cleared here.
    busy.store (true);

    if (ready.load())
        clearRunningState();

    busy.store (false);
}

void ConvolutionEngine::run()
{
    while (! threadShouldExit())
    {
        double rate = 0.0;
        int size = 0;
        std::uint32_t request = 0;
        bool pending = false;

        {
            const juce::ScopedLock sl (settingsLock);
            request = requestedPreparations.load();
            pending = request != handledPreparations;
            rate = sampleRate.load();
            size = blockSize.load();
        }

        if (! pending)
        {
            wait (-1); // prepare and stopThread both notify
            continue;
        }

        // Whatever prepare did, no buffer is touched until the audio thread has left process.
        ready.store (false);

        while (busy.load())
        {
            if (shouldStop())
                return;

            wait (busyPollMilliseconds);
        }

        const bool usableRate = rate > 0.0 && std::isfinite (rate);

        if (usableRate && ! prepareFor (rate, size))
            return; // asked to exit, or the response or a buffer could not be had: stays not ready

        const juce::ScopedLock sl (settingsLock);
        handledPreparations = request;

        // A prepare that came in meanwhile asked for other settings: go round again instead.
        if (usableRate && requestedPreparations.load() == request)
            ready.store (true);
    }
}

bool ConvolutionEngine::shouldStop()
{
    if (preparationStepHook)
        preparationStepHook();

    return threadShouldExit();
}

bool ConvolutionEngine::prepareFor (double rate, int requestedBlockSize)
{
    if (! loadResponse (rate) || shouldStop())
        return false;

    if (! makePreparedResponse (rate) || shouldStop())
        return false;

    return partition (requestedBlockSize);
}

bool ConvolutionEngine::loadResponse (double rate)
{
    if (loadedResponse.getNumSamples() > 0)
    {
        // Loaded, faded and normalised once for the engine's lifetime; later runs use all of it.
        usedResponseLength = loadedResponse.getNumSamples();
        return true;
    }

    auto* stream =
        new juce::MemoryInputStream (BinaryData::Reverbm7min_wav, (size_t) BinaryData::Reverbm7min_wavSize, false);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return false;

    const double ratio = rate / reader->sampleRate;
    const int length = (int) std::min<juce::int64> (reader->lengthInSamples, usedResponseFrames);

    // Room for what is read, and below 44.1 kHz also for the rate the first preparation asked for.
    const int capacity = std::max (length, juce::roundToInt (std::ceil (length * ratio))) + resamplerPadding;
    loadedResponse.setSize (1, capacity);
    loadedResponse.clear();

    for (int start = 0; start < length; start += readPieceFrames)
    {
        if (shouldStop())
            return false;

        reader->read (&loadedResponse, start, std::min (readPieceFrames, length - start), start, true, false);
    }

    reader.reset();
    usedResponseLength = length;

    if (shouldStop())
        return false;

    float* samples = loadedResponse.getWritePointer (0);

    if (length > fadeStart + 1)
    {
        const float fadeSpan = (float) (length - fadeStart - 1);
        for (int i = fadeStart; i < length; ++i)
            samples[i] *= 1.0f - (float) (i - fadeStart) / fadeSpan;
    }

    float energy = 0.0f;
    for (int i = 0; i < length; ++i)
        energy += samples[i] * samples[i];

    if (energy > 0.0f)
        loadedResponse.applyGain (std::sqrt (responseEnergy) / std::sqrt (energy));

    return true;
}

bool ConvolutionEngine::makePreparedResponse (double rate)
{
    if (rate == responseRate)
    {
        preparedResponse.makeCopyOf (loadedResponse);
        preparedLength = usedResponseLength;
        preparedRate = rate;
        return true;
    }

    if (rate == preparedRate)
    {
        preparedLength = preparedResponse.getNumSamples();
        return true;
    }

    const int resampledLength = juce::roundToInt (std::ceil (usedResponseLength * (rate / responseRate)));
    preparedResponse.setSize (1, resampledLength + resamplerPadding);
    preparedResponse.clear();

    if (shouldStop())
        return false;

    Resampler resampler;
    resampler.prepare (responseRate, rate, usedResponseLength, resampledLength);
    resampler.reset();
    resampler.process (loadedResponse.getReadPointer (0), preparedResponse.getWritePointer (0),
                       [this] { return ! shouldStop(); });

    // Stopped part-way: the response is incomplete, and a later run must not take it as prepared.
    if (threadShouldExit())
        return false;

    // Resampled to more (or fewer) samples per second, the response would add up to more (or less)
    // per sample of input: its level is corrected by the ratio of the rates.
    preparedResponse.applyGain ((float) (responseRate / rate));

    preparedLength = resampledLength + resamplerPadding;
    preparedRate = rate;
    return true;
}

bool ConvolutionEngine::partition (int requestedBlockSize)
{
    // A block convolved with a partition P = N - A long fills exactly N samples, so nothing wraps
    // around. For short blocks the sweep over the partitions dominates the cost: an FFT of four
    // blocks makes each partition three blocks long, a third as many as with an FFT of two.
    const int newBlockLength = blockLengthFor (requestedBlockSize);
    const bool shortBlocks = newBlockLength <= shortBlockLimit;
    const int newFftSize = shortBlocks ? 4 * newBlockLength : 2 * newBlockLength;
    const int partitionLength = newFftSize - newBlockLength;
    const int newPartitionCount = preparedLength / partitionLength + 1;
    // A partition starts partitionLength / blockLength blocks after the previous one; that many
    // block spectra are kept per partition.
    const int newInputSpectraCount = shortBlocks ? 3 * newPartitionCount : newPartitionCount;

    if (fftSetup == nullptr || newFftSize != fftSize || newBlockLength != blockLength
        || newPartitionCount != partitionCount || newInputSpectraCount != inputSpectraCount)
    {
        freeBuffers();
        fftSize = newFftSize;
        blockLength = newBlockLength;
        partitionCount = newPartitionCount;
        inputSpectraCount = newInputSpectraCount;

        if (! allocateBuffers())
        {
            freeBuffers();
            return false;
        }
    }

    if (shouldStop())
        return false;

    const float* response = preparedResponse.getReadPointer (0);
    float* segment = inputBlock[0]; // free until clearRunningState below

    for (int partition = 0; partition < newPartitionCount; ++partition)
    {
        if (shouldStop())
            return false;

        const int start = partition * partitionLength;
        const int available = juce::jlimit (0, partitionLength, preparedLength - start);
        std::memcpy (segment, response + start, sizeof (float) * (std::size_t) available);
        std::fill (segment + available, segment + newFftSize, 0.0f);
        realFFTTransform (fftSetup, segment, responseSpectra[partition], work, realFFTForward);
    }

    clearRunningState();
    return true;
}

bool ConvolutionEngine::allocateBuffers()
{
    const int n = fftSize;
    fftSetup = realFFTNewSetup (n);
    ifftOutput = allocateFloats (n);
    spectrumSum = allocateFloats (n);
    work = allocateFloats (2 * n);
    responseSpectra = allocatePointers (partitionCount);
    responseSpectraBlock = allocateFloats (n * partitionCount);

    bool ok = fftSetup != nullptr && ifftOutput != nullptr && spectrumSum != nullptr && work != nullptr
        && responseSpectra != nullptr && responseSpectraBlock != nullptr;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        overlapTail[ch] = allocateFloats (n);
        inputBlock[ch] = allocateFloats (n);
        laterPartitionsSum[ch] = allocateFloats (n);
        inputSpectra[ch] = allocatePointers (inputSpectraCount);
        inputSpectraBlock[ch] = allocateFloats (n * inputSpectraCount);
        ok = ok && overlapTail[ch] != nullptr && inputBlock[ch] != nullptr && laterPartitionsSum[ch] != nullptr
            && inputSpectra[ch] != nullptr && inputSpectraBlock[ch] != nullptr;
    }

    if (! ok)
        return false;

    for (int partition = 0; partition < partitionCount; ++partition)
        responseSpectra[partition] = responseSpectraBlock + (std::size_t) partition * (std::size_t) n;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int slot = 0; slot < inputSpectraCount; ++slot)
            inputSpectra[ch][slot] = inputSpectraBlock[ch] + (std::size_t) slot * (std::size_t) n;

    return true;
}

void ConvolutionEngine::freeBuffers() noexcept
{
    realFFTDestroySetup (fftSetup);
    fftSetup = nullptr;

    for (auto** buffer : { &ifftOutput, &spectrumSum, &work, &responseSpectraBlock })
    {
        alignedFree (*buffer);
        *buffer = nullptr;
    }

    alignedFree (responseSpectra);
    responseSpectra = nullptr;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (auto** buffer : { &overlapTail[ch], &inputBlock[ch], &laterPartitionsSum[ch], &inputSpectraBlock[ch] })
        {
            alignedFree (*buffer);
            *buffer = nullptr;
        }

        alignedFree (inputSpectra[ch]);
        inputSpectra[ch] = nullptr;
    }

    fftSize = 0;
    blockLength = 0;
    partitionCount = 0;
    inputSpectraCount = 0;
}

void ConvolutionEngine::clearRunningState() noexcept
{
    const auto spectrumBytes = sizeof (float) * (std::size_t) fftSize;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::memset (inputBlock[ch], 0, spectrumBytes);
        std::memset (overlapTail[ch], 0, spectrumBytes);
        std::memset (laterPartitionsSum[ch], 0, spectrumBytes);
        std::memset (inputSpectraBlock[ch], 0, spectrumBytes * (std::size_t) inputSpectraCount);
        fillPosition[ch] = 0;
        currentSlot[ch] = 0;
    }
}

void ConvolutionEngine::process (float* data, int numSamples, int channel) noexcept
{
    if (data == nullptr || numSamples <= 0 || channel < 0 || channel >= numChannels)
        return;

    // busy before ready: once the worker has seen busy clear after clearing ready, no call of ours
    // can still be inside the buffers.
    busy.store (true);

    if (! ready.load())
    {
        busy.store (false);
        return;
    }

    const int block = blockLength;
    const int fft = fftSize;
    const int partitions = partitionCount;
    const int slots = inputSpectraCount;
    const int blocksPerPartition = slots / partitions;
    const float scale = 1.0f / (float) fft;

    float* current = inputBlock[channel];
    float* tail = overlapTail[channel];
    float* later = laterPartitionsSum[channel];
    float** spectra = inputSpectra[channel];

    for (int done = 0; done < numSamples;)
    {
        const int filled = fillPosition[channel];
        const int count = std::min (block - filled, numSamples - done);

        std::memcpy (current + filled, data + done, sizeof (float) * (std::size_t) count);

        for (int j = 0; j < count; j += 2)
            current[filled + j] += antiDenormal;
        for (int j = 1; j < count; j += 2)
            current[filled + j] -= antiDenormal;

        // The block so far (zeros beyond) meets the first partition in every chunk, so there is no latency.
        float* currentSpectrum = spectra[currentSlot[channel]];
        realFFTTransform (fftSetup, current, currentSpectrum, work, realFFTForward);

        if (filled == 0)
        {
            // Older blocks against the later partitions do not change within a block: once per block.
            std::memset (later, 0, sizeof (float) * (std::size_t) fft);
            int slot = currentSlot[channel];

            for (int partition = 1; partition < partitions; ++partition)
            {
                slot += blocksPerPartition;
                if (slot >= slots)
                    slot -= slots;

                realFFTConvolveAccumulate (fftSetup, spectra[slot], responseSpectra[partition], later, scale);
            }
        }

        std::memcpy (spectrumSum, later, sizeof (float) * (std::size_t) fft);
        realFFTConvolveAccumulate (fftSetup, currentSpectrum, responseSpectra[0], spectrumSum, scale);
        realFFTTransform (fftSetup, spectrumSum, ifftOutput, work, realFFTBackward);

        juce::FloatVectorOperations::add (data + done, ifftOutput + filled, tail + filled, count);

        fillPosition[channel] = filled + count;

        if (fillPosition[channel] == block)
        {
            // The block is complete: its output beyond the block joins the tail for the next blocks,
            // and the ring moves on so that this block's spectrum becomes one block older.
            std::memset (current, 0, sizeof (float) * (std::size_t) block);
            fillPosition[channel] = 0;
            juce::FloatVectorOperations::add (ifftOutput + block, tail + block, fft - 2 * block);
            std::memcpy (tail, ifftOutput + block, sizeof (float) * (std::size_t) (fft - block));
            currentSlot[channel] = currentSlot[channel] == 0 ? slots - 1 : currentSlot[channel] - 1;
        }

        done += count;
    }

    busy.store (false);
}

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
constexpr float antiDenormal = 1e-8f;
constexpr int busyPollMilliseconds = 10;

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
    int a = smallestBlock;
    while (a < requestedBlockSize && a < largestBlock)
        a *= 2;
    return a;
}
} // namespace

ConvolutionEngine::ConvolutionEngine()
    : juce::Thread ({})
{
    loadedResponse.setSize (1, 0);
}

ConvolutionEngine::~ConvolutionEngine()
{
    // The worker checks for this in every long loop, so it leaves well within the timeout and is
    // never killed by force (which would take the host down on Linux).
    stopThread (1000);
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
    if (! ready.load())
        return;

    clearRunningState();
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
            if (threadShouldExit())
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

bool ConvolutionEngine::prepareFor (double rate, int requestedBlockSize)
{
    if (! loadResponse (rate) || threadShouldExit())
        return false;

    if (! makePreparedResponse (rate) || threadShouldExit())
        return false;

    return partition (requestedBlockSize);
}

bool ConvolutionEngine::loadResponse (double rate)
{
    if (loadedResponse.getNumSamples() > 0)
    {
        // Loaded, faded and normalised once for the engine's lifetime; later runs use all of it.
        usedLength = loadedResponse.getNumSamples();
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
    reader->read (&loadedResponse, 0, length, 0, true, false);
    reader.reset();
    usedLength = length;

    if (threadShouldExit())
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
        irLength = usedLength;
        preparedRate = rate;
        return true;
    }

    if (rate == preparedRate)
    {
        irLength = preparedResponse.getNumSamples();
        return true;
    }

    const int resampledLength = juce::roundToInt (std::ceil (usedLength * (rate / responseRate)));
    preparedResponse.setSize (1, resampledLength + resamplerPadding);
    preparedResponse.clear();

    if (threadShouldExit())
        return false;

    Resampler resampler;
    resampler.prepare (responseRate, rate, usedLength, resampledLength);
    resampler.reset();
    resampler.process (loadedResponse.getReadPointer (0), preparedResponse.getWritePointer (0));

    irLength = resampledLength + resamplerPadding;
    preparedRate = rate;
    return true;
}

bool ConvolutionEngine::partition (int requestedBlockSize)
{
    const int a = blockLengthFor (requestedBlockSize);
    const int n = a <= shortBlockLimit ? 4 * a : 2 * a;
    const int p = n - a;
    const int b = irLength / p + 1;
    const int c = a <= shortBlockLimit ? 3 * b : b;

    if (fftSetup == nullptr || n != fftSize || a != blockLength || b != partitionCount || c != fdlLength)
    {
        freeBuffers();
        fftSize = n;
        blockLength = a;
        partitionCount = b;
        fdlLength = c;

        if (! allocateBuffers())
        {
            freeBuffers();
            return false;
        }
    }

    if (threadShouldExit())
        return false;

    const float* response = preparedResponse.getReadPointer (0);
    float* segment = input[0];

    for (int l = 0; l < b; ++l)
    {
        if (threadShouldExit())
            return false;

        const int start = l * p;
        const int available = juce::jlimit (0, p, irLength - start);
        std::memcpy (segment, response + start, sizeof (float) * (std::size_t) available);
        std::fill (segment + available, segment + n, 0.0f);
        realFFTTransform (fftSetup, segment, responseSpectra[l], work, realFFTForward);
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
        overlap[ch] = allocateFloats (n);
        input[ch] = allocateFloats (n);
        accumulator[ch] = allocateFloats (n);
        fdl[ch] = allocatePointers (fdlLength);
        fdlBlock[ch] = allocateFloats (n * fdlLength);
        ok = ok && overlap[ch] != nullptr && input[ch] != nullptr && accumulator[ch] != nullptr && fdl[ch] != nullptr
            && fdlBlock[ch] != nullptr;
    }

    if (! ok)
        return false;

    for (int l = 0; l < partitionCount; ++l)
        responseSpectra[l] = responseSpectraBlock + (std::size_t) l * (std::size_t) n;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int s = 0; s < fdlLength; ++s)
            fdl[ch][s] = fdlBlock[ch] + (std::size_t) s * (std::size_t) n;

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
        for (auto** buffer : { &overlap[ch], &input[ch], &accumulator[ch], &fdlBlock[ch] })
        {
            alignedFree (*buffer);
            *buffer = nullptr;
        }

        alignedFree (fdl[ch]);
        fdl[ch] = nullptr;
    }

    fftSize = 0;
    blockLength = 0;
    partitionCount = 0;
    fdlLength = 0;
}

void ConvolutionEngine::clearRunningState() noexcept
{
    const auto spectrumBytes = sizeof (float) * (std::size_t) fftSize;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::memset (input[ch], 0, spectrumBytes);
        std::memset (overlap[ch], 0, spectrumBytes);
        std::memset (accumulator[ch], 0, spectrumBytes);
        std::memset (fdlBlock[ch], 0, spectrumBytes * (std::size_t) fdlLength);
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

    const int a = blockLength;
    const int n = fftSize;
    const int b = partitionCount;
    const int c = fdlLength;
    const int stride = c / b;
    const float scale = 1.0f / (float) n;

    float* block = input[channel];
    float* tail = overlap[channel];
    float* older = accumulator[channel];
    float** line = fdl[channel];

    for (int done = 0; done < numSamples;)
    {
        const int g = fillPosition[channel];
        const int e = std::min (a - g, numSamples - done);

        std::memcpy (block + g, data + done, sizeof (float) * (std::size_t) e);

        for (int j = 0; j < e; j += 2)
            block[g + j] += antiDenormal;
        for (int j = 1; j < e; j += 2)
            block[g + j] -= antiDenormal;

        // The block so far (zeros beyond) meets the first partition in every chunk, so there is no latency.
        float* current = line[currentSlot[channel]];
        realFFTTransform (fftSetup, block, current, work, realFFTForward);

        if (g == 0)
        {
            // Older blocks against the later partitions: once per block.
            std::memset (older, 0, sizeof (float) * (std::size_t) n);
            int slot = currentSlot[channel];

            for (int i = 1; i < b; ++i)
            {
                slot += stride;
                if (slot >= c)
                    slot -= c;

                realFFTConvolveAccumulate (fftSetup, line[slot], responseSpectra[i], older, scale);
            }
        }

        std::memcpy (spectrumSum, older, sizeof (float) * (std::size_t) n);
        realFFTConvolveAccumulate (fftSetup, current, responseSpectra[0], spectrumSum, scale);
        realFFTTransform (fftSetup, spectrumSum, ifftOutput, work, realFFTBackward);

        juce::FloatVectorOperations::add (data + done, ifftOutput + g, tail + g, e);

        fillPosition[channel] = g + e;

        if (fillPosition[channel] == a)
        {
            std::memset (block, 0, sizeof (float) * (std::size_t) a);
            fillPosition[channel] = 0;
            juce::FloatVectorOperations::add (ifftOutput + a, tail + a, n - 2 * a);
            std::memcpy (tail, ifftOutput + a, sizeof (float) * (std::size_t) (n - a));
            currentSlot[channel] = currentSlot[channel] == 0 ? c - 1 : currentSlot[channel] - 1;
        }

        done += e;
    }

    busy.store (false);
}

#include "dsp/ConvolutionEngine.h"

#include "dsp/AlignedMemory.h"
#include "dsp/Resampler.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

namespace
{
constexpr double responseRate = 44100.0;  // rate the built-in response is recorded at
constexpr int usedResponseFrames = 70560; // 1.6 s of it
constexpr int fadeStart = 61740;          // 1.4 s: from here the response fades out linearly
constexpr float responseEnergy = 0.25f;   // sum of squares after normalising
constexpr int resamplerPadding = 32;      // zeros after the response for the resampler's tail
// The head block: the time unit of every band, convolved directly when a call brings it in pieces.
// Short enough that the direct convolution stays cheap, long enough that the head band's
// transforms are few. Where the response's silent start covers a longer block, that block needs no
// direct convolution and halves the head band's transforms and products per sample; but where the
// silence lasts past the whole head band of short blocks, that band has nothing to do at all.
constexpr int headBlock = 64;
constexpr int longHeadBlock = 128;
constexpr int bandGrowth = 8; // each band's segments are this many times the previous band's
// Added to the input with alternating sign (a tone at half the rate, 160 dB down), so that a
// decaying input never takes the transforms into the slow denormal range.
constexpr float antiDenormal = 1e-8f;
constexpr int busyPollMilliseconds = 10;
constexpr int readPieceFrames = 8192; // the response is read in pieces, with a stop check after each

float* allocateFloats (int count) noexcept
{
    return static_cast<float*> (alignedMalloc (sizeof (float) * (std::size_t) count));
}

struct BandPlan
{
    int segment;
    int start;
    int partitions;
};

/** The bands for a response of the given length and head block; returns how many. The head band
    starts after the directly convolved block, the band after it one of its segments in, every
    later band two of its segments in; a band ends where the next one starts; a next band follows
    only while it would hold more than two partitions. */
int planBands (int length, int block, BandPlan* plan, int maxBands) noexcept
{
    int count = 0;
    juce::int64 segment = block, start = 0;

    for (;;)
    {
        const juce::int64 nextSegment = segment * bandGrowth;
        const juce::int64 nextStart = count == 0 ? nextSegment : 2 * nextSegment;
        const bool last = count + 1 == maxBands || length <= nextStart + 2 * nextSegment;
        const juce::int64 end = last ? length : nextStart;
        plan[count++] = { (int) segment, (int) start,
                          (int) std::max<juce::int64> (1, (end - start + segment - 1) / segment) };

        if (last)
            return count;

        segment = nextSegment;
        start = nextStart;
    }
}

/** Sum of a[i] b[i] for n a multiple of 16; b need not be aligned. The same order of additions
    for every call, so the output does not depend on how calls cut the signal. */
float dotProduct (const float* a, const float* b, int n) noexcept
{
    __m128 sum0 = _mm_setzero_ps(), sum1 = _mm_setzero_ps(), sum2 = _mm_setzero_ps(), sum3 = _mm_setzero_ps();

    for (int i = 0; i < n; i += 16)
    {
        sum0 = _mm_add_ps (sum0, _mm_mul_ps (_mm_load_ps (a + i), _mm_loadu_ps (b + i)));
        sum1 = _mm_add_ps (sum1, _mm_mul_ps (_mm_load_ps (a + i + 4), _mm_loadu_ps (b + i + 4)));
        sum2 = _mm_add_ps (sum2, _mm_mul_ps (_mm_load_ps (a + i + 8), _mm_loadu_ps (b + i + 8)));
        sum3 = _mm_add_ps (sum3, _mm_mul_ps (_mm_load_ps (a + i + 12), _mm_loadu_ps (b + i + 12)));
    }

    const __m128 sum = _mm_add_ps (_mm_add_ps (sum0, sum1), _mm_add_ps (sum2, sum3));
    const __m128 pairs = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    return _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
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

void ConvolutionEngine::prepare (double rate)
{
    {
        const juce::ScopedLock sl (settingsLock);

        if (rate != sampleRate.load())
            ready.store (false);

        sampleRate.store (rate);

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

void ConvolutionEngine::waitWhilePreparing()
{
    // Bounded by the worker: it handles the request, or fails or is stopped and ends. The timeout
    // only covers the moment between its last signal and its end.
    while (! ready.load() && requestedPreparations.load() != handledPreparations.load() && isThreadRunning()
           && ! threadShouldExit())
        preparationEnded.wait (busyPollMilliseconds);
}

void ConvolutionEngine::run()
{
    // However the worker ends (stopped, or a preparation failed), a waiter looks again.
    const juce::ScopeGuard signalEnd { [this] { preparationEnded.signal(); } };

    while (! threadShouldExit())
    {
        double rate = 0.0;
        std::uint32_t request = 0;
        bool pending = false;

        {
            const juce::ScopedLock sl (settingsLock);
            request = requestedPreparations.load();
            pending = request != handledPreparations.load();
            rate = sampleRate.load();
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

        if (usableRate && ! prepareFor (rate))
            return; // asked to exit, or the response or a buffer could not be had: stays not ready

        {
            const juce::ScopedLock sl (settingsLock);

            // A prepare that came in meanwhile asked for other settings: go round again instead.
            if (usableRate && requestedPreparations.load() == request)
                ready.store (true);

            handledPreparations.store (request);
        }

        preparationEnded.signal();
    }
}

bool ConvolutionEngine::shouldStop()
{
    if (preparationStepHook)
        preparationStepHook();

    return threadShouldExit();
}

bool ConvolutionEngine::prepareFor (double rate)
{
    if (! loadResponse (rate) || shouldStop())
        return false;

    if (! makePreparedResponse (rate) || shouldStop())
        return false;

    return partition();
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

    // A converter just prepared is in its first state: no reset, which would design its filter again.
    Resampler resampler;
    resampler.prepare (responseRate, rate, usedResponseLength, resampledLength);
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

bool ConvolutionEngine::partition()
{
    const float* response = preparedResponse.getReadPointer (0);
    const int silence =
        (int) (std::find_if (response, response + preparedLength, [] (float v) { return v != 0.0f; }) - response);
    const bool longHead = silence >= longHeadBlock && silence < headBlock * bandGrowth;
    const int newBlockLength = longHead ? longHeadBlock : headBlock;
    BandPlan plan[maxBands];
    const int newBandCount = planBands (preparedLength, newBlockLength, plan, maxBands);

    bool samePlan = newBlockLength == blockLength && newBandCount == bandCount;

    for (int b = 0; samePlan && b < newBandCount; ++b)
        samePlan = plan[b].segment == bands[b].segment && plan[b].start == bands[b].start
            && plan[b].partitions == bands[b].partitions;

    if (! samePlan)
    {
        freeBuffers();
        blockLength = newBlockLength;
        bandCount = newBandCount;

        for (int b = 0; b < newBandCount; ++b)
        {
            bands[b].segment = plan[b].segment;
            bands[b].start = plan[b].start;
            bands[b].partitions = plan[b].partitions;
        }

        if (! allocateBuffers())
        {
            freeBuffers();
            return false;
        }
    }

    float* taps = directTaps.get();

    for (int i = 0; i < blockLength; ++i)
    {
        const int lag = blockLength - 1 - i;
        taps[i] = lag < preparedLength ? response[lag] : 0.0f;
    }

    // The response starts with silence at common rates: products with partitions in it add nothing.
    silentPartitions = std::min (silence / blockLength, bands[0].partitions);

    float* segment = segmentBuffer.get(); // free until clearRunningState below

    for (int b = 0; b < bandCount; ++b)
    {
        const Band& band = bands[b];
        const int length = band.segment;

        for (int partition = 0; partition < band.partitions; ++partition)
        {
            if (shouldStop())
                return false;

            const int start = band.start + partition * length;
            const int available = juce::jlimit (0, length, preparedLength - start);
            std::memcpy (segment, response + start, sizeof (float) * (std::size_t) available);
            std::fill (segment + available, segment + 2 * length, 0.0f);
            // Scaled here for the inverse transforms, once rather than at every product.
            float* spectrum = band.responseSpectra.get() + (std::size_t) partition * 2 * length;
            realFFTTransform (band.fft.get(), segment, spectrum, work.get(), realFFTForward);
            juce::FloatVectorOperations::multiply (spectrum, 1.0f / (float) (2 * length), 2 * length);
        }
    }

    clearRunningState();
    return true;
}

void ConvolutionEngine::FreeAligned::operator() (void* block) const noexcept
{
    alignedFree (block);
}

void ConvolutionEngine::FreeSetup::operator() (RealFFTSetup* setup) const noexcept
{
    realFFTDestroySetup (setup);
}

bool ConvolutionEngine::allocateBuffers()
{
    const auto floats = [] (std::size_t count) { return Floats (allocateFloats ((int) count)); };
    const int head = 2 * blockLength;
    const int largest = 2 * bands[bandCount - 1].segment;
    bool ok = true;

    for (int b = 0; b < bandCount; ++b)
    {
        Band& band = bands[b];
        const auto spectra = (std::size_t) band.partitions * 2 * (std::size_t) band.segment;
        band.fft.reset (realFFTNewSetup (2 * band.segment));
        band.responseSpectra = floats (spectra);
        ok = ok && band.fft != nullptr && band.responseSpectra != nullptr;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            band.inputSpectra[ch] = floats (spectra);
            band.spectrumSum[ch] = floats ((std::size_t) (2 * band.segment));
            ok = ok && band.inputSpectra[ch] != nullptr && band.spectrumSum[ch] != nullptr;
        }
    }

    // Room for a segment that ended a few blocks ago, and for a band's output from one segment
    // ahead to three segments ahead of where the head reads.
    ringLength = bandCount > 1 ? 2 * largest : 0;

    segmentBuffer = floats ((std::size_t) largest);
    headOutput = floats ((std::size_t) head);
    headSum = floats ((std::size_t) head);
    work = floats ((std::size_t) (2 * largest));
    directTaps = floats ((std::size_t) blockLength);
    antiDenormalTone = floats ((std::size_t) blockLength);
    ok = ok && segmentBuffer != nullptr && headOutput != nullptr && headSum != nullptr && work != nullptr
        && directTaps != nullptr && antiDenormalTone != nullptr;

    if (ok)
        for (int i = 0; i < blockLength; ++i)
            antiDenormalTone[i] = i % 2 == 0 ? antiDenormal : -antiDenormal;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        overlapTail[ch] = floats ((std::size_t) blockLength);
        blockOutput[ch] = floats ((std::size_t) blockLength);
        inputBlock[ch] = floats ((std::size_t) (3 * blockLength));
        ok = ok && overlapTail[ch] != nullptr && blockOutput[ch] != nullptr && inputBlock[ch] != nullptr;

        if (ringLength > 0)
        {
            inputRing[ch] = floats ((std::size_t) ringLength);
            outputRing[ch] = floats ((std::size_t) ringLength);
            ok = ok && inputRing[ch] != nullptr && outputRing[ch] != nullptr;
        }
    }

    return ok;
}

void ConvolutionEngine::freeBuffers() noexcept
{
    for (auto& band : bands)
        band = Band {};

    for (auto* buffer : { &segmentBuffer, &headOutput, &headSum, &work, &directTaps, &antiDenormalTone })
        buffer->reset();

    for (int ch = 0; ch < numChannels; ++ch)
        for (auto* buffer : { &overlapTail[ch], &blockOutput[ch], &inputBlock[ch], &inputRing[ch], &outputRing[ch] })
            buffer->reset();

    bandCount = 0;
    blockLength = 0;
    ringLength = 0;
}

void ConvolutionEngine::clearRunningState() noexcept
{
    const auto clear = [] (Floats& buffer, int count)
    { std::memset (buffer.get(), 0, sizeof (float) * (std::size_t) count); };

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int b = 0; b < bandCount; ++b)
        {
            Band& band = bands[b];
            clear (band.inputSpectra[ch], band.partitions * 2 * band.segment);
            clear (band.spectrumSum[ch], 2 * band.segment);
            band.newestSpectrum[ch] = 0;
        }

        clear (inputBlock[ch], 3 * blockLength);
        clear (overlapTail[ch], blockLength);
        clear (blockOutput[ch], blockLength);

        if (ringLength > 0)
        {
            clear (inputRing[ch], ringLength);
            clear (outputRing[ch], ringLength);
        }

        fillPosition[ch] = 0;
        ringPosition[ch] = 0;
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
    const bool laterBands = bandCount > 1;
    const float* taps = directTaps.get();
    float* current = inputBlock[channel].get() + block; // zeros before it, for the direct convolution
    const float* headBand = blockOutput[channel].get();

    for (int done = 0; done < numSamples;)
    {
        const int filled = fillPosition[channel];
        const int count = std::min (block - filled, numSamples - done);
        const bool wholeBlock = count == block;
        float* in = current + filled;
        float* out = data + done;

        if (filled == 0 && ! wholeBlock)
            startPartBlock (channel);

        // The sign follows the place in the block, so the output does not depend on how calls cut it.
        juce::FloatVectorOperations::add (in, out, antiDenormalTone.get() + filled, count);

        if (laterBands)
            std::memcpy (inputRing[channel].get() + ringPosition[channel], in, sizeof (float) * (std::size_t) count);

        if (wholeBlock)
        {
            convolveWholeBlock (channel, out);
        }
        else if (silentPartitions > 0)
        {
            // The response's first block is silent: nothing of this block sounds before it is complete.
            std::memcpy (out, headBand + filled, sizeof (float) * (std::size_t) count);
        }
        else
        {
            // The response's first block meets the samples of this block directly, each at once;
            // what earlier blocks give through it is in the head band's output already. Taps that
            // would only meet the zeros before the block are skipped, 16 at a time.
            for (int j = 0; j < count; ++j)
            {
                const int place = filled + j;
                const int firstTap = (block - 1 - place) & ~15;
                out[j] =
                    dotProduct (taps + firstTap, in + j + 1 - block + firstTap, block - firstTap) + headBand[place];
            }
        }

        if (laterBands)
        {
            // The later bands' share, added there well before now; cleared for their next round.
            float* fromBands = outputRing[channel].get() + ringPosition[channel];
            juce::FloatVectorOperations::add (out, fromBands, count);
            std::memset (fromBands, 0, sizeof (float) * (std::size_t) count);
            ringPosition[channel] = (ringPosition[channel] + count) & (ringLength - 1);
        }

        fillPosition[channel] = filled + count;

        if (fillPosition[channel] == block)
        {
            fillPosition[channel] = 0;

            if (! wholeBlock)
                finishPartBlock (channel);

            if (laterBands)
                processBandSteps (channel);
        }

        done += count;
    }

    busy.store (false);
}

void ConvolutionEngine::transformHeadBlock (int channel) noexcept
{
    Band& head = bands[0];

    if (silentPartitions >= head.partitions) // a block's spectrum would meet only silence
        return;

    const int fft = 2 * blockLength;
    int& newest = head.newestSpectrum[channel];
    newest = newest == 0 ? head.partitions - 1 : newest - 1;
    realFFTTransform (head.fft.get(), inputBlock[channel].get() + blockLength, // zeros follow
                      head.inputSpectra[channel].get() + (std::size_t) newest * (std::size_t) fft, work.get(),
                      realFFTForward);
}

const float* ConvolutionEngine::headProducts (int channel, int firstPartition, int endPartition) noexcept
{
    // The newest kept block meets firstPartition, each older one the partition after.
    Band& head = bands[0];
    const int fft = 2 * blockLength;
    const float* spectra = head.inputSpectra[channel].get();
    float* sum = headSum.get();
    std::memset (sum, 0, sizeof (float) * (std::size_t) fft);
    const int first = std::max (firstPartition, silentPartitions);
    int slot = (head.newestSpectrum[channel] + first - firstPartition) % head.partitions;
    float* output = headOutput.get();

    if (first >= endPartition)
    {
        std::memset (output, 0, sizeof (float) * (std::size_t) fft);
        return output;
    }

    for (int partition = first; partition < endPartition; ++partition)
    {
        realFFTConvolveAccumulate (head.fft.get(), spectra + (std::size_t) slot * (std::size_t) fft,
                                   head.responseSpectra.get() + (std::size_t) partition * (std::size_t) fft, sum);
        slot = slot + 1 == head.partitions ? 0 : slot + 1;
    }

    realFFTTransform (head.fft.get(), sum, output, work.get(), realFFTBackward);
    return output;
}

void ConvolutionEngine::convolveWholeBlock (int channel, float* out) noexcept
{
    // The whole block is here: it meets the first partition through the same transform that keeps
    // it for the later ones, with no direct convolution. What it leaves for the next block is kept.
    const int block = blockLength;
    transformHeadBlock (channel);
    const float* output = headProducts (channel, 0, bands[0].partitions);
    float* tail = overlapTail[channel].get();
    juce::FloatVectorOperations::add (out, output, tail, block);
    std::memcpy (tail, output + block, sizeof (float) * (std::size_t) block);
}

void ConvolutionEngine::startPartBlock (int channel) noexcept
{
    // A block that comes in pieces: the earlier blocks' output through the partitions after the
    // first, made before its first sample; the block itself meets the first partition directly.
    const int block = blockLength;
    const float* output = headProducts (channel, 1, bands[0].partitions);
    float* tail = overlapTail[channel].get();
    juce::FloatVectorOperations::add (blockOutput[channel].get(), output, tail, block);
    std::memcpy (tail, output + block, sizeof (float) * (std::size_t) block);
}

void ConvolutionEngine::finishPartBlock (int channel) noexcept
{
    // Kept for the later partitions; and what it gives the next block through the first partition
    // (the direct convolution stopped at its end) is added to the tail.
    const int block = blockLength;
    transformHeadBlock (channel);

    if (silentPartitions > 0)
        return;

    const float* output = headProducts (channel, 0, 1);
    juce::FloatVectorOperations::add (overlapTail[channel].get(), output + block, block);
}

void ConvolutionEngine::processBandSteps (int channel) noexcept
{
    const int position = ringPosition[channel]; // a block boundary
    const int blockIndex = position / blockLength;
    const int ringMask = ringLength - 1;

    for (int b = 1; b < bandCount; ++b)
    {
        Band& band = bands[b];
        const int length = band.segment;
        const int fft = 2 * length;
        const int period = length / blockLength; // blocks per segment, a power of two

        // A band starting one segment in does all its work as the segment ends: its output is due at
        // once. Any later band b transforms a segment in the b-th block after it ended and transforms
        // back in the b-th block before its output is due: no two of them do either in the same block.
        const int step = blockIndex & (period - 1);
        const bool atOnce = band.start == length;
        const int transformStep = atOnce ? 0 : b - 1;
        const int inverseStep = atOnce ? 0 : period - b;

        if (step < transformStep || step > inverseStep)
            continue;

        // The segment these steps work for ended `step` blocks ago.
        const int segmentEnd = (position - step * blockLength) & ringMask;
        float* spectra = band.inputSpectra[channel].get();
        float* sum = band.spectrumSum[channel].get();
        int& newest = band.newestSpectrum[channel];

        if (step == transformStep)
        {
            newest = newest == 0 ? band.partitions - 1 : newest - 1;

            const int from = (segmentEnd - length) & ringMask;
            const int first = std::min (length, ringLength - from);
            float* segment = segmentBuffer.get();
            std::memcpy (segment, inputRing[channel].get() + from, sizeof (float) * (std::size_t) first);
            std::memcpy (segment + first, inputRing[channel].get(), sizeof (float) * (std::size_t) (length - first));
            std::memset (segment + length, 0, sizeof (float) * (std::size_t) length);
            realFFTTransform (band.fft.get(), segment, spectra + (std::size_t) newest * (std::size_t) fft, work.get(),
                              realFFTForward);
            std::memset (sum, 0, sizeof (float) * (std::size_t) fft);
        }

        // The products with the partitions, shared out evenly from the transform to the inverse.
        const auto steps = (juce::int64) (inverseStep - transformStep + 1);
        const int firstPartition = (int) (band.partitions * (juce::int64) (step - transformStep) / steps);
        const int endPartition = (int) (band.partitions * (juce::int64) (step - transformStep + 1) / steps);
        int slot = (newest + firstPartition) % band.partitions;

        for (int partition = firstPartition; partition < endPartition; ++partition)
        {
            realFFTConvolveAccumulate (band.fft.get(), spectra + (std::size_t) slot * (std::size_t) fft,
                                       band.responseSpectra.get() + (std::size_t) partition * (std::size_t) fft, sum);
            slot = slot + 1 == band.partitions ? 0 : slot + 1;
        }

        if (step == inverseStep)
        {
            // Partition k met the segment k segments older: all of it starts where the band starts,
            // counted from the segment's first sample.
            float* output = segmentBuffer.get();
            realFFTTransform (band.fft.get(), sum, output, work.get(), realFFTBackward);

            const int to = (segmentEnd + band.start - length) & ringMask;
            const int first = std::min (fft, ringLength - to);
            float* ring = outputRing[channel].get();
            juce::FloatVectorOperations::add (ring + to, output, first);
            juce::FloatVectorOperations::add (ring, output + first, fft - first);
        }
    }
}

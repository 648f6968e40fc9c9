// The audio thread neither allocates nor locks: this program counts every heap allocation and
// release, and every mutex taken, on a thread while it is flagged as the audio thread, and runs the
// processor through every algorithm combination, parameter changes from another thread, each
// delay mode, sync type and delay model, mono and stereo, and blocks shorter and longer than
// prepared.
//
// Without sanitizers the C library's allocator and the pthread locks are replaced in this program
// (glibc supports replacing malloc in the executable), so allocations by C code and JUCE's
// CriticalSection, std::mutex and WaitableEvent are all seen. The sanitizers bring their own
// malloc and lock interceptors, so under them only C++ allocations are counted, by replacing
// operator new and delete.

#include "fixtures/ProcessorSetup.h"
#include "fixtures/ReverbReady.h"
#include "fixtures/TestFolders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <new>
#include <random>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVANE_COUNT_LIBC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORVANE_COUNT_LIBC 0
#endif
#endif
#ifndef QUORVANE_COUNT_LIBC
#define QUORVANE_COUNT_LIBC 1
#endif

namespace
{
// Constant-initialised, so that reading it needs no allocation of its own.
thread_local bool flaggedAsAudioThread = false;
std::atomic<long> heapCalls { 0 };
std::atomic<long> lockCalls { 0 };

void noteHeapCall() noexcept
{
    if (flaggedAsAudioThread)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

[[maybe_unused]] void noteLockCall() noexcept
{
    if (flaggedAsAudioThread)
        lockCalls.fetch_add (1, std::memory_order_relaxed);
}

/** While it lives, the calling thread counts as the audio thread. */
struct AudioThreadFlag
{
    AudioThreadFlag() noexcept { flaggedAsAudioThread = true; }
    ~AudioThreadFlag() { flaggedAsAudioThread = false; }
};

struct Counts
{
    long heap = 0;
    long locks = 0;
};

Counts takeCounts() noexcept
{
    return { heapCalls.exchange (0), lockCalls.exchange (0) };
}
} // namespace

#if QUORVANE_COUNT_LIBC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        noteHeapCall();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteHeapCall();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        noteHeapCall();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteHeapCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteHeapCall();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free (void* p)
    {
        if (p != nullptr)
            noteHeapCall();
        __libc_free (p);
    }
}

namespace
{
/** The C library's own function behind one that this program replaces, looked up once. */
template <typename Function>
Function realFunction (std::atomic<Function>& cache, const char* name) noexcept
{
    auto f = cache.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        cache.store (f, std::memory_order_release);
    }
    return f;
}

using MutexFunction = int (*) (pthread_mutex_t*);
using RwlockFunction = int (*) (pthread_rwlock_t*);
std::atomic<MutexFunction> realMutexLock { nullptr }, realMutexTrylock { nullptr };
std::atomic<RwlockFunction> realRdlock { nullptr }, realWrlock { nullptr };
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        noteLockCall();
        return realFunction (realMutexLock, "pthread_mutex_lock") (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        noteLockCall();
        return realFunction (realMutexTrylock, "pthread_mutex_trylock") (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        noteLockCall();
        return realFunction (realRdlock, "pthread_rwlock_rdlock") (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        noteLockCall();
        return realFunction (realWrlock, "pthread_rwlock_wrlock") (l);
    }
}
#else
void* operator new (std::size_t size)
{
    noteHeapCall();
    if (void* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteHeapCall();
    return std::malloc (size > 0 ? size : 1);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteHeapCall();
    const auto a = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

void operator delete (void* p) noexcept
{
    if (p != nullptr)
        noteHeapCall();
    std::free (p);
}

void operator delete[] (void* p) noexcept
{
    operator delete (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    operator delete (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    operator delete (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    operator delete (p);
}

void operator delete[] (void* p, std::align_val_t) noexcept
{
    operator delete (p);
}

void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    operator delete (p);
}

void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    operator delete (p);
}
#endif

namespace
{
/** A host's transport: a tempo for the "Host" sync type. */
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (133.0);
        position.setIsPlaying (true);
        return position;
    }
};

constexpr double rate = 48000.0;
constexpr int preparedBlock = 256;
// Under the sanitizers only C++ allocations are counted, and every block costs many times more:
// fewer blocks there.
constexpr int blocksPerStep = QUORVANE_COUNT_LIBC ? 4 : 1;

/** A processor with its data folder and a play head, prepared, its reverb ready, driven by blocks
    of random sizes (silent ones and ones beyond the prepared size included) of noise. */
struct AudioThreadRig
{
    explicit AudioThreadRig (int channels)
        : numChannels (channels)
    {
        ScratchBaseFolders::makeDataFolder (folders.appData);
        processor = makeProcessor();
        EXPECT_TRUE (processor->dataFolderFound) << "without it nothing would be processed";
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_TRUE (processor->setBusesLayout (layout));
        processor->setPlayHead (&playHead);
        processor->setRateAndBufferSizeDetails (rate, preparedBlock);
        processor->prepareToPlay (rate, preparedBlock);
        EXPECT_TRUE (waitUntilReady (processor->reverb));
        buffer.setSize (numChannels, 3 * preparedBlock);

        // The first block after preparing is left out of the count.
        processBlocks (1);
        takeCounts();
    }

    void processBlocks (int count)
    {
        juce::MidiBuffer midi;
        std::uniform_int_distribution<int> size (0, 3 * preparedBlock);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

        for (int b = 0; b < count; ++b)
        {
            const int n = b % 4 == 0 ? preparedBlock : size (random);
            buffer.setSize (numChannels, n, false, false, true);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (c, i, 0.5f * sample (random));

            AudioThreadFlag flag;
            processor->processBlock (buffer, midi);
        }
    }

    const int numChannels;
    ScratchBaseFolders folders;
    FixedTempoPlayHead playHead;
    std::unique_ptr<BrevantAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    std::mt19937 random { 17 };
};

/** Another thread that sets parameters at random, as host automation and the editor do, while
    the audio thread processes. */
class ParameterChanger
{
public:
    ParameterChanger (BrevantAudioProcessor& processor, bool includeAlgorithmChoices)
        : thread (
            [this, &processor, includeAlgorithmChoices]
            {
                std::mt19937 random (23);
                const auto& parameters = processor.getParameters();
                std::uniform_int_distribution<int> which (0, parameters.size() - 1);
                std::uniform_real_distribution<float> value (0.0f, 1.0f);

                while (! stop.load())
                {
                    const int index = which (random);
                    if (includeAlgorithmChoices || ! isAlgorithmChoice (index))
                        parameters[index]->setValueNotifyingHost (value (random));
                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                }
            })
    {
    }

    ~ParameterChanger()
    {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

void expectNone (const Counts& counts, const std::string& what)
{
    EXPECT_EQ (counts.heap, 0) << what << ": heap calls on the audio thread";
    EXPECT_EQ (counts.locks, 0) << what << ": locks taken on the audio thread";
}
} // namespace

TEST (AudioThread, CountersSeeAllocationsAndLocksOnlyOnTheFlaggedThread)
{
    // Through volatile pointers, so that the compiler cannot leave the pairs out.
    auto allocateAndLock = []
    {
        int* volatile p = new int (1);
        delete p;
        juce::CriticalSection lock;
        const juce::ScopedLock sl (lock);
    };

    takeCounts();
    allocateAndLock();
    EXPECT_EQ (takeCounts().heap, 0) << "not flagged";

    {
        AudioThreadFlag flag;
        allocateAndLock();
    }
    const auto counts = takeCounts();
    EXPECT_EQ (counts.heap, 2) << "one allocation and one release";
    EXPECT_EQ (counts.locks, QUORVANE_COUNT_LIBC ? 1 : 0);
}

TEST (AudioThread, EveryAlgorithmCombinationDelayModeAndSyncTypeProcessesWithoutAllocatingOrLocking)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        AudioThreadRig rig (channels);
        auto& p = *rig.processor;
        setFloat (p.paramReverb, 30.0f);
        setFloat (p.paramFeedback, 60.0f);
        setFloat (p.paramModAmount, 40.0f);
        setFloat (p.paramModFiltAmount, 50.0f);

        // Another thread moves every other parameter meanwhile; this one, between blocks, walks
        // through the 125 combinations of the three stages' five algorithms, and with them through
        // the delay modes, sync types, delay models and the freeze.
        ParameterChanger changer (p, false);
        int combination = 0;

        for (int filter = 0; filter < 5; ++filter)
            for (int effect = 0; effect < 5; ++effect)
                for (int saturation = 0; saturation < 5; ++saturation, ++combination)
                {
                    setChoice (p.paramFiltAlgo, filter);
                    setChoice (p.paramFxAlgo, effect);
                    setChoice (p.paramNlAlgo, saturation);
                    setChoice (p.paramDelayMode, combination % 3);
                    setChoice (p.paramDelayVT, (combination / 3) % 3);
                    setChoice (p.paramDlyType, (combination / 9) % 3);
                    setChoice (p.paramFiltLoc, combination % 2);
                    setChoice (p.paramEffLoc, (combination / 2) % 2);
                    p.paramFreeze->setValueNotifyingHost (combination % 7 == 6 ? 1.0f : 0.0f);
                    rig.processBlocks (2 * blocksPerStep);

                    expectNone (takeCounts(),
                                "filter " + std::to_string (filter) + ", effect " + std::to_string (effect)
                                    + ", saturation " + std::to_string (saturation));
                }
    }
}

TEST (AudioThread, EveryParameterAlgorithmChoicesIncludedChangedWhileProcessingNeedsNoAllocationOrLock)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels == 1 ? "mono" : "stereo");
        AudioThreadRig rig (channels);
        {
            ParameterChanger changer (*rig.processor, true);
            rig.processBlocks (150 * blocksPerStep);
        }
        expectNone (takeCounts(), "random settings");

        // A state restored on another thread while audio runs.
        juce::MemoryBlock state;
        rig.processor->getStateInformation (state);
        std::atomic<bool> stop { false };
        std::thread restorer (
            [&]
            {
                while (! stop.load())
                    rig.processor->setStateInformation (state.getData(), (int) state.getSize());
            });
        rig.processBlocks (50 * blocksPerStep);
        stop = true;
        restorer.join();
        expectNone (takeCounts(), "state restored meanwhile");
    }
}

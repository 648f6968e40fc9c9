#pragma once

#include <cstddef>

/** A block on a 32-byte boundary; the address malloc returned is kept in the 8 bytes just below it.
    Returns null when the memory cannot be had. */
void* alignedMalloc (std::size_t numBytes) noexcept;

/** Frees a block from alignedMalloc; does nothing for null. */
void alignedFree (void* block) noexcept;

/** Base of the classes whose objects must lie on a 32-byte boundary when made with new. A failed
    allocation throws std::bad_alloc: JUCE's wrappers use a new processor at once and never test
    for null. */
struct AlignedAllocation
{
    static void* operator new (std::size_t size);
    static void operator delete (void* block) noexcept;
};

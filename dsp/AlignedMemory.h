#pragma once

#include <cstddef>

/** A block on a 32-byte boundary; the address malloc returned is kept in the 8 bytes just below it.
    Returns null when the memory cannot be had. */
void* alignedMalloc (std::size_t numBytes) noexcept;

/** Frees a block from alignedMalloc; does nothing for null. */
void alignedFree (void* block) noexcept;

/*
 * Hands out memory aligned to 32 bytes by over-allocating with malloc and storing the raw pointer
 * just before the returned block, where alignedFree reads it back. AlignedAllocation's operator
 * new and delete use this pair.
 */
#include "dsp/AlignedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr std::size_t alignment = 32;
}

void* alignedMalloc (std::size_t numBytes) noexcept
{
    // The guard keeps numBytes + alignment from wrapping around.
    if (numBytes > std::numeric_limits<std::size_t>::max() - alignment)
        return nullptr;

    auto* raw = static_cast<unsigned char*> (std::malloc (numBytes + alignment));

    if (raw == nullptr)
        return nullptr;

    // Rounding raw + 32 down to a multiple of 32 moves the block 1 to 32 bytes ahead of raw; for
    // example, raw at 1000 gives 1024.
    const auto aligned =
        (reinterpret_cast<std::uintptr_t> (raw) + alignment) & ~static_cast<std::uintptr_t> (alignment - 1);
    auto* block = raw + (aligned - reinterpret_cast<std::uintptr_t> (raw));
    std::memcpy (block - sizeof (void*), &raw, sizeof (void*));
    return block;
}

void alignedFree (void* block) noexcept
{
    if (block == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<unsigned char*> (block) - sizeof (void*), sizeof (void*));
    std::free (raw);
}

void* AlignedAllocation::operator new (std::size_t size)
{
    if (void* block = alignedMalloc (size))
        return block;

    throw std::bad_alloc();
}

void AlignedAllocation::operator delete (void* block) noexcept
{
    alignedFree (block);
}

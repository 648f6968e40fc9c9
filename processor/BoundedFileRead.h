#pragma once

#include <juce_core/juce_core.h>

/** Reads a whole regular file (a link is followed to one) of at most maxBytes into bytes. False,
    with nothing waited for, for anything else: a missing file, a folder, a device (whose size reads
    0 but whose contents never end), a FIFO (whose opening would wait for a writer), a larger file. */
bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

#include "processor/BoundedFileRead.h"

#include <limits>

#if JUCE_WINDOWS

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    // Windows has no FIFOs or devices among a folder's files; a link is followed by the system.
    if (file.getFullPathName().isEmpty() || maxBytes < 0 || maxBytes >= std::numeric_limits<int>::max()
        || ! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // One byte past the limit at most, so that a larger file, or one growing meanwhile, is refused.
    bytes.setSize ((size_t) maxBytes + 1);
    const int total = in.read (bytes.getData(), (int) bytes.getSize());
    const bool ok = total >= 0 && total <= maxBytes;
    bytes.setSize (ok ? (size_t) total : 0);
    return ok;
}

#else

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file.getFullPathName().isEmpty() || maxBytes < 0)
        return false;

    // Not blocking, so that opening a FIFO returns at once; the checks below then refuse it. The
    // type is taken from the opened file itself, so that nothing can be swapped in after the check.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes;

    if (ok)
    {
        // One byte past the limit at most, so that a file growing meanwhile is still refused.
        bytes.setSize ((size_t) maxBytes + 1);
        size_t total = 0;

        while (total < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
            {
                ok = n == 0;
                break;
            }

            total += (size_t) n;
        }

        ok = ok && total <= (size_t) maxBytes;
        bytes.setSize (ok ? total : 0);
    }

    ::close (fd);
    return ok;
}

#endif

#pragma once

#include <ctime>

/** CPU time of the calling thread in seconds: what a figure costs us, whatever else the machine runs. */
inline double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

#pragma once

#include <cstddef>

#ifndef BRIMVALE_SANITIZED
#define BRIMVALE_SANITIZED 0
#endif

// Counts heap allocations and mutex locks made by the calling thread while a
// ScopedAllocationCounter is alive. It wraps malloc, calloc, realloc and pthread_mutex_lock
// themselves, so it also sees JUCE's HeapBlock, operator new (which calls malloc) and
// juce::CriticalSection.
class ScopedAllocationCounter
{
public:
    // False in a sanitizer build, where the sanitizer owns malloc and the locks and nothing is counted.
    static constexpr bool counts = ! BRIMVALE_SANITIZED;

    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    // Where nothing is counted, reading a count marks the running test as skipped, with a message
    // that says why, and gives 0: a check of the count must not pass unseen. The test's other
    // checks still run, and a failure among them still fails it.
    std::size_t getCount() const;
    std::size_t getLockCount() const;

private:
    std::size_t startCount;
    std::size_t startLocks;
};

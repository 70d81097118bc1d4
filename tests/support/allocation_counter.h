#pragma once

#include <cstddef>

// Counts heap allocations made by the calling thread while a ScopedAllocationCounter is alive.
// It wraps malloc, calloc and realloc themselves, so it also sees JUCE's HeapBlock and
// operator new (which calls malloc).
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t getCount() const;

private:
    std::size_t startCount;
};

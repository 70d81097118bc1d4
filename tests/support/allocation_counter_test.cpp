/*
 * Checks the counter against allocations it must see (a vector's storage, a HeapBlock), one it
 * must not (a stack array) and a lock taken through a JUCE CriticalSection; a sanitizer build
 * skips the whole test.
 */
#include "support/allocation_counter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Keeps the compiler from eliding an allocation whose memory is never looked at.
    void escape (void* pointer) { asm volatile(""
                                               :
                                               : "g"(pointer)
                                               : "memory"); }
} // namespace

TEST (AllocationCounterTest, SeesNewMallocAndHeapBlock)
{
    if (! ScopedAllocationCounter::counts)
        GTEST_SKIP() << "a sanitizer build counts nothing";

    {
        ScopedAllocationCounter counter;
        std::vector<int> v (100);
        escape (v.data());
        EXPECT_GE (counter.getCount(), 1u);
    }
    {
        ScopedAllocationCounter counter;
        juce::HeapBlock<float> block (64);
        escape (block.get());
        EXPECT_GE (counter.getCount(), 1u);
    }
    {
        ScopedAllocationCounter counter;
        float stackBuffer[16] {};
        escape (stackBuffer);
        EXPECT_EQ (counter.getCount(), 0u);
    }
    {
        // The section is built before the counter starts, so nothing its construction does is
        // counted and only the lock taken below is seen.
        juce::CriticalSection section;
        ScopedAllocationCounter counter;
        const juce::ScopedLock lock (section);
        EXPECT_EQ (counter.getLockCount(), 1u);
    }
}

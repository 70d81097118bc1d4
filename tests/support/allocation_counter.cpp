#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
}

namespace
{
    thread_local std::size_t allocations = 0;
    thread_local std::size_t locks = 0;
    thread_local int activeCounters = 0;

    [[maybe_unused]] void noteAllocation()
    {
        if (activeCounters > 0)
            ++allocations;
    }

    using MutexLock = int (*) (pthread_mutex_t*);

    MutexLock realMutexLock()
    {
        static const auto real = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        return real;
    }

    // Looked up before any test runs, so the lookup itself is never counted.
    const auto mutexLockLookedUp = realMutexLock();

    // Once per test, however many counts it reads.
    void skipUncountedCheck()
    {
        static const ::testing::TestInfo* lastSkipped = nullptr;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        if (test == lastSkipped)
            return;

        lastSkipped = test;
        GTEST_SKIP() << "the allocation and lock checks are skipped: a sanitizer build counts nothing";
    }
} // namespace

// A sanitizer build has its own allocator and lock interceptors; wrapping them again breaks its
// start-up, so there the counters stay at zero and the allocation checks are left to the
// regular build.
#if ! BRIMVALE_SANITIZED
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (activeCounters > 0)
        ++locks;
    return realMutexLock() (mutex);
}

extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (pointer, size);
    }
}
#endif

ScopedAllocationCounter::ScopedAllocationCounter() :
    startCount (allocations), startLocks (locks)
{
    ++activeCounters;
}
ScopedAllocationCounter::~ScopedAllocationCounter() { --activeCounters; }
std::size_t ScopedAllocationCounter::getCount() const
{
    if (! counts)
        skipUncountedCheck();
    return allocations - startCount;
}

std::size_t ScopedAllocationCounter::getLockCount() const
{
    if (! counts)
        skipUncountedCheck();
    return locks - startLocks;
}

#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

// Bytes placed at the very end of readable memory, followed by a page that cannot be read, so that
// reading one byte past them crashes in any build, not only under a sanitizer.
class GuardedBytes
{
public:
    explicit GuardedBytes (const std::string& bytes)
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        readable = (bytes.size() + page - 1) / page * page;
        if (readable == 0)
            readable = page;

        auto* memory = mmap (nullptr, readable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;

        mapping = static_cast<char*> (memory);
        if (mprotect (mapping + readable, page, PROT_NONE) != 0)
            return;

        start = mapping + readable - bytes.size();
        std::memcpy (start, bytes.data(), bytes.size());
        count = bytes.size();
    }

    ~GuardedBytes()
    {
        if (mapping != nullptr)
            munmap (mapping, readable + (size_t) sysconf (_SC_PAGESIZE));
    }

    GuardedBytes (const GuardedBytes&) = delete;
    GuardedBytes& operator= (const GuardedBytes&) = delete;

    bool isValid() const noexcept { return start != nullptr; }
    const char* data() const noexcept { return start; }
    size_t size() const noexcept { return count; }

private:
    char* mapping = nullptr;
    char* start = nullptr;
    size_t readable = 0;
    size_t count = 0;
};

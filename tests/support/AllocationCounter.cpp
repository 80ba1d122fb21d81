#include "support/AllocationCounter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool watching = false;
thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t lockCount = 0;

void* allocate (std::size_t size)
{
    if (watching)
        ++allocationCount;

    if (size == 0)
        size = 1;

    if (auto* p = std::malloc (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (watching)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    size = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, size == 0 ? align : size))
        return p;

    throw std::bad_alloc();
}

using MutexFunction = int (*) (pthread_mutex_t*);

MutexFunction realMutexFunction (const char* name)
{
    return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

// Interposed for the whole test binary: std::mutex, juce::CriticalSection and
// juce::SpinLock's fallback all end up here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    static const auto real = realMutexFunction ("pthread_mutex_lock");
    if (watching)
        ++lockCount;
    return real (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static const auto real = realMutexFunction ("pthread_mutex_trylock");
    if (watching)
        ++lockCount;
    return real (m);
}

namespace tolvakor::testing
{
ScopedAudioThreadWatch::ScopedAudioThreadWatch()
    : wasWatching (watching), allocationsAtStart (allocationCount), locksAtStart (lockCount)
{
    watching = true;
}

ScopedAudioThreadWatch::~ScopedAudioThreadWatch() { watching = wasWatching; }

std::int64_t ScopedAudioThreadWatch::allocations() const noexcept
{
    return allocationCount - allocationsAtStart;
}

std::int64_t ScopedAudioThreadWatch::locks() const noexcept { return lockCount - locksAtStart; }
} // namespace tolvakor::testing

#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

// glibc's own entry points behind malloc and friends: the counting versions below hand the
// work to them, so nothing is counted twice and nothing recurses.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
thread_local bool watching = false;
thread_local std::int64_t allocationCount = 0;
thread_local std::int64_t lockCount = 0;

inline void count() noexcept
{
    if (watching)
        ++allocationCount;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator serves new as well, so that its delete finds the block.
inline void* rawMalloc (std::size_t size) noexcept { return std::malloc (size); }
inline void* rawAligned (std::size_t align, std::size_t size) noexcept
{
    return std::aligned_alloc (align, size);
}
#else
inline void* rawMalloc (std::size_t size) noexcept { return __libc_malloc (size); }
inline void* rawAligned (std::size_t align, std::size_t size) noexcept
{
    return __libc_memalign (align, size);
}
#endif

void* allocate (std::size_t size)
{
    count();

    if (size == 0)
        size = 1;

    if (auto* p = rawMalloc (size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    count();

    const auto align = static_cast<std::size_t> (alignment);
    size = (size + align - 1) / align * align;

    if (auto* p = rawAligned (align, size == 0 ? align : size))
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
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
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

// The C allocator too, for the whole test binary: JUCE's HeapBlock (behind AudioBuffer,
// MidiBuffer, Array, String) allocates with malloc, calloc and realloc, not with new. The
// sanitizers bring their own allocator, which must see every block, so there only new is
// counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" void* malloc (std::size_t size)
{
    count();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    count();
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    count();
    return __libc_realloc (p, size);
}

extern "C" void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

extern "C" void* memalign (std::size_t alignment, std::size_t size)
{
    count();
    return __libc_memalign (alignment, size);
}

extern "C" int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    count();
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
#endif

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
    : wasWatching (watching)
    , allocationsAtStart (allocationCount)
    , locksAtStart (lockCount)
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

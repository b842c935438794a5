#pragma once

// Counts what one thread does on the heap and with mutexes while it is watched: the global
// operator new and delete are replaced and pthread_mutex_lock is interposed. Replacing the
// allocator affects the whole program, so include this in exactly one file of a test
// program, and only in programs meant to carry it.
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool watching = false; // set only around the blocks under test, on their thread
std::atomic<int> allocations { 0 };
std::atomic<int> deallocations { 0 };
std::atomic<int> locks { 0 };

void* allocate (std::size_t size, std::size_t alignment = 0)
{
    if (watching)
        allocations.fetch_add (1, std::memory_order_relaxed);
    void* p = nullptr;
    if (alignment == 0)
        p = std::malloc (size == 0 ? 1 : size);
    else if (posix_memalign (&p, std::max (alignment, sizeof (void*)), size == 0 ? 1 : size) != 0)
        p = nullptr;
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* allocateNoThrow (std::size_t size, std::size_t alignment = 0) noexcept
{
    try
    {
        return allocate (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void release (void* p) noexcept
{
    if (p != nullptr && watching)
        deallocations.fetch_add (1, std::memory_order_relaxed);
    std::free (p);
}

using MutexLock = int (*) (pthread_mutex_t*);
std::atomic<MutexLock> realMutexLock { nullptr };

// Looked up before any test runs, so the hook never resolves it on a watched thread.
MutexLock resolveMutexLock() noexcept
{
    auto f = realMutexLock.load (std::memory_order_acquire);
    if (f == nullptr)
    {
        f = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        realMutexLock.store (f, std::memory_order_release);
    }
    return f;
}

[[maybe_unused]] const MutexLock resolvedAtStartup = resolveMutexLock();

struct Counts
{
    int allocations, deallocations, locks;
};

// Counts what fn does on this thread.
template <typename Fn>
Counts watch (Fn&& fn)
{
    allocations = 0;
    deallocations = 0;
    locks = 0;
    watching = true;
    fn();
    watching = false;
    return { allocations.load(), deallocations.load(), locks.load() };
}
} // namespace

#define VELMORA_HOOK __attribute__ ((visibility ("default")))

VELMORA_HOOK void* operator new (std::size_t n) { return allocate (n); }
VELMORA_HOOK void* operator new[] (std::size_t n) { return allocate (n); }
VELMORA_HOOK void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return allocateNoThrow (n); }
VELMORA_HOOK void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return allocateNoThrow (n); }
VELMORA_HOOK void* operator new (std::size_t n, std::align_val_t a) { return allocate (n, static_cast<std::size_t> (a)); }
VELMORA_HOOK void* operator new[] (std::size_t n, std::align_val_t a) { return allocate (n, static_cast<std::size_t> (a)); }
VELMORA_HOOK void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (n, static_cast<std::size_t> (a));
}
VELMORA_HOOK void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateNoThrow (n, static_cast<std::size_t> (a));
}

VELMORA_HOOK void operator delete (void* p) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p) noexcept { release (p); }
VELMORA_HOOK void operator delete (void* p, std::size_t) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p, std::size_t) noexcept { release (p); }
VELMORA_HOOK void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
VELMORA_HOOK void operator delete (void* p, std::align_val_t) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
VELMORA_HOOK void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
VELMORA_HOOK void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
VELMORA_HOOK void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

extern "C" VELMORA_HOOK int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (watching)
        locks.fetch_add (1, std::memory_order_relaxed);
    return resolveMutexLock() (mutex);
}

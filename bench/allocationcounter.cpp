/*
 * Replaces the global operator new and delete and ICU's memory functions, so each allocation, and
 * each ICU realloc, adds one to a relaxed atomic counter that allocationCount reads; frees are not
 * counted.
 */
#include "allocationcounter.h"

#include <unicode/uclean.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_allocations{0};

void* counted(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would turn into bad_alloc, so a zero-byte
    // request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* U_CALLCONV icuAlloc(const void*, size_t size)
{
    return counted(size);
}

void* U_CALLCONV icuRealloc(const void*, void* memory, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(memory, size);
}

void U_CALLCONV icuFree(const void*, void* memory)
{
    std::free(memory);
}

} // namespace

// Kept in a file of their own so that no caller sees them inlined next to its delete.
void* operator new(std::size_t size)
{
    if (void* memory = counted(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace tellwave::bench {

std::int64_t allocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

bool installIcuAllocationCounter()
{
    UErrorCode status = U_ZERO_ERROR;
    // A null context is passed, and each hook ignores its context argument.
    u_setMemoryFunctions(nullptr, icuAlloc, icuRealloc, icuFree, &status);
    return U_SUCCESS(status);
}

} // namespace tellwave::bench

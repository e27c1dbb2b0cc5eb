/*
 * Replaces the program's global operator new and delete with versions built on malloc,
 * aligned_alloc and free, where each request for memory adds one to a shared count. The count is
 * never reset and freeing leaves it alone, so the cost of a stretch of code is the difference
 * between two readings.
 */
#include "benchmarks/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace kelmo::bench {

namespace {
// Constant-initialized, so it is ready even for allocations made by other globals' constructors.
std::atomic<std::uint64_t> allocation_count{0};

// Counts before it allocates, so a failed request counts too. Size 0 becomes 1 because malloc(0)
// may return null, which would look like failure here.
void* counted_allocation(std::size_t size) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment) {
    allocation_count.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // Size 0 rounds to 0, so one full alignment unit is requested instead.
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}
} // namespace

std::uint64_t allocations_so_far() {
    // Relaxed order keeps the count exact but orders no other memory between threads.
    return allocation_count.load(std::memory_order_relaxed);
}

} // namespace kelmo::bench

// Every form of operator new funnels into the two counted allocations above.
void* operator new(std::size_t size) {
    return kelmo::bench::counted_allocation(size);
}
void* operator new[](std::size_t size) {
    return kelmo::bench::counted_allocation(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so failure becomes null
    // here.
    try {
        return kelmo::bench::counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return kelmo::bench::counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return kelmo::bench::counted_aligned_allocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return kelmo::bench::counted_aligned_allocation(size, alignment);
}

// free takes memory from both malloc and aligned_alloc, so all the delete forms can share it;
// changing either allocation means changing its matching deletes.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}

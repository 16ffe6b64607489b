// The replaced global operator new and delete. Linked into an executable
// (the product, the allocation tests) they apply to all of it: a failed
// allocation ends the process through allocation_failed instead of throwing.

// GCC cannot see that the operators below are malloc underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdlib>
#include <new>

#include "platform/allocation.hpp"

void* operator new(std::size_t size) { return orvane::allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return orvane::allocate_aligned(size, static_cast<std::size_t>(alignment));
}
// The array and no-throw forms of the library call these.

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { orvane::release_aligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { orvane::release_aligned(p); }

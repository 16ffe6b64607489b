// The program's one answer to a failed allocation: a line on standard error
// saying how many bytes were asked for, then abort. Nothing in the program
// tries to carry on without the memory, so the replaced operator new and the
// brotli decoder both allocate through here.
#pragma once
#include <cstddef>

namespace orvane {

// Writes "memory allocation of SIZE bytes failed" and aborts.
[[noreturn]] void allocation_failed(std::size_t size) noexcept;

// Memory from malloc (release it with free); never null.
void* allocate(std::size_t size) noexcept;

// Memory aligned to `alignment`, a power of two; never null. Release it with
// release_aligned.
void* allocate_aligned(std::size_t size, std::size_t alignment) noexcept;
void release_aligned(void* p) noexcept;

}  // namespace orvane

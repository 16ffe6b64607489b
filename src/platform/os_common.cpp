// The parts of the platform layer that are the same on every system.
#include <cstdio>
#include <cstdlib>

#include "platform/allocation.hpp"
#include "platform/os.hpp"
#include "platform/thread.hpp"

namespace orvane {

std::string OsError::debug() const {
  std::string out = "OsError { code: " + std::to_string(code) + ", description: \"";
  out += description;
  out += "\" }";
  return out;
}

void allocation_failed(std::size_t size) noexcept {
  // No allocation here: the line is formatted on the stack.
  char line[64];
  std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  write_stderr(line);
  std::abort();
}

void* allocate(std::size_t size) noexcept {
  if (void* p = std::malloc(size ? size : 1)) return p;
  allocation_failed(size);
}

NativeThread::NativeThread(NativeThread&& o) noexcept : impl_(o.impl_) { o.impl_ = nullptr; }
NativeThread& NativeThread::operator=(NativeThread&& o) noexcept {
  if (this != &o) {
    release();
    impl_ = o.impl_;
    o.impl_ = nullptr;
  }
  return *this;
}
NativeThread::~NativeThread() { release(); }

}  // namespace orvane

// The parts of the platform layer that are the same on every system.
#include "platform/os.hpp"
#include "platform/thread.hpp"

namespace orvane {

std::string OsError::debug() const {
  std::string out = "OsError { code: " + std::to_string(code) + ", description: \"";
  out += description;
  out += "\" }";
  return out;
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

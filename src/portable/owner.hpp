// Sole owner of one resource that a C interface hands out: a pointer or a
// handle, given back with the function that belongs to its kind. Release is
// called once, on a non-empty value, when the owner is reset or destroyed.
#pragma once

#include <utility>

namespace orvane {

template <class T, auto Release, T Empty = T{}> class Owner {
 public:
  Owner() = default;
  explicit Owner(T value) : value_(value) {}  // takes the value over
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& o) noexcept : value_(std::exchange(o.value_, Empty)) {}
  Owner& operator=(Owner&& o) noexcept {
    if (this != &o) reset(std::exchange(o.value_, Empty));
    return *this;
  }
  ~Owner() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Empty; }

  // Gives the value back to the caller, who then owns it.
  T release() { return std::exchange(value_, Empty); }

  void reset(T value = Empty) {
    T old = std::exchange(value_, value);
    if (old != Empty) Release(old);
  }

  // For a function that returns its result through a pointer argument:
  // releases what is held and lets the function write the new value.
  T* out() {
    reset();
    return &value_;
  }

 private:
  T value_ = Empty;
};

}  // namespace orvane

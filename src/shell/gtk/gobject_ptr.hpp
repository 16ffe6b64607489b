// Owner of one GObject reference.
#pragma once
#include <glib-object.h>

#include <utility>

namespace orvane::gtk {

// GPtr is move-only, so each reference it holds is released once, and a move leaves the source
// empty.
template <class T> class GPtr {
 public:
  GPtr() = default;
  explicit GPtr(T* p) : p_(p) {}  // takes over a reference
  GPtr(const GPtr&) = delete;
  GPtr& operator=(const GPtr&) = delete;
  GPtr(GPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GPtr& operator=(GPtr&& o) noexcept {
    if (this != &o) {
      // The current reference is released before the other's is taken; the self-check keeps a
      // self-move from dropping the object it would keep.
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~GPtr() { reset(); }
  void reset() {
    if (p_) g_object_unref(p_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace orvane::gtk

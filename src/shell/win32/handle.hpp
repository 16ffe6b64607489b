// Sole owner of one Win32 handle, released with the function that belongs
// to its kind.
#pragma once
#include <windows.h>

#include <utility>

namespace orvane::win32 {

// Move-only owner: a moved-from Owned holds the empty handle, so its destructor releases nothing.
template <class H, auto Release> class Owned {
 public:
  Owned() = default;
  explicit Owned(H h) : h_(h) {}
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, H{})) {}
  Owned& operator=(Owned&& o) noexcept {
    // Self-move is skipped; otherwise the held handle is released before the other's is taken.
    if (this != &o) reset(std::exchange(o.h_, H{}));
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  H get() const { return h_; }
  explicit operator bool() const { return h_ != H{}; }
  void reset(H h = H{}) {
    // Release runs only for a non-empty handle, before the new one is stored.
    if (h_) Release(h_);
    h_ = h;
  }

 private:
  H h_{};
};

inline void release_icon(HICON h) { DestroyIcon(h); }
inline void release_bitmap(HBITMAP h) { DeleteObject(h); }

using IconHandle = Owned<HICON, &release_icon>;
using BitmapHandle = Owned<HBITMAP, &release_bitmap>;

}  // namespace orvane::win32

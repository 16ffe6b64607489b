// Owners of what Win32 hands out. Header only: the code that includes it
// links the system libraries itself.
#pragma once
#include <windows.h>

#include "portable/owner.hpp"

namespace orvane {

namespace win32_release {
inline void handle(HANDLE h) { CloseHandle(h); }
inline void icon(HICON h) { DestroyIcon(h); }
inline void bitmap(HBITMAP h) { DeleteObject(h); }
}  // namespace win32_release

// A kernel object whose "no handle" is null, as a thread's is; not for the
// calls that fail with INVALID_HANDLE_VALUE.
using HandleOwner = Owner<HANDLE, &win32_release::handle>;
using IconOwner = Owner<HICON, &win32_release::icon>;
using BitmapOwner = Owner<HBITMAP, &win32_release::bitmap>;

}  // namespace orvane

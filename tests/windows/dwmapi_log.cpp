// A stand-in for the desktop window manager's DLL, for run.sh: it records
// every DwmSetWindowAttribute call in dwmapi.log beside itself, one line per
// call: the attribute, the size and, for a 4-byte value, the value. Wine
// loads it in place of its own when the DLL override asks for the native one.
// Being inside the application's process, it also records, once, the class
// of the first window it is called for: its icons, cursor and brush, which
// another process cannot read; and that window's small icon, which must
// still be alive, and its large icon (wine answers WM_GETICON from another
// process with nothing, whatever the window has).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32_owner.hpp"

namespace {

HMODULE self;

// Width, height and bits per pixel of a live icon's colour picture; "none"
// when the handle is not a live icon.
std::string icon_picture(HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return "none";
  const orvane::BitmapOwner color(info.hbmColor), mask(info.hbmMask);  // copies made for the caller
  BITMAP bm{};
  if (!color || !GetObjectW(color.get(), sizeof bm, &bm)) return "no colour picture";
  return std::to_string(bm.bmWidth) + "x" + std::to_string(bm.bmHeight) + "x" + std::to_string(bm.bmBitsPixel);
}

FILE* open_log() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring log(path, n);
  const auto dot = log.rfind(L'.');
  if (dot == std::wstring::npos) return nullptr;
  log.replace(dot, std::wstring::npos, L".log");
  return _wfopen(log.c_str(), L"ab");
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI
    DwmSetWindowAttribute(HWND hwnd, DWORD attribute, LPCVOID value, DWORD size) {
  static bool class_logged = false;
  FILE* log = open_log();
  if (!log) return E_FAIL;
  if (!class_logged) {
    class_logged = true;
    std::fprintf(log, "class icon=%p small-icon=%p cursor=%p brush=%p\n",
                 reinterpret_cast<void*>(GetClassLongPtrW(hwnd, GCLP_HICON)),
                 reinterpret_cast<void*>(GetClassLongPtrW(hwnd, GCLP_HICONSM)),
                 reinterpret_cast<void*>(GetClassLongPtrW(hwnd, GCLP_HCURSOR)),
                 reinterpret_cast<void*>(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND)));
    const auto small = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    std::fprintf(log, "window small-icon %s\n", icon_picture(small).c_str());
    const auto big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
    std::fprintf(log, "window big-icon %s\n", icon_picture(big).c_str());
  }
  if (size == sizeof(DWORD) && value) {
    DWORD v;
    std::memcpy(&v, value, sizeof v);
    std::fprintf(log, "set attribute=%lu size=%lu value=%lu\n", attribute, size, v);
  } else {
    std::fprintf(log, "set attribute=%lu size=%lu\n", attribute, size);
  }
  std::fclose(log);
  return S_OK;
}

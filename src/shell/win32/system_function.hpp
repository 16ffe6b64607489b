// Calls that not every supported Windows version has are looked up at run
// time, so that the executable still loads where they are missing.
#pragma once
#include <windows.h>

#include <string>

namespace orvane::win32 {

// Loads a DLL from the system folder only, never from the application's or
// the current folder.
inline HMODULE system_module(const wchar_t* dll) {
  if (HMODULE m = GetModuleHandleW(dll)) return m;
  if (HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return m;
  // Systems without the search flags refuse it; name the system folder instead.
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  std::wstring path(dir, n);
  path += L'\\';
  path += dll;
  return LoadLibraryW(path.c_str());
}

// The function, or nullptr where the system lacks it.
template <class Fn> Fn system_function(const wchar_t* dll, const char* name) {
  HMODULE m = system_module(dll);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

}  // namespace orvane::win32

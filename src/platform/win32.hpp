// The Windows helpers of every layer: UTF-8 <-> UTF-16 at the edge to the
// wide calls, and the calls that not every supported Windows version has.
// Those are looked up at run time, so that the executable still loads where
// they are missing, and each is declared once below with its DLL and
// signature.
#pragma once
#include <windows.h>
#include <shellscalingapi.h>

#include <string>
#include <string_view>

namespace orvane {

inline std::wstring to_wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

inline std::string to_utf8(std::wstring_view s) {
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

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

// A function of a system DLL, by name, with the signature it is called with.
template <class Fn> struct SystemSymbol {
  const wchar_t* dll;
  const char* name;
};

// The function, or nullptr where the system lacks it.
template <class Fn> Fn system_function(const SystemSymbol<Fn>& symbol) {
  HMODULE m = system_module(symbol.dll);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, symbol.name)));
}

namespace symbols {

// kernel32.dll
inline constexpr SystemSymbol<HRESULT(WINAPI*)(HANDLE, PCWSTR)> kSetThreadDescription{L"kernel32.dll",
                                                                                      "SetThreadDescription"};

// user32.dll
inline constexpr SystemSymbol<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT)> kSetProcessDpiAwarenessContext{
    L"user32.dll", "SetProcessDpiAwarenessContext"};
inline constexpr SystemSymbol<BOOL(WINAPI*)()> kSetProcessDPIAware{L"user32.dll", "SetProcessDPIAware"};
inline constexpr SystemSymbol<UINT(WINAPI*)(HWND)> kGetDpiForWindow{L"user32.dll", "GetDpiForWindow"};
inline constexpr SystemSymbol<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)> kAdjustWindowRectExForDpi{
    L"user32.dll", "AdjustWindowRectExForDpi"};

// shcore.dll
inline constexpr SystemSymbol<HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS)> kSetProcessDpiAwareness{
    L"shcore.dll", "SetProcessDpiAwareness"};
inline constexpr SystemSymbol<HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*)> kGetDpiForMonitor{
    L"shcore.dll", "GetDpiForMonitor"};

// dwmapi.dll
inline constexpr SystemSymbol<HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD)> kDwmSetWindowAttribute{
    L"dwmapi.dll", "DwmSetWindowAttribute"};

// ntdll.dll
inline constexpr SystemSymbol<LONG(WINAPI*)(PRTL_OSVERSIONINFOW)> kRtlGetVersion{L"ntdll.dll", "RtlGetVersion"};

}  // namespace symbols
}  // namespace orvane

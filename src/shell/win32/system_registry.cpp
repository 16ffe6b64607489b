/*
 * Reads string and DWORD values from the current-user or local-machine registry through
 * RegGetValueW, converting names to UTF-16 and strings back to UTF-8.
 */
#include "shell/win32/system_registry.hpp"

#include <windows.h>

#include "platform/win32.hpp"

namespace orvane::win32 {
namespace {
HKEY root_key(RegistryRoot root) {
  return root == RegistryRoot::local_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}
}  // namespace

std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view key, std::string_view value) {
  const std::wstring k = to_wide(key), v = to_wide(value);
  std::wstring buf(64, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {  // the value may grow between the calls
    DWORD bytes = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    LSTATUS s = RegGetValueW(root_key(root), k.c_str(), v.c_str(), RRF_RT_REG_SZ, nullptr, buf.data(), &bytes);
    if (s == ERROR_MORE_DATA) {
      // RegGetValueW reported the needed size in bytes; one extra wchar_t of room is added, e.g.
      // 130 bytes gives 66 characters.
      buf.assign(bytes / sizeof(wchar_t) + 1, L'\0');
      continue;
    }
    // Any other failure, including a missing key or a value of another type, yields nothing.
    if (s != ERROR_SUCCESS) return std::nullopt;
    // RegGetValueW terminates the text; the count includes the terminator.
    buf.resize(bytes / sizeof(wchar_t));
    while (!buf.empty() && buf.back() == L'\0') buf.pop_back();
    return to_utf8(buf);
  }
  // Four attempts that each found the value larger give up with nothing.
  return std::nullopt;
}

std::optional<std::uint32_t> read_registry_dword(RegistryRoot root, std::string_view key, std::string_view value) {
  const std::wstring k = to_wide(key), v = to_wide(value);
  DWORD data = 0, bytes = sizeof data;
  if (RegGetValueW(root_key(root), k.c_str(), v.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  return data;
}

}  // namespace orvane::win32

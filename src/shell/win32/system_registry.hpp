// The system's registry, read through Win32: a string value (the reader
// that the runtime lookup takes) and the few settings the shell follows. The
// rules name the roots and the reader's type (win32_rules/registry_reader.hpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/win32_rules/registry_reader.hpp"

namespace orvane::win32 {

// A REG_SZ value as UTF-8; nothing when the key or value is missing or has
// another type.
std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view key, std::string_view value);

// A REG_DWORD value; nothing when the key or value is missing or has another type.
std::optional<std::uint32_t> read_registry_dword(RegistryRoot root, std::string_view key, std::string_view value);

}  // namespace orvane::win32

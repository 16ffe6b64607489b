// The registry as the Windows backend's rules name it: which root a key lies
// under, and the reader they ask for a string value. The Win32 reader is in
// shell/win32/system_registry.hpp; tests give the rules readers of their own.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class RegistryRoot : std::uint8_t { local_machine, current_user };

// Reads one string value (UTF-8); nothing when the key or value is missing
// or is not a string.
using RegistryStringReader =
    std::function<std::optional<std::string>(RegistryRoot, std::string_view key, std::string_view value)>;

}  // namespace orvane

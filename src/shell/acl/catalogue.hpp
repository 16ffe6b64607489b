// The shell's built-in commands, module by module: the constants from which
// the permission catalogue is made on every start.
#pragma once
#include <span>
#include <string_view>

namespace orvane {

struct BuiltinCommand {
  std::string_view name;
  bool in_default_set;  // its "allow-" permission is a member of the module's default set
};

struct BuiltinModule {
  std::string_view name;  // "window": its group is "core:window", its commands "plugin:window|..."
  std::span<const BuiltinCommand> commands;
};

// The application module's query for the kind of installer that put the
// executable on the machine; it reads the executable's installer-kind marker.
inline constexpr std::string_view kInstallerKindCommand = "installer_kind";

// The nine modules, in the order their groups are built.
std::span<const BuiltinModule> builtin_modules();

// The members of the "core" group's default set, in their order.
std::span<const std::string_view> core_default_members();

}  // namespace orvane

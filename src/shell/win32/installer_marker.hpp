// The installer-kind marker of this executable, and the query that reads it.
#pragma once
#include "shell/win32_rules/installer_kind.hpp"

namespace orvane::win32 {

// The kind that this executable's marker names. Reading it cannot fail.
InstallerKind installer_kind();

}  // namespace orvane::win32

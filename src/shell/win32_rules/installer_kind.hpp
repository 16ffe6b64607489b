// The installer-kind query: which packaging step made this executable. The
// packaging step writes a three-letter code into a marker section of the
// file (shell/win32/installer_marker.cpp); the query turns the code into a
// kind.
#pragma once
#include <cstdint>
#include <string_view>

namespace orvane {

// In the order the query reports them.
enum class InstallerKind : std::uint8_t { deb, rpm, app, msi, nss, unknown };

inline constexpr std::string_view kInstallerKindCodes[] = {"DEB", "RPM", "APP", "MSI", "NSS"};
static_assert(std::size(kInstallerKindCodes) == static_cast<std::size_t>(InstallerKind::unknown),
              "a code for each kind but the unknown one");

// Anything but one of the five three-letter codes is the unknown kind.
constexpr InstallerKind installer_kind_of(std::string_view code) {
  if (code.size() != 3) return InstallerKind::unknown;
  for (std::size_t i = 0; i < std::size(kInstallerKindCodes); ++i)
    if (code == kInstallerKindCodes[i]) return static_cast<InstallerKind>(i);
  return InstallerKind::unknown;
}

}  // namespace orvane

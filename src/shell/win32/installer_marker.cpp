// The installer-kind marker: a section of its own that the packaging step
// finds by name and rewrites, holding the address and length of a code text
// in read-only data. The address is an absolute pointer, so a base
// relocation keeps it right wherever the image is loaded.
#include <cstdint>

#include "shell/win32/installer_marker.hpp"

namespace orvane::win32 {

struct InstallerKindMarker {
  const char* code;
  std::uint64_t length;
};
static_assert(sizeof(InstallerKindMarker) == 16);

namespace {
constexpr char kInstallerCode[] = "NSS";
}  // namespace

// Writable and external, so that the compiler may not fold the read below
// into the value it sees here: what counts is what the file holds.
[[gnu::section(".instknd"), gnu::used]] InstallerKindMarker orvane_installer_kind_marker = {kInstallerCode, 3};

InstallerKind installer_kind() {
  const InstallerKindMarker& m = orvane_installer_kind_marker;
  return installer_kind_of(std::string_view(m.code, static_cast<std::size_t>(m.length)));
}

}  // namespace orvane::win32

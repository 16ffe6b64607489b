/*
 * Draws a fresh invocation key, 16 random bytes encoded as Z85, then zeroes the raw bytes.
 */
#include "shell/builder.hpp"

#include <array>

#include "platform/os.hpp"
#include "portable/z85.hpp"

namespace orvane {

ShellBuilder shell_builder_default() {
  std::array<std::uint8_t, 16> raw{};
  random_bytes(raw);
  ShellBuilder b;
  b.invocation_key = *z85_encode(raw);  // 16 is a multiple of 4
  raw.fill(0);
  return b;
}

}  // namespace orvane

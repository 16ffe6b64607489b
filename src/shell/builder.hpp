// What the shell is built with besides the definition: the invocation key.
#pragma once
#include <string>

namespace orvane {

struct ShellBuilder {
  // Drawn once per process from the system's random source: 16 bytes,
  // carried as 20 characters of Z85. Never logged, never stored.
  std::string invocation_key;
};

ShellBuilder shell_builder_default();

}  // namespace orvane

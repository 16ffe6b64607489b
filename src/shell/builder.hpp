// The application builder with the shell's default settings, and the run.
#pragma once
#include <string>

#include "platform/expected.hpp"

namespace orvane {

struct AppDefinition;

struct ShellBuilder {
  // Drawn once per process from the system's random source: 16 bytes,
  // carried as 20 characters of Z85. Never logged, never stored.
  std::string invocation_key;
};

ShellBuilder shell_builder_default();

struct ShellError {
  std::string message;
  // "ShellError { message: \"...\" }"
  std::string debug() const;
};

// Builds the application, opens the windows of the definition and runs the
// event loop on the calling thread. It does not come back while the
// application lives: the loop ends the process with status 0 after the last
// window has closed. It returns only with the reason the application could
// not be built.
Expected<void, ShellError> shell_run(ShellBuilder&& builder, AppDefinition&& definition);

}  // namespace orvane

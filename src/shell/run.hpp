// The shell's entry: builds the application from the builder and the
// definition and runs it. Each backend defines shell_run; run.cpp holds the
// rest.
#pragma once
#include <string>

#include "platform/expected.hpp"
#include "shell/builder.hpp"

namespace orvane {

struct AppDefinition;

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

// shell_run for the product on Windows.
#include "platform/os.hpp"
#include "shell/run.hpp"
#include "shell/win32/app.hpp"
#include "shell/win32/registry.hpp"

namespace orvane {

Expected<void, ShellError> shell_run(ShellBuilder&& builder, AppDefinition&& definition) {
  auto shell = win32::Win32Shell::create(std::move(builder), std::move(definition), &win32::read_registry_string);
  if (!shell) return unexpected(std::move(shell.error()));
  if (auto windows = (*shell)->create_windows(); !windows) return windows;
  (*shell)->run_loop();
  // The last window has gone: the loop's end is the process's end.
  exit_process(0);
}

}  // namespace orvane

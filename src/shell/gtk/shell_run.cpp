// shell_run for the product on Linux.
#include "platform/os.hpp"
#include "shell/gtk/app.hpp"
#include "shell/run.hpp"

namespace orvane {

Expected<void, ShellError> shell_run(ShellBuilder&& builder, AppDefinition&& definition) {
  auto shell = gtk::GtkShell::create(std::move(builder), std::move(definition));
  if (!shell) return unexpected(std::move(shell.error()));
  (*shell)->create_windows();
  (*shell)->run_loop();
  // The last window has closed: the loop's end is the process's end.
  exit_process(0);
}

}  // namespace orvane

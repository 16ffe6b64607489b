// shell_run over the backend the program is built with (its create_backend).
#include "platform/os.hpp"
#include "shell/definition.hpp"
#include "shell/run.hpp"

namespace orvane {

Expected<void, ShellError> shell_run(ShellBuilder&& builder, AppDefinition&& definition) {
  auto backend = create_backend(std::move(builder), std::move(definition));
  if (!backend) return unexpected(std::move(backend.error()));
  if (auto opened = open_windows(**backend); !opened) return opened;
  run_until_last_window_closes(**backend);
  // The last window has gone: the loop's end is the process's end.
  exit_process(0);
}

}  // namespace orvane

/*
 * Runs the shared flow's steps over any ShellBackend. open_windows stops at the first refused
 * window and returns its error. The asset table hears of the start only when a window is open.
 */
#include "shell/run.hpp"

#include "shell/definition.hpp"

namespace orvane {

std::string ShellError::debug() const { return "ShellError { message: \"" + message + "\" }"; }

Expected<void, ShellError> open_windows(ShellBackend& backend) {
  for (const auto& w : backend.definition().settings.windows)
    if (w.create)
      if (auto opened = backend.open_window(w); !opened) return opened;
  return {};
}

void run_until_last_window_closes(ShellBackend& backend) {
  if (!backend.has_open_windows()) return;
  backend.definition().assets.on_start(backend);
  backend.run_event_loop();
}

}  // namespace orvane

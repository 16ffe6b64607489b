// The shell's entry and its one run flow: build the backend from the builder
// and the definition, open the windows of the definition, tell the asset
// table of the start and run the event loop. The flow is written once: its
// steps (open_windows, run_until_last_window_closes) are in run.cpp, and
// shell_run.cpp, linked into the program only, chains them with the end of
// the process. A backend supplies only the hooks of ShellBackend and its
// create_backend.
#pragma once
#include <memory>
#include <string>

#include "portable/expected.hpp"
#include "shell/builder.hpp"

namespace orvane {

struct AppDefinition;
struct WindowSettings;

struct ShellError {
  std::string message;
  // "ShellError { message: \"...\" }"
  std::string debug() const;
};

// What a backend (GTK, Win32) does for the flow, on the thread that runs it.
class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  virtual const AppDefinition& definition() const = 0;
  // Opens one window with its web view; fails when the system refuses it.
  virtual Expected<void, ShellError> open_window(const WindowSettings& settings) = 0;
  virtual bool has_open_windows() const = 0;
  // Runs the native event loop until the last window has been destroyed.
  virtual void run_event_loop() = 0;
};

// The hook of the backend this program is built with: builds the
// application (display, origins, bridge, window class...), or says why not.
Expected<std::unique_ptr<ShellBackend>, ShellError> create_backend(ShellBuilder&& builder, AppDefinition&& definition);

// The windows of the definition whose create switch is on, in list order.
Expected<void, ShellError> open_windows(ShellBackend& backend);

// Tells the asset table of the start and runs the loop, until the last
// window has been destroyed; at once when no window is open.
void run_until_last_window_closes(ShellBackend& backend);

// Builds the application, opens the windows of the definition and runs the
// event loop on the calling thread. It does not come back while the
// application lives: the loop ends the process with status 0 after the last
// window has closed. It returns only with the reason the application could
// not be built.
Expected<void, ShellError> shell_run(ShellBuilder&& builder, AppDefinition&& definition);

}  // namespace orvane

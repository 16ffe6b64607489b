// main's whole control flow: builder, worker thread, join, run. The platform
// operations come in through StartupPlatform so that tests can reach every
// failure path; the product passes the real ones.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "portable/expected.hpp"
#include "platform/os.hpp"
#include "platform/thread.hpp"
#include "shell/builder.hpp"
#include "shell/definition.hpp"
#include "shell/run.hpp"

namespace orvane {

inline constexpr std::string_view kWorkerThreadName = "app-definition";
inline constexpr std::size_t kWorkerStackSize = 8 * 1024 * 1024;
inline constexpr std::string_view kThreadCreateFailed = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kDefinitionFailedLine = "error: the application definition could not be created\n";
inline constexpr std::string_view kRunFailed = "error while running the application";
inline constexpr int kStartupFailureStatus = 101;

using DefinitionBody = std::function<AppDefinition()>;

struct StartupPlatform {
  virtual ~StartupPlatform() = default;
  virtual ShellBuilder builder_default() { return shell_builder_default(); }
  virtual Expected<WorkerHandle<AppDefinition>, OsError> spawn(std::string name, std::size_t stack_size,
                                                               DefinitionBody body) {
    return spawn_worker_thread<AppDefinition>(std::move(name), stack_size, std::move(body));
  }
  // A start-up failure's message may wait a little for a full standard
  // error; the process ends with its status either way.
  virtual void write_error(std::string_view text) { write_stderr_waiting(text, kStartupMessagePatience); }
  [[noreturn]] virtual void exit_now(int status) { exit_process(status); }
  // The product passes shell_run; tests pass fakes.
  virtual Expected<void, ShellError> run(ShellBuilder&& b, AppDefinition&& d) = 0;
};

// The worker's body: builds the definition and nothing else.
AppDefinition definition_thread_body();

// Returns the process's exit status for the paths that come back here:
// 0 after a normal return of the run, 101 after a failure that unwinds.
int run_main(StartupPlatform& platform, DefinitionBody body = definition_thread_body);

}  // namespace orvane

#include "app/startup.hpp"

#include "app/source.hpp"
#include "portable/source_location.hpp"

#include "portable/failure.hpp"

namespace orvane {

AppDefinition definition_thread_body() { return build_app_definition(); }

int run_main(StartupPlatform& platform, DefinitionBody body) {
  ShellBuilder builder = platform.builder_default();

  std::string name(kWorkerThreadName);
  auto worker = platform.spawn(std::move(name), kWorkerStackSize, std::move(body));
  if (!worker) {
    platform.write_error(failure_report("main", std::string(kThreadCreateFailed) + ": " + worker.error().debug(),
                                        SourceLocation::current()));
    return kStartupFailureStatus;  // the builder and the handle are released on the way out
  }

  WorkerResult<AppDefinition> result = std::move(*worker).join();
  if (result.index() != 0) {
    // The worker has already written its own report; ours is one fixed line,
    // and the process ends here without releasing anything.
    platform.write_error(kDefinitionFailedLine);
    platform.exit_now(kStartupFailureStatus);
  }

  auto ran = platform.run(std::move(builder), std::get<0>(std::move(result)));
  if (!ran) {
    platform.write_error(
        failure_report("main", std::string(kRunFailed) + ": " + ran.error().debug(), SourceLocation::current()));
    return kStartupFailureStatus;
  }
  return 0;
}

}  // namespace orvane

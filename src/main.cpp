// The program's entry. It reads no argument, no environment and no file:
// everything it does is in the application definition. Its operator new is
// in platform/replaced_new.cpp.

#include "app/startup.hpp"

int main() {
  // Before anything can open a file: a process started with a standard
  // descriptor closed would otherwise hand it to the first file or socket
  // (the display connection), and our standard-error lines would land there.
  if (!orvane::open_missing_standard_streams()) orvane::exit_process(orvane::kStartupFailureStatus);
  struct : orvane::StartupPlatform {
    orvane::Expected<void, orvane::ShellError> run(orvane::ShellBuilder&& b, orvane::AppDefinition&& d) override {
      return orvane::shell_run(std::move(b), std::move(d));
    }
  } platform;
  return orvane::run_main(platform);
}

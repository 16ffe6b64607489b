// The program's entry. It reads no argument, no environment and no file:
// everything it does is in the application definition.
#include <cstdlib>
#include <new>

#include "app/startup.hpp"
#include "platform/os.hpp"

namespace {
// An allocation that fails ends the process at once.
void out_of_memory() {
  orvane::write_stderr("memory allocation failed\n");
  std::abort();
}
}  // namespace

int main() {
  std::set_new_handler(out_of_memory);
  struct : orvane::StartupPlatform {
    orvane::Expected<void, orvane::ShellError> run(orvane::ShellBuilder&& b, orvane::AppDefinition&& d) override {
      return orvane::shell_run(std::move(b), std::move(d));
    }
  } platform;
  return orvane::run_main(platform);
}

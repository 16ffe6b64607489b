// The product's start-up with stamps: the same main, the same worker, the
// same shell_run, but it notes CLOCK_MONOTONIC at the entry of main, around
// build_app_definition on the worker, and at the entry of shell_run, and
// writes them as one line to standard error just before the run starts:
//
//   orvane-probe main_ns=... def_begin_ns=... def_end_ns=... shell_run_ns=...
//
// first_paint turns them into times since the exec.
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/source.hpp"
#include "app/startup.hpp"
#include "platform/os.hpp"

namespace {

std::int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Written on the worker; read on the main thread after the join.
std::int64_t def_begin_ns = 0;
std::int64_t def_end_ns = 0;

void out_of_memory() {
  orvane::write_stderr("memory allocation failed\n");
  std::abort();
}

}  // namespace

int main() {
  const std::int64_t main_ns = now_ns();
  std::set_new_handler(out_of_memory);
  struct Platform : orvane::StartupPlatform {
    std::int64_t main_ns = 0;
    orvane::Expected<void, orvane::ShellError> run(orvane::ShellBuilder&& b, orvane::AppDefinition&& d) override {
      const std::int64_t run_ns = now_ns();
      char line[200];
      const int n = std::snprintf(line, sizeof line,
                                  "orvane-probe main_ns=%lld def_begin_ns=%lld def_end_ns=%lld shell_run_ns=%lld\n",
                                  static_cast<long long>(main_ns), static_cast<long long>(def_begin_ns),
                                  static_cast<long long>(def_end_ns), static_cast<long long>(run_ns));
      orvane::write_stderr(std::string_view(line, static_cast<std::size_t>(n)));
      return orvane::shell_run(std::move(b), std::move(d));
    }
  } platform;
  platform.main_ns = main_ns;
  return orvane::run_main(platform, [] {
    def_begin_ns = now_ns();
    orvane::AppDefinition d = orvane::build_app_definition();
    def_end_ns = now_ns();
    return d;
  });
}

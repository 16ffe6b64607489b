// The program's entry. It reads no argument, no environment and no file:
// everything it does is in the application definition.

// GCC cannot see that the operator new below is malloc underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/startup.hpp"
#include "platform/os.hpp"

// An allocation that fails ends the process at once, saying how much it
// asked for. Nothing in the program tries to carry on without the memory.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  char line[64];
  std::snprintf(line, sizeof line, "memory allocation of %zu bytes failed\n", size);
  orvane::write_stderr(line);
  std::abort();
}
// The matching release, so that what malloc gave goes back to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
// Aligned allocations keep the library's allocator, which calls this.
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

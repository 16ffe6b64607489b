// The program's entry. It reads no argument, no environment and no file:
// everything it does is in the application definition. Its operator new is
// in platform/replaced_new.cpp.

#include "app/startup.hpp"

int main() {
  struct : orvane::StartupPlatform {
    orvane::Expected<void, orvane::ShellError> run(orvane::ShellBuilder&& b, orvane::AppDefinition&& d) override {
      return orvane::shell_run(std::move(b), std::move(d));
    }
  } platform;
  return orvane::run_main(platform);
}

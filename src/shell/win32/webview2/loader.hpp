// The shell's own loader of the installed web view runtime: the client
// library that the registry names, and the environment made with its entry
// point. It reads no environment variable: the runtime used is the one the
// machine or the user has installed.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "shell/win32/webview2/interfaces.hpp"
#include "shell/win32_rules/registry.hpp"

namespace orvane::win32 {

// The entry point: whether to join a running browser process of the same
// user data folder (the loaders pass yes), the runtime's kind, the user
// data folder (nullptr: the runtime's default), the options object and the
// completion handler. The first argument is passed as a whole register
// holding 1, which reads the same as a one-byte or a four-byte yes.
using CreateEnvironmentEntry = HRESULT(STDMETHODCALLTYPE*)(BOOL join_running_browser, int runtime_kind,
                                                           LPCWSTR user_data_folder, IUnknown* options,
                                                           webview2::EnvironmentCompletedHandler* handler);

struct RuntimeLibrary {
  // Stays loaded while the process lives: the runtime's objects run its code.
  HMODULE module = nullptr;
  CreateEnvironmentEntry create_environment = nullptr;
};

// The first client library that the registry names and that loads with its
// entry point; nothing when there is none, which is what "the runtime is
// missing" means to the shell.
std::optional<RuntimeLibrary> load_runtime_library(const RegistryStringReader& registry);

// Starts making an environment with the shell's start arguments; the
// handler gets the outcome, later, through the thread's message loop. The
// result is the entry point's: a failure means the handler is not called.
HRESULT create_environment(const RuntimeLibrary& runtime, const std::optional<std::wstring>& user_data_folder,
                           webview2::EnvironmentCompletedHandler* handler);

// The per-user local application-data folder; nothing when the system
// cannot say.
std::optional<std::wstring> local_app_data_folder();

}  // namespace orvane::win32

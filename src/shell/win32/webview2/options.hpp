// The environment options object that the shell gives the runtime: its
// start arguments, and the runtime's defaults for everything else.
#pragma once
#include "shell/win32/webview2/com.hpp"

namespace orvane::webview2 {

// A new options object with one reference, the caller's.
Com<EnvironmentOptions> make_environment_options();

}  // namespace orvane::webview2

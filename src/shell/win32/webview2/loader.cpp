#include "shell/win32/webview2/loader.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32.hpp"
#include "shell/win32/webview2/com.hpp"
#include "shell/win32/webview2/options.hpp"
#include "shell/win32_rules/webview_runtime.hpp"

namespace orvane::win32 {

std::optional<RuntimeLibrary> load_runtime_library(const RegistryStringReader& registry) {
  for (const std::string& path : runtime_library_candidates(registry)) {
    // Its own folder first for what it depends on.
    HMODULE module = LoadLibraryExW(to_wide(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) continue;
    auto entry = reinterpret_cast<CreateEnvironmentEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, kCreateEnvironmentEntry)));
    if (entry) return RuntimeLibrary{module, entry};
    FreeLibrary(module);
  }
  return std::nullopt;
}

HRESULT create_environment(const RuntimeLibrary& runtime, const std::optional<std::wstring>& user_data_folder,
                           webview2::EnvironmentCompletedHandler* handler) {
  // The runtime takes a reference of its own to the options if it keeps them.
  const webview2::Com<webview2::EnvironmentOptions> options = webview2::make_environment_options();
  return runtime.create_environment(TRUE, static_cast<int>(kInstalledRuntime),
                                    user_data_folder ? user_data_folder->c_str() : nullptr, options.get(), handler);
}

std::optional<std::wstring> local_app_data_folder() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
  std::optional<std::wstring> out;
  if (SUCCEEDED(hr) && path && *path) out = std::wstring(path);
  CoTaskMemFree(path);  // also when the call failed, as its contract asks
  return out;
}

}  // namespace orvane::win32

#include "shell/win32/title_bar.hpp"

#include <winternl.h>

#include <cwchar>

#include "platform/win32.hpp"
#include "shell/win32/system_registry.hpp"
#include "shell/win32_rules/theme.hpp"

namespace orvane::win32 {
namespace {

// GetVersionEx answers what the manifest claims to support (it claims
// nothing), so the build number comes from the kernel's own call.
std::uint32_t windows_build() {
  auto get = system_function(symbols::kRtlGetVersion);
  RTL_OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!get || get(&v) != 0) return 0;
  if (v.dwMajorVersion < 10) return 0;
  return v.dwBuildNumber;
}

bool high_contrast_on() {
  HIGHCONTRASTW hc{};
  hc.cbSize = sizeof hc;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

}  // namespace

void apply_title_bar_theme(HWND hwnd, std::optional<Theme> theme) {
  const auto attribute = dark_mode_attribute(windows_build());
  if (!attribute) return;
  auto set = system_function(symbols::kDwmSetWindowAttribute);
  if (!set) return;
  const auto light =
      read_registry_dword(RegistryRoot::current_user, R"(Software\Microsoft\Windows\CurrentVersion\Themes\Personalize)",
                          "AppsUseLightTheme");
  const BOOL dark = dark_title_bar(theme, light, high_contrast_on()) ? TRUE : FALSE;
  set(hwnd, *attribute, &dark, sizeof dark);  // a refusal leaves the system's look
}

bool is_color_setting_change(LPARAM lparam) {
  const auto* area = reinterpret_cast<const wchar_t*>(lparam);
  return area && std::wcscmp(area, L"ImmersiveColorSet") == 0;
}

}  // namespace orvane::win32

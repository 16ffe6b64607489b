// The keys of a window in app.json, and what the definition generator does
// with each: write it to the WindowSettings member of the same name, or
// accept it only at the value that leaves the member alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::gen {

// The window backend a build is made with. The Windows build is made with
// this host program too, so the build has to say which one it is.
enum class Backend : std::uint8_t { gtk, win32 };

// How a window key's value is read and written to its member.
enum class Kind : std::uint8_t {
  text,
  flag,
  size,   // a size of a window: zero or less makes no window
  url,    // with "://" an external address, else a path in the page folder
  theme,  // "light" or "dark"
  fixed,  // neither window backend carries it out
};

// A window key, which sets the WindowSettings member of the same name. At
// `record_default` (JSON) it sets nothing and the member keeps the record's
// default; a fixed key is accepted at that value only, and so is a key that
// only one backend (`only_on`) carries out, in the other backend's build.
struct WindowKey {
  const char* name;
  Kind kind;
  const char* record_default = nullptr;
  std::optional<Backend> only_on = std::nullopt;
};

inline constexpr WindowKey kWindowKeys[] = {
    {"label", Kind::text},
    {"create", Kind::flag},
    {"url", Kind::url},
    {"userAgent", Kind::text, "null", Backend::gtk},
    {"dragDropEnabled", Kind::flag},
    {"center", Kind::flag, "false", Backend::gtk},
    {"x", Kind::fixed, "null"},
    {"y", Kind::fixed, "null"},
    {"width", Kind::size},
    {"height", Kind::size},
    {"minWidth", Kind::size, "null"},
    {"minHeight", Kind::size, "null"},
    {"maxWidth", Kind::fixed, "null"},
    {"maxHeight", Kind::fixed, "null"},
    {"preventOverflow", Kind::fixed, "null"},
    {"resizable", Kind::flag},
    {"maximizable", Kind::flag, "true", Backend::win32},
    {"minimizable", Kind::flag, "true", Backend::win32},
    {"closable", Kind::fixed, "true"},
    {"title", Kind::text},
    {"fullscreen", Kind::fixed, "false"},
    {"focus", Kind::flag},
    {"focusable", Kind::flag, "true", Backend::gtk},
    {"transparent", Kind::fixed, "false"},
    {"maximized", Kind::fixed, "false"},
    {"visible", Kind::flag},
    {"decorations", Kind::flag},
    {"alwaysOnBottom", Kind::fixed, "false"},
    {"alwaysOnTop", Kind::fixed, "false"},
    {"visibleOnAllWorkspaces", Kind::fixed, "false"},
    {"contentProtected", Kind::fixed, "false"},
    {"skipTaskbar", Kind::flag, "false", Backend::gtk},
    {"windowClassname", Kind::fixed, "null"},
    {"theme", Kind::theme, "null", Backend::win32},
    {"titleBarStyle", Kind::fixed, R"("Visible")"},
    {"trafficLightPosition", Kind::fixed, "null"},
    {"hiddenTitle", Kind::fixed, "false"},
    {"acceptFirstMouse", Kind::fixed, "false"},
    {"tabbingIdentifier", Kind::fixed, "null"},
    {"additionalBrowserArgs", Kind::fixed, "null"},
    {"shadow", Kind::fixed, "true"},
    {"windowEffects", Kind::fixed, "null"},
    {"incognito", Kind::fixed, "false"},
    {"parent", Kind::fixed, "null"},
    {"proxyUrl", Kind::fixed, "null"},
    {"zoomHotkeysEnabled", Kind::fixed, "false"},
    {"browserExtensionsEnabled", Kind::fixed, "false"},
    {"useHttpsScheme", Kind::fixed, "false"},
    {"devtools", Kind::flag, "null"},
    {"backgroundColor", Kind::fixed, "null"},
    {"backgroundThrottling", Kind::fixed, "null"},
    {"javascriptDisabled", Kind::flag},
    {"allowLinkPreview", Kind::fixed, "true"},
    {"disableInputAccessoryView", Kind::fixed, "false"},
    {"dataDirectory", Kind::fixed, "null"},
    {"dataStoreIdentifier", Kind::fixed, "null"},
    {"scrollBarStyle", Kind::fixed, R"("default")"},
};

inline const WindowKey* find_window_key(std::string_view name) {
  for (const WindowKey& k : kWindowKeys)
    if (name == k.name) return &k;
  return nullptr;
}

}  // namespace orvane::gen

// The settings of one window, keyed by the window configuration keys. Every
// member is at the value that a missing key gets; the configuration sets the
// rest.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

// A page address: a path inside the embedded content, or an absolute address.
struct WindowUrl {
  enum class Kind : std::uint8_t { app, external };
  Kind kind = Kind::app;
  std::string value = "index.html";
  // Defaulted equality compares the kind and then the value, so a bare default equals an app
  // address of "index.html", which is what a window with no address key loads.
  bool operator==(const WindowUrl&) const = default;
};

// Both sides start at zero; it appears only as the margin alternative of PreventOverflow.
struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const OverflowMargin&) const = default;
};
// Either a switch or a margin.
using PreventOverflow = std::variant<bool, OverflowMargin>;

// dark_title_bar takes a set Theme as final: dark gives a dark title bar, light a light one,
// whatever the system says.
enum class Theme : std::uint8_t { light, dark };
enum class TitleBarStyle : std::uint8_t { visible, transparent, overlay };
enum class BackgroundThrottling : std::uint8_t { disabled, suspend, throttle };
enum class ScrollBarStyle : std::uint8_t { standard, fluent_overlay };

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct Color {
  // Alpha starts at 255, so a colour built with only red, green and blue, or none, is opaque; the
  // default is opaque black.
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

struct WindowEffects {
  enum class State : std::uint8_t { follows_window_active_state, active, inactive };
  std::vector<std::string> effects;
  std::optional<State> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

// The title a window gets when its configuration names none.
inline constexpr const char* kDefaultWindowTitle = "orvane window";

// Each member's initializer is the value its missing key gets, and the defaulted equality at the
// end compares every member, so a member added here joins the comparison without more code.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  // A window with neither size key is 800 by 600.
  double width = 800.0;
  double height = 600.0;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = kDefaultWindowTitle;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  // When unset, dark_title_bar falls back to the system: a light title bar under high contrast,
  // otherwise dark only when the apps-use-light-theme setting reads 0.
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  // browser_arguments uses this in place of kDefaultBrowserArgs and then appends the autoplay
  // switch, so an empty string yields only "--autoplay-policy=no-user-gesture-required".
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::string> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;

  bool operator==(const WindowSettings&) const = default;
};

}  // namespace orvane

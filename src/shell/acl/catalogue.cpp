/*
 * Holds the built-in commands as compile-time tables, one per module; each row is a command name
 * and whether its allow permission belongs to the module's default set. kModules ties each table
 * to its module name, and kCoreDefault lists the module default sets that the core default set
 * contains. The two accessors hand both out as spans over namespace-scope constants. Compile-time
 * assertions pin the module count and the command totals.
 */
#include "shell/acl/catalogue.hpp"

#include <cstddef>
#include <iterator>

namespace orvane {
namespace {

// The default sets grant what only reads state; everything that changes a
// window, creates something or ends the application must be granted by name.
// clang-format off
constexpr BuiltinCommand kApp[] = {
    {"app_version", true},
    {"app_name", true},
    {"shell_version", true},
    {"app_identifier", true},
    {kInstallerKindCommand, true},
    {"default_icon", true},
    {"current_theme", true},
    {"show_all", false},
    {"hide_all", false},
    {"set_theme", false},
    {"exit", false},
    {"restart", false},
    {"list_data_stores", false},
    {"clear_data_store", false},
};

// Events: all four commands, emit and emit_to included, are in the default set.
constexpr BuiltinCommand kEvent[] = {
    {"listen", true},
    {"unlisten", true},
    {"emit", true},
    {"emit_to", true},
};

// Images: every command is in the default set.
constexpr BuiltinCommand kImage[] = {
    {"new_image", true},
    {"from_bytes", true},
    {"from_file", true},
    {"rgba", true},
    {"dimensions", true},
};

// Menus: all 22 commands, setters included, are in the default set. Names such as set_icon or
// is_enabled also appear under window, which works because permissions are stored per group.
constexpr BuiltinCommand kMenu[] = {
    {"new_menu", true},
    {"append", true},
    {"prepend", true},
    {"insert_at", true},
    {"remove_item", true},
    {"remove_at", true},
    {"items", true},
    {"get_item", true},
    {"popup_at", true},
    {"set_text", true},
    {"text", true},
    {"set_enabled", true},
    {"is_enabled", true},
    {"set_checked", true},
    {"is_checked", true},
    {"set_accelerator", true},
    {"set_icon", true},
    {"set_as_app_menu", true},
    {"set_as_window_menu", true},
    {"set_as_help_submenu", true},
    {"set_as_window_list_submenu", true},
    {"drop_menu", true},
};

// Paths: all eight commands are in the default set.
constexpr BuiltinCommand kPath[] = {
    {"resolve_dir", true},
    {"resolve_path", true},
    {"normalize", true},
    {"join", true},
    {"dirname", true},
    {"extname", true},
    {"basename", true},
    {"is_absolute", true},
};

// The single resources command is in the default set.
constexpr BuiltinCommand kResources[] = {
    {"release", true},
};

// Trays: all 11 commands are in the default set, setters included.
constexpr BuiltinCommand kTray[] = {
    {"new_tray", true},
    {"tray_by_id", true},
    {"remove_tray", true},
    {"set_tray_icon", true},
    {"set_tray_menu", true},
    {"set_tray_tooltip", true},
    {"set_tray_title", true},
    {"set_tray_visible", true},
    {"set_icon_template", true},
    {"set_menu_on_left_click", true},
    {"tray_rect", true},
};

// Web views: only the first four, which read the list, position, size or address, are in the
// default set. The other 14 must be granted by name.
constexpr BuiltinCommand kWebview[] = {
    {"list_webviews", true},
    {"webview_position", true},
    {"webview_size", true},
    {"webview_url", true},
    {"create_webview", false},
    {"create_webview_window", false},
    {"close_webview", false},
    {"set_webview_position", false},
    {"set_webview_size", false},
    {"set_webview_focus", false},
    {"set_webview_zoom", false},
    {"set_webview_background", false},
    {"hide_webview", false},
    {"show_webview", false},
    {"reparent_webview", false},
    {"clear_browsing_data", false},
    {"print_page", false},
    {"toggle_devtools", false},
};

// Windows: the first 26 rows, all readers, are in the default set. The remaining 50, which create,
// move, restyle or close a window, need a grant by name.
constexpr BuiltinCommand kWindow[] = {
    {"list_windows", true},
    {"current_monitor", true},
    {"primary_monitor", true},
    {"monitor_from_point", true},
    {"available_monitors", true},
    {"cursor_position", true},
    {"scale_factor", true},
    {"inner_position", true},
    {"outer_position", true},
    {"inner_size", true},
    {"outer_size", true},
    {"is_fullscreen", true},
    {"is_minimized", true},
    {"is_maximized", true},
    {"is_focused", true},
    {"is_decorated", true},
    {"is_resizable", true},
    {"is_maximizable", true},
    {"is_minimizable", true},
    {"is_closable", true},
    {"is_visible", true},
    {"is_enabled", true},
    {"is_always_on_top", true},
    {"is_on_all_workspaces", true},
    {"title", true},
    {"theme", true},
    {"create_window", false},
    {"center", false},
    {"request_attention", false},
    {"set_resizable", false},
    {"set_maximizable", false},
    {"set_minimizable", false},
    {"set_closable", false},
    {"set_title", false},
    {"maximize", false},
    {"unmaximize", false},
    {"toggle_maximize", false},
    {"minimize", false},
    {"unminimize", false},
    {"show", false},
    {"hide", false},
    {"close", false},
    {"destroy", false},
    {"set_decorations", false},
    {"set_shadow", false},
    {"set_effects", false},
    {"set_always_on_top", false},
    {"set_always_on_bottom", false},
    {"set_content_protected", false},
    {"set_size", false},
    {"set_min_size", false},
    {"set_max_size", false},
    {"set_size_constraints", false},
    {"set_position", false},
    {"set_fullscreen", false},
    {"set_focus", false},
    {"set_enabled", false},
    {"set_icon", false},
    {"set_skip_taskbar", false},
    {"set_cursor_grab", false},
    {"set_cursor_visible", false},
    {"set_cursor_icon", false},
    {"set_cursor_position", false},
    {"set_ignore_cursor_events", false},
    {"start_dragging", false},
    {"start_resize_dragging", false},
    {"set_progress_bar", false},
    {"set_badge_count", false},
    {"set_overlay_icon", false},
    {"set_title_bar_style", false},
    {"set_theme", false},
    {"set_background_color", false},
    {"set_on_all_workspaces", false},
    {"set_opacity", false},
    {"set_parent", false},
    {"set_taskbar_group", false},
};

// The order here is the order in which groups are built, and each name becomes the suffix of its
// group key.
constexpr BuiltinModule kModules[] = {
    {"app", kApp},
    {"event", kEvent},
    {"image", kImage},
    {"menu", kMenu},
    {"path", kPath},
    {"resources", kResources},
    {"tray", kTray},
    {"webview", kWebview},
    {"window", kWindow},
};
// clang-format on

constexpr std::string_view kCoreDefault[] = {
    "core:path:default",  "core:event:default",     "core:window:default", "core:webview:default", "core:app:default",
    "core:image:default", "core:resources:default", "core:menu:default",   "core:tray:default",
};

// The catalogue's size is fixed: nine modules, whose 159 commands make two
// permissions each, and 88 commands granted by the modules' default sets.
// A row lost from or added to the tables above fails the build here.
constexpr std::size_t command_count(bool only_default) {
  // Counted at compile time: each command adds 1, or, with only_default, adds 1 only when
  // in_default_set is true.
  std::size_t n = 0;
  for (const BuiltinModule& m : kModules)
    for (const BuiltinCommand& c : m.commands) n += !only_default || c.in_default_set;
  return n;
}
static_assert(std::size(kModules) == 9);
// Compares only the two lengths; the names in kCoreDefault are not matched against kModules.
static_assert(std::size(kCoreDefault) == std::size(kModules), "the core set names each module's default set");
// 159 rows: 14 app, 4 event, 5 image, 22 menu, 8 path, 1 resources, 11 tray, 18 web view and 76
// window, giving 318 module permissions.
static_assert(command_count(false) == 159);
// 88 defaults: 7 app, 4 event, 5 image, 22 menu, 8 path, 1 resources, 11 tray, 4 web view and 26
// window.
static_assert(command_count(true) == 88);

}  // namespace

std::span<const BuiltinModule> builtin_modules() { return kModules; }

std::span<const std::string_view> core_default_members() { return kCoreDefault; }

}  // namespace orvane

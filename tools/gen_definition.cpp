// Build-time generator: config/app.json, config/permissions.json and the
// bundle icon -> the C++ source of the definition's constant data.
//
//   orvane_gen_definition CONFIG_DIR OUTPUT.cpp
//
// A configuration it cannot use fails the build with the file and the key.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/semver.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct ConfigError {
  std::string text;
};

std::string g_file;  // the file being read, as named in messages

[[noreturn]] void fail(const std::string& key, const std::string& what) {
  throw ConfigError{g_file + ": " + (key.empty() ? std::string("(top level)") : key) + ": " + what};
}

std::string literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {  // '?' left out: no trigraph surprises
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Reads an object, calling the handler for each known key and failing on
// any other.
void walk_object(const json& obj, const std::string& where,
                 const std::map<std::string, std::function<void(const json&, const std::string&)>>& keys) {
  if (!obj.is_object()) fail(where, "expected an object");
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string key = where.empty() ? it.key() : where + "." + it.key();
    auto h = keys.find(it.key());
    if (h == keys.end()) fail(key, "unknown key");
    h->second(it.value(), key);
  }
}

std::string need_string(const json& v, const std::string& key) {
  if (!v.is_string()) fail(key, "expected a text");
  return v.get<std::string>();
}
bool need_bool(const json& v, const std::string& key) {
  if (!v.is_boolean()) fail(key, "expected true or false");
  return v.get<bool>();
}
double need_number(const json& v, const std::string& key) {
  if (!v.is_number()) fail(key, "expected a number");
  double d = v.get<double>();
  if (!std::isfinite(d)) fail(key, "expected a finite number");
  return d;
}
std::uint32_t need_u32(const json& v, const std::string& key) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xFFFFFFFFull) fail(key, "expected a whole number");
  return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}
std::uint8_t need_u8(const json& v, const std::string& key) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 255) fail(key, "expected a whole number from 0 to 255");
  return static_cast<std::uint8_t>(v.get<std::uint64_t>());
}
std::vector<std::string> need_strings(const json& v, const std::string& key) {
  if (!v.is_array()) fail(key, "expected a list of texts");
  std::vector<std::string> out;
  for (std::size_t i = 0; i < v.size(); ++i) out.push_back(need_string(v[i], key + "[" + std::to_string(i) + "]"));
  return out;
}
std::string pick(const json& v, const std::string& key, const std::map<std::string, std::string>& choices) {
  std::string s = need_string(v, key);
  auto it = choices.find(s);
  if (it == choices.end()) {
    std::string list;
    for (auto& [k, _] : choices) list += (list.empty() ? "" : ", ") + ("\"" + k + "\"");
    fail(key, "expected one of " + list);
  }
  return it->second;
}

std::string color_expr(const json& v, const std::string& key) {
  std::uint8_t c[4] = {0, 0, 0, 255};
  if (v.is_string()) {
    std::string s = v.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') fail(key, "expected \"#RRGGBB\" or \"#RRGGBBAA\"");
    for (std::size_t i = 1; i < s.size(); ++i)
      if (!std::isxdigit(static_cast<unsigned char>(s[i]))) fail(key, "expected hexadecimal digits");
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) c[i] = static_cast<std::uint8_t>(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
  } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    for (std::size_t i = 0; i < v.size(); ++i) c[i] = need_u8(v[i], key + "[" + std::to_string(i) + "]");
  } else {
    fail(key, "expected a colour text or a list of 3 or 4 numbers");
  }
  return "Color{" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
         std::to_string(c[3]) + "}";
}

// One window's keys, each emitted as an assignment to `w`.
std::string window_code(const json& win, const std::string& where) {
  std::ostringstream o;
  auto set = [&](const std::string& name, const std::string& expr) { o << "    w." << name << " = " << expr << ";\n"; };
  using H = std::function<void(const json&, const std::string&)>;
  auto str = [&](const char* n) { return H([&, n](const json& v, const std::string& k) { set(n, "std::string(" + literal(need_string(v, k)) + ")"); }); };
  auto opt_str = [&](const char* n) {
    return H([&, n](const json& v, const std::string& k) {
      if (!v.is_null()) set(n, "std::string(" + literal(need_string(v, k)) + ")");
    });
  };
  auto flag = [&](const char* n) { return H([&, n](const json& v, const std::string& k) { set(n, need_bool(v, k) ? "true" : "false"); }); };
  auto num = [&](const char* n) { return H([&, n](const json& v, const std::string& k) { set(n, number(need_number(v, k))); }); };
  auto opt_num = [&](const char* n) {
    return H([&, n](const json& v, const std::string& k) {
      if (!v.is_null()) set(n, number(need_number(v, k)));
    });
  };
  const std::map<std::string, H> keys = {
      {"label", str("label")},
      {"create", flag("create")},
      {"url", H([&](const json& v, const std::string& k) {
         std::string s = need_string(v, k);
         bool external = s.find("://") != std::string::npos;
         set("url", std::string("WindowUrl{WindowUrl::Kind::") + (external ? "external" : "app") + ", std::string(" + literal(s) + ")}");
       })},
      {"userAgent", opt_str("userAgent")},
      {"dragDropEnabled", flag("dragDropEnabled")},
      {"center", flag("center")},
      {"x", opt_num("x")},
      {"y", opt_num("y")},
      {"width", num("width")},
      {"height", num("height")},
      {"minWidth", opt_num("minWidth")},
      {"minHeight", opt_num("minHeight")},
      {"maxWidth", opt_num("maxWidth")},
      {"maxHeight", opt_num("maxHeight")},
      {"preventOverflow", H([&](const json& v, const std::string& k) {
         if (v.is_null()) return;
         if (v.is_boolean()) {
           set("preventOverflow", std::string("PreventOverflow{") + (v.get<bool>() ? "true" : "false") + "}");
           return;
         }
         std::uint32_t mw = 0, mh = 0;
         walk_object(v, k, {{"width", [&](const json& x, const std::string& kk) { mw = need_u32(x, kk); }},
                            {"height", [&](const json& x, const std::string& kk) { mh = need_u32(x, kk); }}});
         set("preventOverflow", "PreventOverflow{OverflowMargin{" + std::to_string(mw) + ", " + std::to_string(mh) + "}}");
       })},
      {"resizable", flag("resizable")},
      {"maximizable", flag("maximizable")},
      {"minimizable", flag("minimizable")},
      {"closable", flag("closable")},
      {"title", str("title")},
      {"fullscreen", flag("fullscreen")},
      {"focus", flag("focus")},
      {"focusable", flag("focusable")},
      {"transparent", flag("transparent")},
      {"maximized", flag("maximized")},
      {"visible", flag("visible")},
      {"decorations", flag("decorations")},
      {"alwaysOnBottom", flag("alwaysOnBottom")},
      {"alwaysOnTop", flag("alwaysOnTop")},
      {"visibleOnAllWorkspaces", flag("visibleOnAllWorkspaces")},
      {"contentProtected", flag("contentProtected")},
      {"skipTaskbar", flag("skipTaskbar")},
      {"windowClassname", opt_str("windowClassname")},
      {"theme", H([&](const json& v, const std::string& k) {
         if (!v.is_null()) set("theme", "Theme::" + pick(v, k, {{"light", "light"}, {"dark", "dark"}}));
       })},
      {"titleBarStyle", H([&](const json& v, const std::string& k) {
         set("titleBarStyle", "TitleBarStyle::" + pick(v, k, {{"Visible", "visible"}, {"Transparent", "transparent"}, {"Overlay", "overlay"}}));
       })},
      {"trafficLightPosition", H([&](const json& v, const std::string& k) {
         if (v.is_null()) return;
         double px = 0, py = 0;
         walk_object(v, k, {{"x", [&](const json& x, const std::string& kk) { px = need_number(x, kk); }},
                            {"y", [&](const json& x, const std::string& kk) { py = need_number(x, kk); }}});
         set("trafficLightPosition", "LogicalPosition{" + number(px) + ", " + number(py) + "}");
       })},
      {"hiddenTitle", flag("hiddenTitle")},
      {"acceptFirstMouse", flag("acceptFirstMouse")},
      {"tabbingIdentifier", opt_str("tabbingIdentifier")},
      {"additionalBrowserArgs", opt_str("additionalBrowserArgs")},
      {"shadow", flag("shadow")},
      {"windowEffects", H([&](const json& v, const std::string& k) {
         if (v.is_null()) return;
         std::string e = "WindowEffects{}";
         std::ostringstream parts;
         walk_object(v, k, {
             {"effects", [&](const json& x, const std::string& kk) {
                for (auto& s : need_strings(x, kk)) parts << "      fx.effects.push_back(std::string(" << literal(s) << "));\n";
              }},
             {"state", [&](const json& x, const std::string& kk) {
                if (!x.is_null())
                  parts << "      fx.state = WindowEffects::State::"
                        << pick(x, kk, {{"followsWindowActiveState", "follows_window_active_state"}, {"active", "active"}, {"inactive", "inactive"}})
                        << ";\n";
              }},
             {"radius", [&](const json& x, const std::string& kk) {
                if (!x.is_null()) parts << "      fx.radius = " << number(need_number(x, kk)) << ";\n";
              }},
             {"color", [&](const json& x, const std::string& kk) {
                if (!x.is_null()) parts << "      fx.color = " << color_expr(x, kk) << ";\n";
              }},
         });
         o << "    {\n      WindowEffects fx;\n" << parts.str() << "      w.windowEffects = std::move(fx);\n    }\n";
       })},
      {"incognito", flag("incognito")},
      {"parent", opt_str("parent")},
      {"proxyUrl", opt_str("proxyUrl")},
      {"zoomHotkeysEnabled", flag("zoomHotkeysEnabled")},
      {"browserExtensionsEnabled", flag("browserExtensionsEnabled")},
      {"useHttpsScheme", flag("useHttpsScheme")},
      {"devtools", H([&](const json& v, const std::string& k) {
         if (!v.is_null()) set("devtools", need_bool(v, k) ? "true" : "false");
       })},
      {"backgroundColor", H([&](const json& v, const std::string& k) {
         if (!v.is_null()) set("backgroundColor", color_expr(v, k));
       })},
      {"backgroundThrottling", H([&](const json& v, const std::string& k) {
         if (!v.is_null())
           set("backgroundThrottling", "BackgroundThrottling::" + pick(v, k, {{"disabled", "disabled"}, {"suspend", "suspend"}, {"throttle", "throttle"}}));
       })},
      {"javascriptDisabled", flag("javascriptDisabled")},
      {"allowLinkPreview", flag("allowLinkPreview")},
      {"disableInputAccessoryView", flag("disableInputAccessoryView")},
      {"dataDirectory", opt_str("dataDirectory")},
      {"dataStoreIdentifier", H([&](const json& v, const std::string& k) {
         if (v.is_null()) return;
         if (!v.is_array() || v.size() != 16) fail(k, "expected a list of 16 numbers");
         std::string e = "std::array<std::uint8_t, 16>{";
         for (std::size_t i = 0; i < 16; ++i) e += (i ? ", " : "") + std::to_string(need_u8(v[i], k + "[" + std::to_string(i) + "]"));
         set("dataStoreIdentifier", e + "}");
       })},
      {"scrollBarStyle", H([&](const json& v, const std::string& k) {
         set("scrollBarStyle", "ScrollBarStyle::" + pick(v, k, {{"default", "standard"}, {"fluentOverlay", "fluent_overlay"}}));
       })},
  };
  walk_object(win, where, keys);
  return o.str();
}

struct Settings {
  std::string product, version, identifier;
  std::optional<std::string> main_binary;
  std::string authors, description, package_name;
  std::vector<std::string> windows;  // code per window
  std::ostringstream fill;           // statements on `s`
  std::vector<std::string> icons;
};

void read_app(const json& root, Settings& st) {
  bool seen_product = false, seen_version = false, seen_identifier = false;
  auto& f = st.fill;
  using Handler = std::function<void(const json&, const std::string&)>;
  // Handlers that emit one assignment to a member of the settings `s`.
  auto flag_to = [&f](const char* member) {
    return Handler([&f, member](const json& v, const std::string& k) {
      f << "  s." << member << " = " << (need_bool(v, k) ? "true" : "false") << ";\n";
    });
  };
  auto opt_text_to = [&f](const char* member) {
    return Handler([&f, member](const json& v, const std::string& k) {
      if (!v.is_null()) f << "  s." << member << " = std::string(" << literal(need_string(v, k)) << ");\n";
    });
  };
  walk_object(root, "", {
      {"productName", [&](const json& v, const std::string& k) { st.product = need_string(v, k); seen_product = true; }},
      {"version", [&](const json& v, const std::string& k) {
         st.version = need_string(v, k);
         seen_version = true;
         auto parsed = orvane::parse_semver(st.version);
         if (!parsed) fail(k, "\"" + st.version + "\" is not a semantic version: " + parsed.error().message);
       }},
      {"identifier", [&](const json& v, const std::string& k) {
         st.identifier = need_string(v, k);
         seen_identifier = true;
         if (st.identifier.find('.') == std::string::npos) fail(k, "expected a reverse-domain name such as com.example.app");
       }},
      {"mainBinaryName", [&](const json& v, const std::string& k) {
         if (!v.is_null()) st.main_binary = need_string(v, k);
       }},
      {"package", [&](const json& v, const std::string& k) {
         walk_object(v, k, {{"authors", [&](const json& x, const std::string& kk) { st.authors = need_string(x, kk); }},
                            {"description", [&](const json& x, const std::string& kk) { st.description = need_string(x, kk); }},
                            {"name", [&](const json& x, const std::string& kk) { st.package_name = need_string(x, kk); }}});
       }},
      {"app", [&](const json& v, const std::string& k) {
         walk_object(v, k, {
             {"windows", [&](const json& x, const std::string& kk) {
                if (!x.is_array()) fail(kk, "expected a list of windows");
                for (std::size_t i = 0; i < x.size(); ++i) st.windows.push_back(window_code(x[i], kk + "[" + std::to_string(i) + "]"));
              }},
             {"security", [&](const json& x, const std::string& kk) {
                walk_object(x, kk, {
                    {"csp", opt_text_to("security.csp")},
                    {"devCsp", opt_text_to("security.dev_csp")},
                    {"headers", [&](const json& y, const std::string& k3) {
                       if (y.is_null()) return;
                       f << "  s.security.headers.emplace();\n";
                       walk_object(y, k3, {});  // no header is ever added: any entry is an unknown key
                     }},
                    {"capabilities", [&](const json& y, const std::string& k3) {
                       for (auto& c : need_strings(y, k3)) f << "  s.security.capabilities.push_back(std::string(" << literal(c) << "));\n";
                     }},
                    {"disablePolicyModification", flag_to("security.disable_policy_modification")},
                    {"localFiles", [&](const json& y, const std::string& k3) {
                       walk_object(y, k3, {{"enabled", flag_to("security.local_files.enabled")},
                                           {"scope", [&](const json& z, const std::string& k4) {
                                              for (auto& p : need_strings(z, k4)) f << "  s.security.local_files.scope.push_back(std::string(" << literal(p) << "));\n";
                                            }}});
                     }},
                    {"freezePrototype", flag_to("security.freeze_prototype")},
                });
              }},
             {"trayIcon", opt_text_to("app.tray_icon")},
             {"globalScriptObject", flag_to("app.global_script_object")},
             {"macosPrivateApi", flag_to("app.macos_private_api")},
             {"linuxSingleInstanceDbus", flag_to("app.linux_single_instance_dbus")},
         });
       }},
      {"build", [&](const json& v, const std::string& k) {
         walk_object(v, k, {
             {"frontendDist", [&](const json& x, const std::string& kk) { f << "  s.build.frontend_dist = std::string(" << literal(need_string(x, kk)) << ");\n"; }},
             {"devUrl", opt_text_to("build.dev_url")},
             {"beforeBuildCommand", opt_text_to("build.before_build_command")},
             {"beforeDevCommand", opt_text_to("build.before_dev_command")},
             {"features", [&](const json& x, const std::string& kk) {
                for (auto& s : need_strings(x, kk)) f << "  s.build.features.push_back(std::string(" << literal(s) << "));\n";
              }},
         });
       }},
      {"bundle", [&](const json& v, const std::string& k) {
         walk_object(v, k, {
             {"active", flag_to("bundle.active")},
             {"icon", [&](const json& x, const std::string& kk) {
                st.icons = need_strings(x, kk);
                for (auto& s : st.icons) f << "  s.bundle.icon.push_back(std::string(" << literal(s) << "));\n";
              }},
             {"targets", [&](const json& x, const std::string& kk) {
                for (auto& s : need_strings(x, kk)) f << "  s.bundle.targets.push_back(std::string(" << literal(s) << "));\n";
              }},
             {"windows", [&](const json& x, const std::string& kk) {
                walk_object(x, kk, {{"webviewInstallMode", [&](const json& y, const std::string& k3) {
                  bool has_type = false;
                  walk_object(y, k3, {
                      {"type", [&](const json& z, const std::string& k4) {
                         has_type = true;
                         f << "  s.bundle.windows.webview_install_mode = WebviewInstallMode::"
                           << pick(z, k4, {{"skip", "skip"}, {"downloadBootstrapper", "download_bootstrapper"}, {"embedBootstrapper", "embed_bootstrapper"},
                                           {"offlineInstaller", "offline_installer"}, {"fixedRuntime", "fixed_runtime"}})
                           << ";\n";
                       }},
                      {"silent", flag_to("bundle.windows.webview_install_silent")},
                      {"path", [&](const json& z, const std::string& k4) { f << "  s.bundle.windows.fixed_runtime_path = std::string(" << literal(need_string(z, k4)) << ");\n"; }},
                  });
                  if (!has_type) fail(k3 + ".type", "missing");
                }}});
              }},
         });
       }},
      {"plugins", [&](const json& v, const std::string& k) {
         if (!v.is_object()) fail(k, "expected an object");
         for (auto it = v.begin(); it != v.end(); ++it)
           f << "  s.plugins.emplace(std::string(" << literal(it.key()) << "), std::string(" << literal(it.value().dump()) << "));\n";
       }},
  });
  if (!seen_product) fail("productName", "missing");
  if (!seen_version) fail("version", "missing");
  if (!seen_identifier) fail("identifier", "missing");
  if (st.windows.empty()) fail("app.windows", "at least one window is needed");
}

void read_permissions(const json& root) {
  auto empty_map = [](const json& v, const std::string& k) {
    if (!v.is_object()) fail(k, "expected an object");
    if (!v.empty()) fail(k + "." + v.begin().key(), "this application grants and refuses nothing; entries are not supported");
  };
  walk_object(root, "", {{"allowedCommands", empty_map},
                         {"deniedCommands", empty_map},
                         {"commandScopes", empty_map},
                         {"globalScopes", empty_map},
                         {"appCommandsGoverned", [](const json& v, const std::string& k) {
                            if (need_bool(v, k)) fail(k, "governing application commands is not supported (the application has none)");
                          }}});
}

json read_json(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw ConfigError{p.string() + ": cannot be read"};
  try {
    return json::parse(in);
  } catch (const json::parse_error& e) {
    throw ConfigError{p.string() + ": not valid JSON: " + e.what()};
  }
}

std::vector<unsigned char> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return {};
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The 32 x 32 image of the .ico as RGBA with alpha 255.
std::vector<unsigned char> icon_rgba32(const fs::path& ico, const std::string& key) {
  auto data = read_file(ico);
  if (data.empty()) fail(key, "icon file " + ico.string() + " is missing or empty");
  auto u16 = [&](std::size_t o) { return static_cast<unsigned>(data[o] | (data[o + 1] << 8)); };
  auto u32 = [&](std::size_t o) { return static_cast<std::size_t>(u16(o) | (u16(o + 2) << 16)); };
  if (data.size() < 6 || u16(0) != 0 || u16(2) != 1) fail(key, ico.string() + " is not an icon file");
  unsigned count = u16(4);
  if (data.size() < 6 + 16 * std::size_t{count}) fail(key, ico.string() + " is truncated");
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = 6 + 16 * std::size_t{i};
    if (data[e] != 32 || data[e + 1] != 32) continue;
    std::size_t size = u32(e + 8), off = u32(e + 12);
    if (off > data.size() || size > data.size() - off) fail(key, ico.string() + ": the 32 x 32 image lies outside the file");
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data() + off, size)) fail(key, ico.string() + ": the 32 x 32 image is not a PNG");
    img.format = PNG_FORMAT_RGBA;
    if (img.width != 32 || img.height != 32) fail(key, ico.string() + ": the 32 x 32 entry holds another size");
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) fail(key, ico.string() + ": the 32 x 32 image does not decode");
    for (std::size_t p = 3; p < px.size(); p += 4)
      if (px[p] != 255) fail(key, ico.string() + ": the 32 x 32 image must be fully opaque");
    return px;
  }
  fail(key, ico.string() + " has no 32 x 32 image");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane_gen_definition CONFIG_DIR OUTPUT.cpp\n";
    return 2;
  }
  const fs::path dir = argv[1];
  Settings st;
  std::vector<unsigned char> icon;
  try {
    g_file = (dir / "app.json").string();
    read_app(read_json(dir / "app.json"), st);
    if (st.icons.empty()) fail("bundle.icon", "no icon is named");
    std::string ico;
    for (auto& i : st.icons)
      if (i.size() >= 4 && i.compare(i.size() - 4, 4, ".ico") == 0) ico = i;
    if (ico.empty()) fail("bundle.icon", "no .ico file is named");
    icon = icon_rgba32(dir / ico, "bundle.icon");
    g_file = (dir / "permissions.json").string();
    read_permissions(read_json(dir / "permissions.json"));
  } catch (const ConfigError& e) {
    std::cerr << "error: " << e.text << "\n";
    return 1;
  }

  std::ostringstream o;
  o << "// Generated by orvane_gen_definition from " << dir.filename().string() << "/. Do not edit.\n"
    << "#include \"app/source.hpp\"\n\nnamespace orvane {\nnamespace {\n\n";
  o << "alignas(4) constexpr std::uint8_t kWindowIcon[" << icon.size() << "] = {";
  for (std::size_t i = 0; i < icon.size(); ++i) o << (i % 24 == 0 ? "\n  " : "") << int(icon[i]) << ",";
  o << "\n};\n\n";
  o << "std::vector<WindowSettings> make_windows() {\n  std::vector<WindowSettings> out;\n  out.reserve(" << st.windows.size() << ");\n";
  for (auto& w : st.windows) o << "  {\n    WindowSettings w;\n" << w << "    out.push_back(std::move(w));\n  }\n";
  o << "  return out;\n}\n\n";
  o << "void fill_settings(AppSettings& s) {\n" << st.fill.str() << "  (void)s;\n}\n\n";
  o << "PermissionSet make_permission_set() { return PermissionSet{}; }\n\n";
  o << "}  // namespace\n\n";
  o << "const DefinitionSource& generated_definition_source() {\n"
    << "  static const DefinitionSource source{\n"
    << "      .product_name = " << literal(st.product) << ",\n"
    << "      .version_text = " << literal(st.version) << ",\n"
    << "      .identifier = " << literal(st.identifier) << ",\n"
    << "      .main_binary_name = " << (st.main_binary ? literal(*st.main_binary) : std::string("std::nullopt")) << ",\n"
    << "      .make_windows = make_windows,\n"
    << "      .fill_settings = fill_settings,\n"
    << "      .make_assets = embedded_asset_table,\n"
    << "      .authors = " << literal(st.authors) << ",\n"
    << "      .description = " << literal(st.description) << ",\n"
    << "      .package_name = " << literal(st.package_name) << ",\n"
    << "      .icon_rgba = kWindowIcon,\n"
    << "      .icon_width = 32,\n"
    << "      .icon_height = 32,\n"
    << "      .make_permission_set = make_permission_set,\n"
    << "  };\n  return source;\n}\n\n}  // namespace orvane\n";

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << o.str();
  if (!out) {
    std::cerr << "error: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

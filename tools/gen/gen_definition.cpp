// Build-time generator: config/app.json, config/permissions.json and the
// bundle icon -> the C++ source of the definition's constant data.
//
//   orvane_gen_definition CONFIG_DIR OUTPUT.cpp
//
// A configuration it cannot use fails the build with the file and the key,
// and so does a setting that the shell would not carry out: every key is
// either honoured or refused. The page folder (build.frontendDist) must hold
// an index.html; the build embeds that folder.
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

using Handler = std::function<void(const json&, const std::string&)>;

// What a setting that the shell does not carry out says at any value but
// the one this application gives it: the build must not promise what the
// running program would silently ignore.
constexpr const char* kUnsupported = "the shell does not support this setting";

// A setting accepted only at this value, and then left at the record's
// default.
Handler only(json accepted) {
  return [accepted = std::move(accepted)](const json& v, const std::string& k) {
    if (v != accepted) fail(k, kUnsupported);
  };
}

// One window's keys, each emitted as an assignment to `w`. A key that neither
// window backend carries out is accepted only at the record's default.
std::string window_code(const json& win, const std::string& where) {
  std::ostringstream o;
  auto set = [&](const std::string& name, const std::string& expr) { o << "    w." << name << " = " << expr << ";\n"; };
  using H = Handler;
  auto str = [&](const char* n) { return H([&, n](const json& v, const std::string& k) { set(n, "std::string(" + literal(need_string(v, k)) + ")"); }); };
  auto opt_str = [&](const char* n) {
    return H([&, n](const json& v, const std::string& k) {
      if (!v.is_null()) set(n, "std::string(" + literal(need_string(v, k)) + ")");
    });
  };
  auto flag = [&](const char* n) { return H([&, n](const json& v, const std::string& k) { set(n, need_bool(v, k) ? "true" : "false"); }); };
  // A size of a window: zero or less makes no window.
  auto size = [&](const char* n, bool optional) {
    return H([&, n, optional](const json& v, const std::string& k) {
      if (optional && v.is_null()) return;
      const double d = need_number(v, k);
      if (!(d > 0)) fail(k, "expected a number greater than 0");
      set(n, number(d));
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
      {"x", only(nullptr)},
      {"y", only(nullptr)},
      {"width", size("width", false)},
      {"height", size("height", false)},
      {"minWidth", size("minWidth", true)},
      {"minHeight", size("minHeight", true)},
      {"maxWidth", only(nullptr)},
      {"maxHeight", only(nullptr)},
      {"preventOverflow", only(nullptr)},
      {"resizable", flag("resizable")},
      {"maximizable", flag("maximizable")},
      {"minimizable", flag("minimizable")},
      {"closable", only(true)},
      {"title", str("title")},
      {"fullscreen", only(false)},
      {"focus", flag("focus")},
      {"focusable", flag("focusable")},
      {"transparent", only(false)},
      {"maximized", only(false)},
      {"visible", flag("visible")},
      {"decorations", flag("decorations")},
      {"alwaysOnBottom", only(false)},
      {"alwaysOnTop", only(false)},
      {"visibleOnAllWorkspaces", only(false)},
      {"contentProtected", only(false)},
      {"skipTaskbar", flag("skipTaskbar")},
      {"windowClassname", only(nullptr)},
      {"theme", H([&](const json& v, const std::string& k) {
         if (!v.is_null()) set("theme", "Theme::" + pick(v, k, {{"light", "light"}, {"dark", "dark"}}));
       })},
      {"titleBarStyle", only("Visible")},
      {"trafficLightPosition", only(nullptr)},
      {"hiddenTitle", only(false)},
      {"acceptFirstMouse", only(false)},
      {"tabbingIdentifier", only(nullptr)},
      {"additionalBrowserArgs", opt_str("additionalBrowserArgs")},
      {"shadow", only(true)},
      {"windowEffects", only(nullptr)},
      {"incognito", only(false)},
      {"parent", only(nullptr)},
      {"proxyUrl", only(nullptr)},
      {"zoomHotkeysEnabled", only(false)},
      {"browserExtensionsEnabled", only(false)},
      {"useHttpsScheme", only(false)},
      {"devtools", H([&](const json& v, const std::string& k) {
         if (!v.is_null()) set("devtools", need_bool(v, k) ? "true" : "false");
       })},
      {"backgroundColor", only(nullptr)},
      {"backgroundThrottling", only(nullptr)},
      {"javascriptDisabled", flag("javascriptDisabled")},
      {"allowLinkPreview", only(true)},
      {"disableInputAccessoryView", only(false)},
      {"dataDirectory", only(nullptr)},
      {"dataStoreIdentifier", only(nullptr)},
      {"scrollBarStyle", only("default")},
  };
  walk_object(win, where, keys);
  return o.str();
}

struct Settings {
  std::string product, version, identifier;
  std::string authors, description, package_name;
  std::vector<std::string> windows;  // code per window
  std::ostringstream fill;           // statements on `s`
  std::vector<std::string> icons;
};

// The page folder that the build embeds, named relative to the configuration.
void check_frontend_dist(const fs::path& config_dir, const std::string& value, const std::string& key) {
  const fs::path folder = (config_dir / value).lexically_normal();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fail(key, "the folder " + folder.string() + " does not exist");
  if (!fs::is_regular_file(folder / "index.html", ec)) fail(key, "the folder " + folder.string() + " holds no index.html");
}

void read_app(const json& root, const fs::path& config_dir, Settings& st) {
  bool seen_product = false, seen_version = false, seen_identifier = false, seen_package = false, seen_build = false,
       seen_dist = false;
  auto& f = st.fill;
  auto flag_to = [&f](const char* member) {
    return Handler([&f, member](const json& v, const std::string& k) {
      f << "  s." << member << " = " << (need_bool(v, k) ? "true" : "false") << ";\n";
    });
  };
  walk_object(root, "", {
      {"productName", [&](const json& v, const std::string& k) {
         st.product = need_string(v, k);
         seen_product = true;
         if (st.product.empty()) fail(k, "expected a non-empty text");
       }},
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
      {"mainBinaryName", only(nullptr)},
      {"package", [&](const json& v, const std::string& k) {
         seen_package = true;
         walk_object(v, k, {{"authors", [&](const json& x, const std::string& kk) { st.authors = need_string(x, kk); }},
                            {"description", [&](const json& x, const std::string& kk) { st.description = need_string(x, kk); }},
                            {"name", [&](const json& x, const std::string& kk) { st.package_name = need_string(x, kk); }}});
       }},
      {"app", [&](const json& v, const std::string& k) {
         walk_object(v, k, {
             {"windows", [&](const json& x, const std::string& kk) {
                if (!x.is_array()) fail(kk, "expected a list of windows");
                std::set<std::string> labels;
                for (std::size_t i = 0; i < x.size(); ++i) {
                  const std::string at = kk + "[" + std::to_string(i) + "]";
                  st.windows.push_back(window_code(x[i], at));
                  const std::string label = x[i].value("label", "main");
                  if (!labels.insert(label).second) fail(at + ".label", "\"" + label + "\" is the label of another window");
                }
                if (x.size() > 1) fail(kk + "[1]", "expected exactly one window");
              }},
             {"security", [&](const json& x, const std::string& kk) {
                walk_object(x, kk, {
                    {"csp", only(nullptr)},
                    {"devCsp", only(nullptr)},
                    {"headers", only(nullptr)},
                    {"capabilities", only(json::array())},
                    {"disablePolicyModification", only(false)},
                    {"localFiles", [&](const json& y, const std::string& k3) {
                       walk_object(y, k3, {{"enabled", only(false)}, {"scope", only(json::array())}});
                     }},
                    {"freezePrototype", only(false)},
                });
              }},
             {"trayIcon", only(nullptr)},
             {"globalScriptObject", only(false)},
             {"macosPrivateApi", only(false)},
             {"linuxSingleInstanceDbus", only(false)},
         });
       }},
      {"build", [&](const json& v, const std::string& k) {
         seen_build = true;
         walk_object(v, k, {
             {"frontendDist", [&](const json& x, const std::string& kk) {
                seen_dist = true;
                const std::string dist = need_string(x, kk);
                check_frontend_dist(config_dir, dist, kk);
                f << "  s.build.frontend_dist = std::string(" << literal(dist) << ");\n";
              }},
             {"devUrl", only(nullptr)},
             {"beforeBuildCommand", only(nullptr)},
             {"beforeDevCommand", only(nullptr)},
             {"features", only(json::array())},
         });
       }},
      {"bundle", [&](const json& v, const std::string& k) {
         walk_object(v, k, {
             {"active", flag_to("bundle.active")},
             {"icon", [&](const json& x, const std::string& kk) {
                st.icons = need_strings(x, kk);
                for (auto& s : st.icons) f << "  s.bundle.icon.push_back(std::string(" << literal(s) << "));\n";
              }},
             {"targets", only(json::array())},
             {"windows", [&](const json& x, const std::string& kk) {
                walk_object(x, kk, {{"webviewInstallMode", [&](const json& y, const std::string& k3) {
                  bool has_type = false;
                  walk_object(y, k3, {
                      {"type", [&](const json& z, const std::string& k4) {
                         has_type = true;
                         // A fixed runtime would have the shell point the web view at a
                         // folder of the application, which it does not do.
                         const std::string mode =
                             pick(z, k4, {{"skip", "skip"}, {"downloadBootstrapper", "download_bootstrapper"}, {"embedBootstrapper", "embed_bootstrapper"},
                                          {"offlineInstaller", "offline_installer"}, {"fixedRuntime", "fixed_runtime"}});
                         if (mode == "fixed_runtime") fail(k4, kUnsupported);
                         f << "  s.bundle.windows.webview_install_mode = WebviewInstallMode::" << mode << ";\n";
                       }},
                      {"silent", flag_to("bundle.windows.webview_install_silent")},
                      {"path", only(nullptr)},
                  });
                  if (!has_type) fail(k3 + ".type", "missing");
                }}});
              }},
         });
       }},
      {"plugins", [&](const json& v, const std::string& k) {
         if (!v.is_object()) fail(k, "expected an object");
         if (!v.empty()) fail(k + "." + v.begin().key(), kUnsupported);
       }},
  });
  if (!seen_product) fail("productName", "missing");
  if (!seen_version) fail("version", "missing");
  if (!seen_identifier) fail("identifier", "missing");
  if (!seen_package) fail("package", "missing");
  if (!seen_build) fail("build", "missing");
  if (!seen_dist) fail("build.frontendDist", "missing");
  if (st.windows.empty()) fail("app.windows", "expected exactly one window");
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
    read_app(read_json(dir / "app.json"), dir, st);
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
    << "      .main_binary_name = std::nullopt,\n"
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

// Build-time generator: config/app.json, config/permissions.json and the
// bundle icon -> the C++ source of the definition's constant data.
//
//   orvane_gen_definition --backend gtk|win32 CONFIG_DIR OUTPUT.cpp
//
// A configuration it cannot use fails the build with the file and the key,
// and so does a setting that the build's window backend would not carry
// out: every key is either honoured or refused. The page folder
// (build.frontendDist) must hold an index.html; the build embeds that folder.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gen_common.hpp"
#include "platform/semver.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using orvane::gen::double_literal;
using orvane::gen::string_literal;

namespace {

// What a setting that the shell does not carry out says at any value but
// the one this application gives it: the build must not promise what the
// running program would silently ignore.
constexpr const char* kUnsupported = "the shell does not support this setting";

// The window backend a build is made with. The Windows build is made with
// this host program too, so the build has to say which one it is.
enum class Backend : std::uint8_t { gtk, win32 };

// One configuration file, as messages name it, and the checks that read its
// values: each failure names the file and the key.
class Config {
 public:
  using Handler = std::function<void(const json&, const std::string&)>;
  using Keys = std::map<std::string, Handler>;

  explicit Config(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& what) const { orvane::gen::fail(file_, key, what); }

  std::string need_string(const json& v, const std::string& key) const {
    if (!v.is_string()) fail(key, "expected a text");
    return v.get<std::string>();
  }
  bool need_bool(const json& v, const std::string& key) const {
    if (!v.is_boolean()) fail(key, "expected true or false");
    return v.get<bool>();
  }
  double need_number(const json& v, const std::string& key) const {
    if (!v.is_number()) fail(key, "expected a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) fail(key, "expected a finite number");
    return d;
  }
  std::string need_non_empty_string(const json& v, const std::string& key) const {
    std::string s = need_string(v, key);
    if (s.empty()) fail(key, "expected a non-empty text");
    return s;
  }
  std::vector<std::string> need_strings(const json& v, const std::string& key) const {
    if (!v.is_array()) fail(key, "expected a list of texts");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(need_string(v[i], key + "[" + std::to_string(i) + "]"));
    return out;
  }
  std::string pick(const json& v, const std::string& key, const std::map<std::string, std::string>& choices) const {
    std::string s = need_string(v, key);
    auto it = choices.find(s);
    if (it == choices.end()) {
      std::string list;
      for (auto& [k, _] : choices) list += (list.empty() ? "" : ", ") + ("\"" + k + "\"");
      fail(key, "expected one of " + list);
    }
    return it->second;
  }

  // Calls visit(name, value, key) for each key of an object, `key` being the
  // dotted path that messages name.
  template <class Visit> void each_key(const json& obj, const std::string& where, Visit visit) const {
    if (!obj.is_object()) fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it)
      visit(it.key(), it.value(), where.empty() ? it.key() : where + "." + it.key());
  }

  // Reads an object, calling the handler for each known key and failing on
  // any other.
  void walk(const json& obj, const std::string& where, const Keys& keys) const {
    each_key(obj, where, [&](const std::string& name, const json& v, const std::string& key) {
      auto h = keys.find(name);
      if (h == keys.end()) fail(key, "unknown key");
      h->second(v, key);
    });
  }

  // A setting accepted only at this value, and then left at the record's
  // default.
  Handler only(json accepted) const {
    return [this, accepted = std::move(accepted)](const json& v, const std::string& k) {
      if (v != accepted) fail(k, kUnsupported);
    };
  }

 private:
  std::string file_;
};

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

constexpr WindowKey kWindowKeys[] = {
    {"label", Kind::text},
    {"create", Kind::flag},
    {"url", Kind::url},
    {"userAgent", Kind::text, "null"},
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

const WindowKey* find_window_key(const std::string& name) {
  for (const WindowKey& k : kWindowKeys)
    if (name == k.name) return &k;
  return nullptr;
}

// The expression that a window key's value gives its member, or none when
// the value leaves the member at the record's default.
std::optional<std::string> window_value(const Config& cfg, Backend backend, const WindowKey& k, const json& v,
                                        const std::string& key) {
  if (k.record_default && v == json::parse(k.record_default)) return std::nullopt;
  if (k.only_on && *k.only_on != backend) cfg.fail(key, kUnsupported);
  switch (k.kind) {
    case Kind::text: return "std::string(" + string_literal(cfg.need_string(v, key)) + ")";
    case Kind::flag: return cfg.need_bool(v, key) ? "true" : "false";
    case Kind::size: {
      const double d = cfg.need_number(v, key);
      if (!(d > 0)) cfg.fail(key, "expected a number greater than 0");
      return double_literal(d);
    }
    case Kind::url: {
      const std::string s = cfg.need_string(v, key);
      const bool external = s.find("://") != std::string::npos;
      return std::string("WindowUrl{WindowUrl::Kind::") + (external ? "external" : "app") + ", std::string(" +
             string_literal(s) + ")}";
    }
    case Kind::theme: return "Theme::" + cfg.pick(v, key, {{"light", "light"}, {"dark", "dark"}});
    case Kind::fixed: break;
  }
  cfg.fail(key, kUnsupported);
}

// One window's keys, each emitted as an assignment to `w`.
std::string window_code(const Config& cfg, Backend backend, const json& win, const std::string& where) {
  std::ostringstream o;
  cfg.each_key(win, where, [&](const std::string& name, const json& v, const std::string& key) {
    const WindowKey* k = find_window_key(name);
    if (!k) cfg.fail(key, "unknown key");
    if (auto expr = window_value(cfg, backend, *k, v, key)) o << "    w." << k->name << " = " << *expr << ";\n";
  });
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
void check_frontend_dist(const Config& cfg, const fs::path& config_dir, const std::string& value,
                         const std::string& key) {
  const fs::path folder = (config_dir / value).lexically_normal();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) cfg.fail(key, "the folder " + folder.string() + " does not exist");
  if (!fs::is_regular_file(folder / "index.html", ec))
    cfg.fail(key, "the folder " + folder.string() + " holds no index.html");
}

// app.json, one section at a time, into the settings and their code.
class AppReader {
 public:
  AppReader(const Config& cfg, Backend backend, const fs::path& config_dir, Settings& st)
      : cfg_(cfg), backend_(backend), config_dir_(config_dir), st_(st) {}

  void read(const json& root) {
    cfg_.walk(root, "",
              {
                  {"productName", on(&AppReader::product_name)},
                  {"version", on(&AppReader::version)},
                  {"identifier", on(&AppReader::identifier)},
                  {"mainBinaryName", cfg_.only(nullptr)},
                  {"package", on(&AppReader::package)},
                  {"app", on(&AppReader::app)},
                  {"build", on(&AppReader::build)},
                  {"bundle", on(&AppReader::bundle)},
                  {"plugins", on(&AppReader::plugins)},
              });
    if (!seen_product_) cfg_.fail("productName", "missing");
    if (!seen_version_) cfg_.fail("version", "missing");
    if (!seen_identifier_) cfg_.fail("identifier", "missing");
    if (!seen_package_) cfg_.fail("package", "missing");
    if (!seen_build_) cfg_.fail("build", "missing");
    if (!seen_dist_) cfg_.fail("build.frontendDist", "missing");
    if (st_.windows.empty()) cfg_.fail("app.windows", "expected exactly one window");
  }

 private:
  using Section = void (AppReader::*)(const json&, const std::string&);
  Config::Handler on(Section section) {
    return [this, section](const json& v, const std::string& k) { (this->*section)(v, k); };
  }
  // A flag written to the member `s.<member>`.
  Config::Handler flag_to(const char* member) {
    return [this, member](const json& v, const std::string& k) {
      st_.fill << "  s." << member << " = " << (cfg_.need_bool(v, k) ? "true" : "false") << ";\n";
    };
  }

  void product_name(const json& v, const std::string& k) {
    seen_product_ = true;
    st_.product = cfg_.need_non_empty_string(v, k);
  }
  void version(const json& v, const std::string& k) {
    st_.version = cfg_.need_string(v, k);
    seen_version_ = true;
    auto parsed = orvane::parse_semver(st_.version);
    if (!parsed) cfg_.fail(k, "\"" + st_.version + "\" is not a semantic version: " + parsed.error().message);
  }
  void identifier(const json& v, const std::string& k) {
    st_.identifier = cfg_.need_string(v, k);
    seen_identifier_ = true;
    if (st_.identifier.find('.') == std::string::npos)
      cfg_.fail(k, "expected a reverse-domain name such as com.example.app");
  }
  void package(const json& v, const std::string& k) {
    seen_package_ = true;
    cfg_.walk(v, k,
              {{"authors", text_to(st_.authors)},
               {"description", text_to(st_.description)},
               {"name", text_to(st_.package_name)}});
    for (const char* name : {"authors", "description", "name"})
      if (!v.contains(name)) cfg_.fail(k + "." + name, "missing");
  }
  Config::Handler text_to(std::string& target) {
    return [this, &target](const json& v, const std::string& k) { target = cfg_.need_non_empty_string(v, k); };
  }

  void app(const json& v, const std::string& k) {
    cfg_.walk(v, k,
              {
                  {"windows", on(&AppReader::windows)},
                  {"security", on(&AppReader::security)},
                  {"trayIcon", cfg_.only(nullptr)},
                  {"globalScriptObject", cfg_.only(false)},
                  {"macosPrivateApi", cfg_.only(false)},
                  {"linuxSingleInstanceDbus", cfg_.only(false)},
              });
  }
  void windows(const json& v, const std::string& k) {
    if (!v.is_array()) cfg_.fail(k, "expected a list of windows");
    std::set<std::string> labels;
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string at = k + "[" + std::to_string(i) + "]";
      st_.windows.push_back(window_code(cfg_, backend_, v[i], at));
      const std::string label = v[i].value("label", "main");
      if (!labels.insert(label).second) cfg_.fail(at + ".label", "\"" + label + "\" is the label of another window");
    }
    if (v.size() > 1) cfg_.fail(k + "[1]", "expected exactly one window");
  }
  void security(const json& v, const std::string& k) {
    cfg_.walk(v, k,
              {
                  {"csp", cfg_.only(nullptr)},
                  {"devCsp", cfg_.only(nullptr)},
                  {"headers", cfg_.only(nullptr)},
                  {"capabilities", cfg_.only(json::array())},
                  {"disablePolicyModification", cfg_.only(false)},
                  {"localFiles", on(&AppReader::local_files)},
                  {"freezePrototype", cfg_.only(false)},
              });
  }
  void local_files(const json& v, const std::string& k) {
    cfg_.walk(v, k, {{"enabled", cfg_.only(false)}, {"scope", cfg_.only(json::array())}});
  }

  void build(const json& v, const std::string& k) {
    seen_build_ = true;
    cfg_.walk(v, k,
              {
                  {"frontendDist", on(&AppReader::frontend_dist)},
                  {"devUrl", cfg_.only(nullptr)},
                  {"beforeBuildCommand", cfg_.only(nullptr)},
                  {"beforeDevCommand", cfg_.only(nullptr)},
                  {"features", cfg_.only(json::array())},
              });
  }
  void frontend_dist(const json& v, const std::string& k) {
    seen_dist_ = true;
    const std::string dist = cfg_.need_string(v, k);
    check_frontend_dist(cfg_, config_dir_, dist, k);
    st_.fill << "  s.build.frontend_dist = std::string(" << string_literal(dist) << ");\n";
  }

  void bundle(const json& v, const std::string& k) {
    cfg_.walk(v, k,
              {
                  {"active", flag_to("bundle.active")},
                  {"icon", on(&AppReader::icon)},
                  {"targets", cfg_.only(json::array())},
                  {"windows", on(&AppReader::bundle_windows)},
              });
  }
  void icon(const json& v, const std::string& k) {
    st_.icons = cfg_.need_strings(v, k);
    for (auto& s : st_.icons) st_.fill << "  s.bundle.icon.push_back(std::string(" << string_literal(s) << "));\n";
  }
  void bundle_windows(const json& v, const std::string& k) {
    cfg_.walk(v, k, {{"webviewInstallMode", on(&AppReader::install_mode)}});
  }
  void install_mode(const json& v, const std::string& k) {
    bool has_type = false;
    cfg_.walk(v, k,
              {
                  {"type",
                   [&](const json& x, const std::string& kk) {
                     has_type = true;
                     install_mode_type(x, kk);
                   }},
                  {"silent", flag_to("bundle.windows.webview_install_silent")},
                  {"path", cfg_.only(nullptr)},
              });
    if (!has_type) cfg_.fail(k + ".type", "missing");
  }
  void install_mode_type(const json& v, const std::string& k) {
    // A fixed runtime would have the shell point the web view at a folder of
    // the application, which it does not do.
    const std::string mode = cfg_.pick(v, k,
                                       {{"skip", "skip"},
                                        {"downloadBootstrapper", "download_bootstrapper"},
                                        {"embedBootstrapper", "embed_bootstrapper"},
                                        {"offlineInstaller", "offline_installer"},
                                        {"fixedRuntime", "fixed_runtime"}});
    if (mode == "fixed_runtime") cfg_.fail(k, kUnsupported);
    st_.fill << "  s.bundle.windows.webview_install_mode = WebviewInstallMode::" << mode << ";\n";
  }

  void plugins(const json& v, const std::string& k) {
    if (!v.is_object()) cfg_.fail(k, "expected an object");
    if (!v.empty()) cfg_.fail(k + "." + v.begin().key(), kUnsupported);
  }

  const Config& cfg_;
  Backend backend_;
  const fs::path& config_dir_;
  Settings& st_;
  bool seen_product_ = false, seen_version_ = false, seen_identifier_ = false, seen_package_ = false,
       seen_build_ = false, seen_dist_ = false;
};

void read_permissions(const Config& cfg, const json& root) {
  const Config::Handler empty_map = [&cfg](const json& v, const std::string& k) {
    if (!v.is_object()) cfg.fail(k, "expected an object");
    if (!v.empty())
      cfg.fail(k + "." + v.begin().key(), "this application grants and refuses nothing; entries are not supported");
  };
  cfg.walk(root, "",
           {{"allowedCommands", empty_map},
            {"deniedCommands", empty_map},
            {"commandScopes", empty_map},
            {"globalScopes", empty_map},
            {"appCommandsGoverned", [&cfg](const json& v, const std::string& k) {
               if (cfg.need_bool(v, k))
                 cfg.fail(k, "governing application commands is not supported (the application has none)");
             }}});
}

json read_json(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw orvane::gen::Error{p.string() + ": cannot be read"};
  try {
    return json::parse(in);
  } catch (const json::parse_error& e) {
    throw orvane::gen::Error{p.string() + ": not valid JSON: " + e.what()};
  }
}

// The 32 x 32 image of the .ico as RGBA with alpha 255.
std::vector<unsigned char> icon_rgba32(const Config& cfg, const fs::path& ico, const std::string& key) {
  auto read = orvane::gen::read_file(ico);
  if (!read || read->empty()) cfg.fail(key, "icon file " + ico.string() + " is missing or empty");
  const std::vector<unsigned char>& data = *read;
  auto u16 = [&](std::size_t o) { return static_cast<unsigned>(data[o] | (data[o + 1] << 8)); };
  auto u32 = [&](std::size_t o) { return static_cast<std::size_t>(u16(o) | (u16(o + 2) << 16)); };
  if (data.size() < 6 || u16(0) != 0 || u16(2) != 1) cfg.fail(key, ico.string() + " is not an icon file");
  unsigned count = u16(4);
  if (data.size() < 6 + 16 * std::size_t{count}) cfg.fail(key, ico.string() + " is truncated");
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = 6 + 16 * std::size_t{i};
    if (data[e] != 32 || data[e + 1] != 32) continue;
    std::size_t size = u32(e + 8), off = u32(e + 12);
    if (off > data.size() || size > data.size() - off)
      cfg.fail(key, ico.string() + ": the 32 x 32 image lies outside the file");
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data() + off, size))
      cfg.fail(key, ico.string() + ": the 32 x 32 image is not a PNG");
    img.format = PNG_FORMAT_RGBA;
    if (img.width != 32 || img.height != 32) cfg.fail(key, ico.string() + ": the 32 x 32 entry holds another size");
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr))
      cfg.fail(key, ico.string() + ": the 32 x 32 image does not decode");
    for (std::size_t p = 3; p < px.size(); p += 4)
      if (px[p] != 255) cfg.fail(key, ico.string() + ": the 32 x 32 image must be fully opaque");
    return px;
  }
  cfg.fail(key, ico.string() + " has no 32 x 32 image");
}

// The source of the definition's constant data.
std::string definition_code(const fs::path& dir, const Settings& st, const std::vector<unsigned char>& icon) {
  std::ostringstream o;
  o << "// Generated by orvane_gen_definition from " << dir.filename().string() << "/. Do not edit.\n"
    << "#include \"app/source.hpp\"\n\nnamespace orvane {\nnamespace {\n\n";
  o << "alignas(4) constexpr std::uint8_t kWindowIcon[" << icon.size() << "] = {";
  orvane::gen::write_byte_values(o, icon, 24, "\n  ", "");
  o << "\n};\n\n";
  o << "std::vector<WindowSettings> make_windows() {\n  std::vector<WindowSettings> out;\n  out.reserve("
    << st.windows.size() << ");\n";
  for (auto& w : st.windows) o << "  {\n    WindowSettings w;\n" << w << "    out.push_back(std::move(w));\n  }\n";
  o << "  return out;\n}\n\n";
  o << "void fill_settings(AppSettings& s) {\n" << st.fill.str() << "  (void)s;\n}\n\n";
  o << "PermissionSet make_permission_set() { return PermissionSet{}; }\n\n";
  o << "}  // namespace\n\n";
  o << "const DefinitionSource& generated_definition_source() {\n"
    << "  static const DefinitionSource source{\n"
    << "      .product_name = " << string_literal(st.product) << ",\n"
    << "      .version_text = " << string_literal(st.version) << ",\n"
    << "      .identifier = " << string_literal(st.identifier) << ",\n"
    << "      .main_binary_name = std::nullopt,\n"
    << "      .make_windows = make_windows,\n"
    << "      .fill_settings = fill_settings,\n"
    << "      .make_assets = embedded_asset_table,\n"
    << "      .authors = " << string_literal(st.authors) << ",\n"
    << "      .description = " << string_literal(st.description) << ",\n"
    << "      .package_name = " << string_literal(st.package_name) << ",\n"
    << "      .icon_rgba = kWindowIcon,\n"
    << "      .icon_width = 32,\n"
    << "      .icon_height = 32,\n"
    << "      .make_permission_set = make_permission_set,\n"
    << "  };\n  return source;\n}\n\n}  // namespace orvane\n";
  return o.str();
}

void generate(Backend backend, const fs::path& dir, const fs::path& output) {
  const Config app((dir / "app.json").string());
  Settings st;
  AppReader(app, backend, dir, st).read(read_json(dir / "app.json"));
  if (st.icons.empty()) app.fail("bundle.icon", "no icon is named");
  std::string ico;
  for (auto& i : st.icons)
    if (i.size() >= 4 && i.compare(i.size() - 4, 4, ".ico") == 0) ico = i;
  if (ico.empty()) app.fail("bundle.icon", "no .ico file is named");
  const std::vector<unsigned char> icon = icon_rgba32(app, dir / ico, "bundle.icon");
  read_permissions(Config((dir / "permissions.json").string()), read_json(dir / "permissions.json"));
  orvane::gen::write_atomically(output, definition_code(dir, st, icon));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view usage = "orvane_gen_definition --backend gtk|win32 CONFIG_DIR OUTPUT.cpp";
  std::optional<Backend> backend;
  if (argc > 2 && argv[1] == std::string_view("--backend")) {
    if (argv[2] == std::string_view("gtk")) backend = Backend::gtk;
    if (argv[2] == std::string_view("win32")) backend = Backend::win32;
  }
  if (!backend) {
    std::cerr << "usage: " << usage << "\n";
    return 2;
  }
  // The shared main takes the two paths that follow the option.
  return orvane::gen::run_generator(argc - 2, argv + 2, usage, "error: ", [&](const fs::path& in, const fs::path& out) {
    generate(*backend, in, out);
  });
}

/*
 * Turns app.json into a Settings value: plain texts, one block of generated assignment code per
 * window, and generated statements on `s` written to its fill stream. AppReader hands each section
 * to Config::walk with a table that maps every allowed key to a handler, either one of its own
 * members wrapped by `on` or a fixed `cfg_.only` value. Handlers record which required keys
 * appeared, and read checks those flags once the walk ends. The checks run as guards, and the code
 * after each fail goes on as if the check had passed. permissions.json may only hold empty maps
 * and a false flag.
 */
#include "app_reader.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "gen_common.hpp"
#include "portable/semver.hpp"
#include "shell/geometry.hpp"

namespace fs = std::filesystem;

namespace orvane::gen {
namespace {

// The sizes fits_every_scale takes, in logical pixels: 1 pixel at the
// smallest scale is 0.5 rounded away from zero, and the largest scale stays
// within int32_t below (2147483647 + 0.5) / scale.
std::string size_range() {
  // The dpi lambda reports scale times 96 as a whole number, so a scale of 1.0 prints "96" and 1.5
  // prints "144".
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const auto dpi = [](double scale) { return std::to_string(static_cast<int>(scale * 96)); };
  return "expected a size from " + double_literal(0.5 / kSmallestScale) + " to below " +
         double_literal((most + 0.5) / kLargestScale) + ": a window side of at least 1 pixel at " +
         dpi(kSmallestScale) + " DPI and at most " + std::to_string(most) + " pixels at " + dpi(kLargestScale) + " DPI";
}

// The expression that a window key's value gives its member, or none when
// the value leaves the member at the record's default.
std::optional<std::string> window_value(const Config& cfg, Backend backend, const WindowKey& k, const json& v,
                                        const std::string& key) {
  // The default is stored as JSON text and parsed for comparison, so with a default of "true" a
  // value of true emits no assignment. This check runs before the backend check, so a key limited
  // to another backend passes as long as it holds its default.
  if (k.record_default && v == json::parse(k.record_default)) return std::nullopt;
  if (k.only_on && *k.only_on != backend) cfg.fail(key, kUnsupported);
  switch (k.kind) {
    case Kind::text: return "std::string(" + string_literal(cfg.need_string(v, key)) + ")";
    case Kind::flag: return cfg.need_bool(v, key) ? "true" : "false";
    case Kind::size: {
      const double d = cfg.need_number(v, key);
      if (!fits_every_scale(d)) cfg.fail(key, size_range());
      return double_literal(d);
    }
    case Kind::url: {
      const std::string s = cfg.need_string(v, key);
      const bool external = s.find("://") != std::string::npos;
      return std::string("WindowUrl{WindowUrl::Kind::") + (external ? "external" : "app") + ", std::string(" +
             string_literal(s) + ")}";
    }
    // pick turns the JSON string into the enumerator name, so "dark" yields "Theme::dark".
    case Kind::theme: return "Theme::" + cfg.pick(v, key, {{"light", "light"}, {"dark", "dark"}});
    // A fixed key cannot take any value other than its default, so after the break it reaches the
    // unsupported failure below.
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
    // Only keys that differ from the record's default add a line, so a window that lists only
    // defaults produces empty code.
    if (auto expr = window_value(cfg, backend, *k, v, key)) o << "    w." << k->name << " = " << *expr << ";\n";
  });
  return o.str();
}

// The page folder that the build embeds, named relative to the configuration.
void check_frontend_dist(const Config& cfg, const fs::path& config_dir, const std::string& value,
                         const std::string& key) {
  // The path is normalised without touching the disk, so a config_dir of "cfg" and a value of
  // "../dist" check the folder "dist".
  const fs::path folder = (config_dir / value).lexically_normal();
  // The error_code overloads report a filesystem error as false instead of throwing, so an
  // unreadable folder fails with the same message as a missing one.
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
    // Required keys are checked only after the whole walk, so the error names the first missing
    // key in this order, starting with productName.
    if (!seen_product_) cfg_.fail("productName", "missing");
    if (!seen_version_) cfg_.fail("version", "missing");
    if (!seen_identifier_) cfg_.fail("identifier", "missing");
    if (!seen_package_) cfg_.fail("package", "missing");
    if (!seen_build_) cfg_.fail("build", "missing");
    if (!seen_dist_) cfg_.fail("build.frontendDist", "missing");
    // windows refuses more than one entry, so this check only adds the rule that at least one
    // window must be present.
    if (st_.windows.empty()) cfg_.fail("app.windows", "expected exactly one window");
  }

 private:
  using Section = void (AppReader::*)(const json&, const std::string&);
  Config::Handler on(Section section) {
    // The handler captures `this`, so it is valid only while the reader lives, which holds because
    // walk calls it before read returns.
    return [this, section](const json& v, const std::string& k) { (this->*section)(v, k); };
  }
  // A flag written to the member `s.<member>`.
  Config::Handler flag_to(const char* member) {
    return [this, member](const json& v, const std::string& k) {
      // flag_to("bundle.active") with true writes "  s.bundle.active = true;".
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
    // The semantic-version error text comes from parse_semver and follows the quoted version in
    // the message.
    if (!parsed) cfg_.fail(k, "\"" + st_.version + "\" is not a semantic version: " + parsed.error().message);
  }
  void identifier(const json& v, const std::string& k) {
    st_.identifier = cfg_.need_string(v, k);
    seen_identifier_ = true;
    // Only the presence of a dot is checked: "app" fails, while "a.b" passes.
    if (st_.identifier.find('.') == std::string::npos)
      cfg_.fail(k, "expected a reverse-domain name such as com.example.app");
  }
  void package(const json& v, const std::string& k) {
    seen_package_ = true;
    cfg_.walk(v, k,
              {{"authors", text_to(st_.authors)},
               {"description", text_to(st_.description)},
               {"name", text_to(st_.package_name)}});
    // walk does not require its keys, so presence is checked afterwards, and package.authors is
    // reported first when several keys are missing.
    for (const char* name : {"authors", "description", "name"})
      if (!v.contains(name)) cfg_.fail(k + "." + name, "missing");
  }
  Config::Handler text_to(std::string& target) {
    // The handler writes straight into the Settings member it was given, so it must not outlive
    // st_.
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
      // The window's code is generated, and its keys checked, before its label and the window
      // count are looked at.
      st_.windows.push_back(window_code(cfg_, backend_, v[i], at));
      // A window without a label counts as "main", so two unlabelled windows fail as a duplicate
      // label at [1] before the count check is reached.
      const std::string label = v[i].value("label", "main");
      if (!labels.insert(label).second) cfg_.fail(at + ".label", "\"" + label + "\" is the label of another window");
    }
    // Reached only when every label is distinct, and then it points at the second window.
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
    // The folder is emitted as written in app.json, not as the normalised path that was checked.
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
    // Icons are kept in Settings and also emitted as push_back statements in the order they were
    // listed.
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
                     // The type key is required, so the lambda records that it was seen, and the
                     // check after the walk fails without it.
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
    // pick accepts fixedRuntime, so the rejection here names it as unsupported rather than as an
    // unknown choice.
    if (mode == "fixed_runtime") cfg_.fail(k, kUnsupported);
    st_.fill << "  s.bundle.windows.webview_install_mode = WebviewInstallMode::" << mode << ";\n";
  }

  void plugins(const json& v, const std::string& k) {
    if (!v.is_object()) cfg_.fail(k, "expected an object");
    // Only the first key is named: {"fs": {}} fails at plugins.fs.
    if (!v.empty()) cfg_.fail(k + "." + v.begin().key(), kUnsupported);
  }

  const Config& cfg_;
  Backend backend_;
  // A reference, so the path passed to the constructor must outlive the reader.
  const fs::path& config_dir_;
  Settings& st_;
  // These start false on each reader, and read_app builds a fresh reader per call, so the checks
  // never carry over between files.
  bool seen_product_ = false, seen_version_ = false, seen_identifier_ = false, seen_package_ = false,
       seen_build_ = false, seen_dist_ = false;
};

}  // namespace

void read_app(const Config& cfg, Backend backend, const fs::path& config_dir, const json& root, Settings& st) {
  // The reader is a temporary that lives only for this call, which keeps the references to cfg,
  // config_dir and st valid throughout.
  AppReader(cfg, backend, config_dir, st).read(root);
}

void read_permissions(const Config& cfg, const json& root) {
  // Each of the four maps must be an empty object, and the first entry found is the one named in
  // the error.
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
               // Only false is accepted here, so "appCommandsGoverned": true fails.
               if (cfg.need_bool(v, k))
                 cfg.fail(k, "governing application commands is not supported (the application has none)");
             }}});
}

}  // namespace orvane::gen

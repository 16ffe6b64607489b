// The definition generator either honours a setting or fails the build with
// one line that names the file and the key: a configuration that the build's
// window backend would silently ignore must not build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// status is the generator's exit code, or -1 when the process did not exit normally, for example
// when a signal ended it. err is everything it wrote to standard error.
struct Outcome {
  int status;
  std::string err;
};

// The two backend names the generator accepts; the tests that should pass under both run once for
// each.
constexpr const char* kBackends[] = {"gtk", "win32"};

// The smallest configuration the generator accepts.
const char* const kSmallApp = R"({
  "productName": "p",
  "version": "1.2.3",
  "identifier": "org.example.p",
  "package": {"authors": "a", "description": "d", "name": "n"},
  "app": {"windows": [{"label": "main"}]},
  "build": {"frontendDist": "../dist"},
  "bundle": {"icon": ["icons/icon.ico"]}
})";

// Each test gets a folder of its own with a config folder and a dist folder holding an index.html,
// so kSmallApp's relative paths resolve.
class GeneratorTest : public testing::Test {
 protected:
  // <dir>/config/{app.json, permissions.json, icons/icon.ico} and <dir>/dist/index.html.
  void SetUp() override {
    // The process id and the test name together keep concurrent test processes, and the different
    // tests of one process, out of each other's folders.
    dir_ = fs::temp_directory_path() / ("orvane-gen-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever a run with the same process id and test name may have left, so each test
    // starts from an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(config() / "icons");
    fs::create_directories(dir_ / "dist");
    // kSmallApp's bundle icon "icons/icon.ico" is resolved inside the config folder, so the real
    // icon is copied there; without it every run would be refused on the icon.
    fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "config/icons/icon.ico", config() / "icons/icon.ico");
    // frontendDist "../dist" is resolved from the config folder to this folder, which must hold an
    // index.html, as the refusal cases on the page folder show.
    std::ofstream(dir_ / "dist/index.html") << "<!DOCTYPE html>";
  }
  // The whole folder goes, output and error file included, so nothing leaks into the next test.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path config() const { return dir_ / "config"; }
  // Reads a whole file as bytes; a file that cannot be opened reads as an empty string.
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Writes both configuration files, replacing those of any earlier run in the same test. It then
  // runs the generator with the backend flag, the config folder and the output path, in that
  // order.
  Outcome run(const std::string& app, const std::string& permissions = "{}", const std::string& backend = "gtk") {
    std::ofstream(config() / "app.json") << app;
    std::ofstream(config() / "permissions.json") << permissions;
    return run_generator("--backend " + backend + " " + config().string() + " " + (dir_ / "out.cpp").string());
  }
  // The previous output is removed first, so the output checks that follow reflect only this run.
  Outcome run_generator(const std::string& arguments) {
    fs::remove(dir_ / "out.cpp");
    // std::system runs the command through the shell, so "2>" sends the generator's standard error
    // to err.txt, where it can be compared byte for byte.
    const std::string cmd = std::string(ORVANE_GEN_DEFINITION) + " " + arguments + " 2>" + (dir_ / "err.txt").string();
    const int rc = std::system(cmd.c_str());
    // WIFEXITED and WEXITSTATUS unpack the wait status that std::system returns on this platform;
    // a run that ended by a signal becomes -1, so it can never match an expected exit code.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read(dir_ / "err.txt")};
  }

  // The test's own folder, set in SetUp and removed in TearDown.
  fs::path dir_;
};

}  // namespace

// The committed configuration names the real front-end folder, so the fixture's one-page dist is
// replaced with a copy of the real one before the committed files are run under each backend.
TEST_F(GeneratorTest, TheCommittedConfigurationIsAccepted) {
  fs::remove_all(dir_ / "dist");
  fs::copy(fs::path(ORVANE_SOURCE_DIR) / "dist", dir_ / "dist");
  for (const char* backend : kBackends) {
    SCOPED_TRACE(backend);
    const Outcome o = run(read(fs::path(ORVANE_SOURCE_DIR) / "config/app.json"),
                          read(fs::path(ORVANE_SOURCE_DIR) / "config/permissions.json"), backend);
    EXPECT_EQ(o.status, 0) << o.err;
    // The window title must appear in the generated source; the committed window title is used as
    // the marker.
    EXPECT_NE(read(dir_ / "out.cpp").find("orvane - Graph Visualization(Tech Preview)"), std::string::npos);
  }
}

// The build names its backend; without it the generator cannot tell what
// the running program would ignore.
TEST_F(GeneratorTest, TheBackendMustBeNamed) {
  // The configuration itself is valid, so an exit code of 2 can come only from the arguments.
  std::ofstream(config() / "app.json") << kSmallApp;
  std::ofstream(config() / "permissions.json") << "{}";
  // The two paths that each argument list ends with.
  const std::string paths = config().string() + " " + (dir_ / "out.cpp").string();
  // The arguments are, in turn: no backend flag at all, a backend the generator does not know, the
  // flag with the config path standing where the backend name should be, and a backend name
  // without the flag.
  for (const std::string& arguments : {paths, "--backend cocoa " + paths, "--backend " + paths, "gtk " + paths}) {
    SCOPED_TRACE(arguments);
    const Outcome o = run_generator(arguments);
    // Exit code 2 marks a usage error, apart from the 1 that a refused configuration gets.
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "usage: orvane_gen_definition --backend gtk|win32 CONFIG_DIR OUTPUT.cpp\n");
    // A usage error writes no output file.
    EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
  }
}

// Every key written out at the value it has in this system, the settings the
// shell does not carry out included: each is accepted there, in both builds.
TEST_F(GeneratorTest, EveryKeyAtItsValueInThisSystemIsAccepted) {
  // Starts from kSmallApp and writes out every key at its value in this system, sizes and window
  // choices included, to show that merely writing a key the shell does not carry out is not
  // refused.
  json app = json::parse(kSmallApp);
  // nullptr stores a JSON null, so the key is present with a null value rather than left out.
  app["mainBinaryName"] = nullptr;
  app["app"]["windows"][0] = json::parse(R"({
    "label": "main", "create": true, "url": "index.html", "userAgent": null, "dragDropEnabled": true,
    "center": false, "x": null, "y": null, "width": 1000, "height": 700, "minWidth": 800, "minHeight": 600,
    "maxWidth": null, "maxHeight": null, "preventOverflow": null, "resizable": true, "maximizable": true,
    "minimizable": true, "closable": true, "title": "t", "fullscreen": false, "focus": true, "focusable": true,
    "transparent": false, "maximized": false, "visible": true, "decorations": true, "alwaysOnBottom": false,
    "alwaysOnTop": false, "visibleOnAllWorkspaces": false, "contentProtected": false, "skipTaskbar": false,
    "windowClassname": null, "theme": null, "titleBarStyle": "Visible", "trafficLightPosition": null,
    "hiddenTitle": false, "acceptFirstMouse": false, "tabbingIdentifier": null, "additionalBrowserArgs": null,
    "shadow": true, "windowEffects": null, "incognito": false, "parent": null, "proxyUrl": null,
    "zoomHotkeysEnabled": false, "browserExtensionsEnabled": false, "useHttpsScheme": false, "devtools": null,
    "backgroundColor": null, "backgroundThrottling": null, "javascriptDisabled": false, "allowLinkPreview": true,
    "disableInputAccessoryView": false, "dataDirectory": null, "dataStoreIdentifier": null,
    "scrollBarStyle": "default"})");
  // The security section at the values the definition test expects: nulls, empty lists and false
  // switches.
  app["app"]["security"] = json::parse(R"({"csp": null, "devCsp": null, "headers": null, "capabilities": [],
    "disablePolicyModification": false, "localFiles": {"enabled": false, "scope": []}, "freezePrototype": false})");
  // The remaining app switches, each at false or null.
  app["app"]["trayIcon"] = nullptr;
  app["app"]["globalScriptObject"] = false;
  app["app"]["macosPrivateApi"] = false;
  app["app"]["linuxSingleInstanceDbus"] = false;
  // Only frontendDist is set; the commands and the development address are null, and the feature
  // list is empty.
  app["build"] = json::parse(R"({"frontendDist": "../dist", "devUrl": null, "beforeBuildCommand": null,
    "beforeDevCommand": null, "features": []})");
  // The install mode object carries its type, silent flag and a null path; only
  // downloadBootstrapper is accepted, as the refusal cases show.
  app["bundle"] = json::parse(R"({"active": true, "icon": ["icons/icon.ico"], "targets": [],
    "windows": {"webviewInstallMode": {"type": "downloadBootstrapper", "silent": true, "path": null}}})");
  // An empty plug-in object is accepted, while a plug-in entry is refused.
  app["plugins"] = json::object();
  for (const char* backend : kBackends) {
    SCOPED_TRACE(backend);
    const Outcome o = run(app.dump(), "{}", backend);
    EXPECT_EQ(o.status, 0) << o.err;
    // An empty standard error shows that an accepted configuration produces no warnings either.
    EXPECT_EQ(o.err, "");
  }
}

// A key that only one backend carries out is written into that build's
// definition; so are the web view's settings that the Windows backend
// carries out (developer tools, scripts, drops, the page address).
TEST_F(GeneratorTest, KeysABackendCarriesOutAreWrittenInItsBuild) {
  // Each case runs under its one backend only. The generated window must then contain the
  // assignment line for that key, so the key reaches the definition and is not dropped silently.
  const struct {
    const char* backend;
    const char* patch;  // a JSON merge patch on the small configuration's window
    const char* line;   // in the generated window
  } cases[] = {
      {"gtk", R"({"center": true})", "w.center = true;"},
      {"gtk", R"({"skipTaskbar": true})", "w.skipTaskbar = true;"},
      {"gtk", R"({"focusable": false})", "w.focusable = false;"},
      {"gtk", R"({"userAgent": "agent"})", R"(w.userAgent = std::string("agent");)"},
      {"win32", R"({"maximizable": false})", "w.maximizable = false;"},
      {"win32", R"({"minimizable": false})", "w.minimizable = false;"},
      {"win32", R"({"theme": "dark"})", "w.theme = Theme::dark;"},
      {"win32", R"({"theme": "light"})", "w.theme = Theme::light;"},
      {"win32", R"({"devtools": true})", "w.devtools = true;"},
      {"win32", R"({"javascriptDisabled": true})", "w.javascriptDisabled = true;"},
      {"win32", R"({"dragDropEnabled": false})", "w.dragDropEnabled = false;"},
      {"win32", R"({"url": "about.html"})", R"(w.url = WindowUrl{WindowUrl::Kind::app, std::string("about.html")};)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.backend) + " " + c.patch);
    json app = json::parse(kSmallApp);
    // merge_patch (JSON merge patch) replaces the listed keys and leaves the window's other keys
    // as they are.
    app["app"]["windows"][0].merge_patch(json::parse(c.patch));
    const Outcome o = run(app.dump(), "{}", c.backend);
    EXPECT_EQ(o.status, 0) << o.err;
    // The line is searched for as a substring of the whole generated file.
    EXPECT_NE(read(dir_ / "out.cpp").find(c.line), std::string::npos);
  }
}

// Every case must exit with code 1, write exactly one line "error: FILE: KEY: WHAT" and leave no
// output. For example, the window patch {"x": 10} gives "error: <dir>/config/app.json:
// app.windows[0].x: the shell does not support this setting".
TEST_F(GeneratorTest, RefusalsNameTheFileAndTheKey) {
  enum class In { app, window, permissions };
  enum class On { both, gtk, win32 };  // the builds that refuse it
  constexpr const char* kUnsupported = "the shell does not support this setting";
  // One refused configuration: the file and place it patches, the patch, the key path and the
  // reason expected in the message, and the backends that refuse it.
  struct Case {
    In in;
    const char* patch;  // a JSON merge patch: on the small configuration, its one window or the permission set
    const char* key;
    const char* what;  // "{dir}" stands for the test's folder
    // A case that does not say otherwise is refused under both backends.
    On on = On::both;
    // clang-format off
  } cases[] = {
      // Settings the shell does not carry out, each away from its value here.
      {In::app, R"({"mainBinaryName": "orvane"})", "mainBinaryName", kUnsupported},
      {In::app, R"({"app": {"security": {"csp": "default-src 'self'"}}})", "app.security.csp", kUnsupported},
      {In::app, R"({"app": {"security": {"devCsp": "default-src 'self'"}}})", "app.security.devCsp", kUnsupported},
      {In::app, R"({"app": {"security": {"headers": {"X-Frame-Options": "DENY"}}}})", "app.security.headers", kUnsupported},
      {In::app, R"({"app": {"security": {"headers": {}}}})", "app.security.headers", kUnsupported},
      {In::app, R"({"app": {"security": {"capabilities": ["main"]}}})", "app.security.capabilities", kUnsupported},
      {In::app, R"({"app": {"security": {"disablePolicyModification": true}}})", "app.security.disablePolicyModification", kUnsupported},
      {In::app, R"({"app": {"security": {"localFiles": {"enabled": true}}}})", "app.security.localFiles.enabled", kUnsupported},
      {In::app, R"({"app": {"security": {"localFiles": {"scope": ["/tmp/*"]}}}})", "app.security.localFiles.scope", kUnsupported},
      {In::app, R"({"app": {"security": {"freezePrototype": true}}})", "app.security.freezePrototype", kUnsupported},
      {In::app, R"({"app": {"trayIcon": {"iconPath": "icons/icon.png"}}})", "app.trayIcon", kUnsupported},
      {In::app, R"({"app": {"globalScriptObject": true}})", "app.globalScriptObject", kUnsupported},
      {In::app, R"({"app": {"macosPrivateApi": true}})", "app.macosPrivateApi", kUnsupported},
      {In::app, R"({"app": {"linuxSingleInstanceDbus": true}})", "app.linuxSingleInstanceDbus", kUnsupported},
      {In::app, R"({"build": {"devUrl": "http://localhost:5173"}})", "build.devUrl", kUnsupported},
      {In::app, R"({"build": {"beforeBuildCommand": "npm run build"}})", "build.beforeBuildCommand", kUnsupported},
      {In::app, R"({"build": {"beforeDevCommand": "npm run dev"}})", "build.beforeDevCommand", kUnsupported},
      {In::app, R"({"build": {"features": ["extra"]}})", "build.features", kUnsupported},
      {In::app, R"({"bundle": {"targets": ["deb"]}})", "bundle.targets", kUnsupported},
      {In::app, R"({"bundle": {"windows": {"webviewInstallMode": {"type": "fixedRuntime"}}}})", "bundle.windows.webviewInstallMode.type", kUnsupported},
      {In::app, R"({"bundle": {"windows": {"webviewInstallMode": {"type": "skip", "path": "runtime/"}}}})", "bundle.windows.webviewInstallMode.path", kUnsupported},
      {In::app, R"({"plugins": {"shell": {"open": true}}})", "plugins.shell", kUnsupported},
      {In::window, R"({"x": 10})", "app.windows[0].x", kUnsupported},
      {In::window, R"({"y": 10})", "app.windows[0].y", kUnsupported},
      {In::window, R"({"maxWidth": 1200})", "app.windows[0].maxWidth", kUnsupported},
      {In::window, R"({"maxHeight": 900})", "app.windows[0].maxHeight", kUnsupported},
      {In::window, R"({"preventOverflow": true})", "app.windows[0].preventOverflow", kUnsupported},
      {In::window, R"({"closable": false})", "app.windows[0].closable", kUnsupported},
      {In::window, R"({"fullscreen": true})", "app.windows[0].fullscreen", kUnsupported},
      {In::window, R"({"transparent": true})", "app.windows[0].transparent", kUnsupported},
      {In::window, R"({"maximized": true})", "app.windows[0].maximized", kUnsupported},
      {In::window, R"({"alwaysOnBottom": true})", "app.windows[0].alwaysOnBottom", kUnsupported},
      {In::window, R"({"alwaysOnTop": true})", "app.windows[0].alwaysOnTop", kUnsupported},
      {In::window, R"({"visibleOnAllWorkspaces": true})", "app.windows[0].visibleOnAllWorkspaces", kUnsupported},
      {In::window, R"({"contentProtected": true})", "app.windows[0].contentProtected", kUnsupported},
      {In::window, R"({"windowClassname": "OrvaneWindow"})", "app.windows[0].windowClassname", kUnsupported},
      {In::window, R"({"titleBarStyle": "Overlay"})", "app.windows[0].titleBarStyle", kUnsupported},
      {In::window, R"({"trafficLightPosition": {"x": 1, "y": 2}})", "app.windows[0].trafficLightPosition", kUnsupported},
      {In::window, R"({"hiddenTitle": true})", "app.windows[0].hiddenTitle", kUnsupported},
      {In::window, R"({"acceptFirstMouse": true})", "app.windows[0].acceptFirstMouse", kUnsupported},
      {In::window, R"({"tabbingIdentifier": "t"})", "app.windows[0].tabbingIdentifier", kUnsupported},
      {In::window, R"({"shadow": false})", "app.windows[0].shadow", kUnsupported},
      {In::window, R"({"windowEffects": {"effects": ["mica"]}})", "app.windows[0].windowEffects", kUnsupported},
      {In::window, R"({"incognito": true})", "app.windows[0].incognito", kUnsupported},
      {In::window, R"({"parent": "other"})", "app.windows[0].parent", kUnsupported},
      {In::window, R"({"proxyUrl": "http://proxy:8080"})", "app.windows[0].proxyUrl", kUnsupported},
      {In::window, R"({"zoomHotkeysEnabled": true})", "app.windows[0].zoomHotkeysEnabled", kUnsupported},
      {In::window, R"({"browserExtensionsEnabled": true})", "app.windows[0].browserExtensionsEnabled", kUnsupported},
      {In::window, R"({"useHttpsScheme": true})", "app.windows[0].useHttpsScheme", kUnsupported},
      {In::window, R"({"backgroundColor": "#ffffff"})", "app.windows[0].backgroundColor", kUnsupported},
      {In::window, R"({"backgroundThrottling": "suspend"})", "app.windows[0].backgroundThrottling", kUnsupported},
      {In::window, R"({"allowLinkPreview": false})", "app.windows[0].allowLinkPreview", kUnsupported},
      {In::window, R"({"disableInputAccessoryView": true})", "app.windows[0].disableInputAccessoryView", kUnsupported},
      {In::window, R"({"dataDirectory": "profile"})", "app.windows[0].dataDirectory", kUnsupported},
      {In::window, R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})", "app.windows[0].dataStoreIdentifier", kUnsupported},
      {In::window, R"({"scrollBarStyle": "fluentOverlay"})", "app.windows[0].scrollBarStyle", kUnsupported},
      {In::window, R"({"additionalBrowserArgs": "--lang=de"})", "app.windows[0].additionalBrowserArgs", kUnsupported},
      {In::window, R"({"additionalBrowserArgs": ""})", "app.windows[0].additionalBrowserArgs", kUnsupported},
      // Settings only the other backend carries out.
      {In::window, R"({"maximizable": false})", "app.windows[0].maximizable", kUnsupported, On::gtk},
      {In::window, R"({"minimizable": false})", "app.windows[0].minimizable", kUnsupported, On::gtk},
      {In::window, R"({"theme": "dark"})", "app.windows[0].theme", kUnsupported, On::gtk},
      {In::window, R"({"theme": "light"})", "app.windows[0].theme", kUnsupported, On::gtk},
      {In::window, R"({"center": true})", "app.windows[0].center", kUnsupported, On::win32},
      {In::window, R"({"skipTaskbar": true})", "app.windows[0].skipTaskbar", kUnsupported, On::win32},
      {In::window, R"({"focusable": false})", "app.windows[0].focusable", kUnsupported, On::win32},
      {In::window, R"({"userAgent": "agent"})", "app.windows[0].userAgent", kUnsupported, On::win32},
      // The page folder.
      {In::app, R"({"build": {"frontendDist": "../nowhere"}})", "build.frontendDist", "the folder {dir}/nowhere does not exist"},
      {In::app, R"({"build": {"frontendDist": "icons"}})", "build.frontendDist", "the folder {dir}/config/icons holds no index.html"},
      {In::app, R"({"build": {"frontendDist": null}})", "build.frontendDist", "missing"},
      {In::app, R"({"build": {"frontendDist": 3}})", "build.frontendDist", "expected a text"},
      // Sections, identity and the window list.
      {In::app, R"({"package": null})", "package", "missing"},
      {In::app, R"({"build": null})", "build", "missing"},
      {In::app, R"({"productName": ""})", "productName", "expected a non-empty text"},
      {In::app, R"({"productName": null})", "productName", "missing"},
      {In::app, R"({"package": {"authors": null}})", "package.authors", "missing"},
      {In::app, R"({"package": {"description": null}})", "package.description", "missing"},
      {In::app, R"({"package": {"name": null}})", "package.name", "missing"},
      {In::app, R"({"package": {"authors": ""}})", "package.authors", "expected a non-empty text"},
      {In::app, R"({"package": {"description": ""}})", "package.description", "expected a non-empty text"},
      {In::app, R"({"package": {"name": ""}})", "package.name", "expected a non-empty text"},
      {In::app, R"({"version": "0.1"})", "version", "\"0.1\" is not a semantic version: expected '.' after minor version at position 3"},
      {In::app, R"({"version": "0.01.0"})", "version", "\"0.01.0\" is not a semantic version: leading zero in minor version at position 2"},
      {In::app, R"({"identifier": "app"})", "identifier", "expected a reverse-domain name such as com.example.app"},
      {In::app, R"({"extra": 1})", "extra", "unknown key"},
      {In::app, R"({"app": {"windows": []}})", "app.windows", "expected exactly one window"},
      {In::app, R"({"app": null})", "app.windows", "expected exactly one window"},
      {In::app, R"({"app": {"windows": [{"label": "main"}, {"label": "other"}]}})", "app.windows[1]", "expected exactly one window"},
      {In::app, R"({"app": {"windows": [{"label": "main"}, {"label": "main"}]}})", "app.windows[1].label", "\"main\" is the label of another window"},
      {In::app, R"({"app": {"windows": [{}, {"label": "main"}]}})", "app.windows[1].label", "\"main\" is the label of another window"},
      {In::window, R"({"width": 0})", "app.windows[0].width", "expected a number greater than 0"},
      {In::window, R"({"height": -700})", "app.windows[0].height", "expected a number greater than 0"},
      {In::window, R"({"minWidth": 0})", "app.windows[0].minWidth", "expected a number greater than 0"},
      {In::window, R"({"minHeight": -1})", "app.windows[0].minHeight", "expected a number greater than 0"},
      {In::window, R"({"width": "wide"})", "app.windows[0].width", "expected a number"},
      {In::window, R"({"resizable": 1})", "app.windows[0].resizable", "expected true or false"},
      {In::window, R"({"widht": 3})", "app.windows[0].widht", "unknown key"},
      {In::window, R"({"theme": "blue"})", "app.windows[0].theme", "expected one of \"dark\", \"light\"", On::win32},
      // The bundle icon and the install mode.
      {In::app, R"({"bundle": {"icon": ["icons/none.ico"]}})", "bundle.icon", "icon file {dir}/config/icons/none.ico is missing or empty"},
      {In::app, R"({"bundle": {"icon": ["icons/icon.png"]}})", "bundle.icon", "no .ico file is named"},
      {In::app, R"({"bundle": {"windows": {"webviewInstallMode": {"type": "download"}}}})", "bundle.windows.webviewInstallMode.type",
       "expected one of \"downloadBootstrapper\", \"embedBootstrapper\", \"fixedRuntime\", \"offlineInstaller\", \"skip\""},
      // The permission set.
      {In::permissions, R"({"allowedCommands": {"plugin:window|close": []}})", "allowedCommands.plugin:window|close",
       "this application grants and refuses nothing; entries are not supported"},
      {In::permissions, R"({"appCommandsGoverned": true})", "appCommandsGoverned",
       "governing application commands is not supported (the application has none)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A case marked both runs under each backend; a case marked gtk or win32 runs only under that
    // backend, because the other backend carries that key out and accepts it.
    for (const On backend : {On::gtk, On::win32}) {
      if (c.on != On::both && c.on != backend) continue;
      const char* name = backend == On::gtk ? "gtk" : "win32";
      SCOPED_TRACE(std::string(name) + " " + c.patch);
      // Fresh copies for every run, so patches from earlier cases or backends never build up.
      json app = json::parse(kSmallApp), permissions = json::object();
      const json patch = json::parse(c.patch);
      // Under merge-patch rules a null removes a key, so {"package": null} deletes the package
      // section, which the generator then reports as missing; {"app": null} likewise removes the
      // window list.
      if (c.in == In::app) app.merge_patch(patch);
      if (c.in == In::window) app["app"]["windows"][0].merge_patch(patch);
      // Permission cases patch an empty object, so the patch becomes the whole permission file.
      if (c.in == In::permissions) permissions.merge_patch(patch);
      const Outcome o = run(app.dump(), permissions.dump(), name);
      EXPECT_EQ(o.status, 1);
      std::string what = c.what;
      // Only the first "{dir}" is replaced, and 5 is its length. For example, "the folder
      // {dir}/nowhere does not exist" becomes the test folder's path followed by "/nowhere".
      if (auto at = what.find("{dir}"); at != std::string::npos) what.replace(at, 5, dir_.string());
      // The message names permissions.json for permission cases and app.json for all others, as a
      // full path inside the test's config folder.
      const fs::path file = config() / (c.in == In::permissions ? "permissions.json" : "app.json");
      // An exact comparison, trailing newline included, so any second line or extra text fails the
      // case.
      EXPECT_EQ(o.err, "error: " + file.string() + ": " + c.key + ": " + what + "\n");
      // A refusal must not leave a partial or stale file; run_generator removed any earlier output
      // before this run.
      EXPECT_FALSE(fs::exists(dir_ / "out.cpp")) << "a refused configuration must leave no output";
    }
  }
}

// The configuration breaks off in the middle of a value, so parsing fails before any key is
// checked.
TEST_F(GeneratorTest, BrokenJsonIsNamed) {
  const Outcome o = run("{ \"productName\": ");
  EXPECT_EQ(o.status, 1);
  // rfind with position 0 only tests whether err begins with the prefix; the parser's own detail
  // after the prefix is left unchecked.
  EXPECT_EQ(o.err.rfind("error: " + (config() / "app.json").string() + ": not valid JSON", 0), 0u) << o.err;
}

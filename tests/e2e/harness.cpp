// End-to-end harness: starts the real window shell with the real
// application definition, waits until the main window's page has loaded,
// runs a test script inside that page and reports the script's cases.
//
//   e2e_harness [--file NAME=PATH]... [--timeout SECONDS] TEST.js
//
// TEST.js holds one expression: an async function (t, args) that records its
// cases with t.check / t.equal, and may use the helpers of
// tests/support/page_helpers.js. args carries the asset origin, the call
// bridge's wire names and the files given with --file (for comparing what
// the page is served with what lies on disk).
//
// The harness keeps a log of the web view's loads to the call scheme, each
// with its status once it has finished, so that a script can see that a
// call the page did not make itself was answered (t.loads()).
//
// A script can also open a second window of the shell, as the definition's
// first window but labelled "second", run an async function body in its
// page once it has loaded, and get the result back (t.inSecondWindow); the
// window is closed again after that.
//
// The harness captures the shell's standard error (its web processes
// inherit it) so that a script can see what a call wrote there, and checks
// on its own that the invocation key shows up neither in the script's
// results nor on standard error, that the window kept its size and state,
// and that the web view's developer tools are off.
//
// Exit status: 0 when every case passed, 1 when one failed, 2 on a usage
// error, a shell that cannot start or a script that never finishes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/source.hpp"
#include "platform/glib_owner.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/builder.hpp"
#include "shell/gtk/app.hpp"

namespace {

using nlohmann::json;
using orvane::GErrorOwner;
using orvane::GObjectOwner;
using orvane::GTextOwner;
using orvane::GVariantOwner;
using orvane::gtk::GtkShell;

constexpr const char* kHarnessHandler = "orvaneHarness";

// Runs around the test file's function. The harness's message handler
// answers "stderr" with everything captured from standard error so far.
// t.note records a line of information, printed but not counted as a case.
constexpr const char* kPrelude = R"js(
const cases = [];
const t = {
  check(name, ok, detail, evidence) {
    cases.push({ name: String(name), ok: !!ok, detail: ok ? "" : String(detail ?? ""),
                 evidence: evidence === undefined ? "" : String(evidence) });
  },
  equal(name, actual, expected, evidence) {
    const a = JSON.stringify(actual), e = JSON.stringify(expected);
    this.check(name, a === e, "got " + a + ", expected " + e, evidence);
  },
  note(text) { cases.push({ note: String(text) }); },
  sleep(ms) { return new Promise(resolve => setTimeout(resolve, ms)); },
  stderr() { return window.webkit.messageHandlers[HARNESS].postMessage("stderr"); },
  inSecondWindow(body) { return window.webkit.messageHandlers[HARNESS].postMessage("second-window:" + body); },
  async loads() { return JSON.parse(await window.webkit.messageHandlers[HARNESS].postMessage("loads")); },
};
if (document.readyState !== "complete")
  await new Promise(resolve => window.addEventListener("load", resolve, { once: true }));
)js";

// Between the prelude and the test: the helpers the scripts share.
constexpr const char* kTestOpening = R"js(
try {
  const test = (
)js";

constexpr const char* kPostlude = R"js(
  );
  await test(t, JSON.parse(ARGS));
} catch (e) {
  t.check("the test script runs to its end", false, e && e.stack ? e + "\n" + e.stack : e);
}
return JSON.stringify(cases);
)js";

struct Options {
  std::string test_path;
  std::map<std::string, std::string> files;
  int timeout_seconds = 120;
};

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr, "e2e_harness: %s\nusage: e2e_harness [--file NAME=PATH]... [--timeout SECONDS] TEST.js\n",
               why.c_str());
  std::exit(2);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) usage("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--file" && i + 1 < argc) {
      std::string arg = argv[++i];
      auto eq = arg.find('=');
      if (eq == std::string::npos || eq == 0) usage("--file wants NAME=PATH, got " + arg);
      o.files[arg.substr(0, eq)] = read_file(arg.substr(eq + 1));
    } else if (a == "--timeout" && i + 1 < argc) {
      o.timeout_seconds = std::atoi(argv[++i]);
      if (o.timeout_seconds <= 0) usage("--timeout wants a positive number of seconds");
    } else if (!a.empty() && a[0] != '-' && o.test_path.empty()) {
      o.test_path = a;
    } else {
      usage("unexpected argument " + a);
    }
  }
  if (o.test_path.empty()) usage("no test script given");
  return o;
}

// Standard error goes to an unlinked file from the start, before WebKit
// spawns its processes, so theirs lands there too. The harness keeps the
// terminal's standard error for itself and copies the capture to it at the end.
class StderrCapture {
 public:
  StderrCapture() {
    char path[] = "/tmp/orvane-e2e-stderr-XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ < 0) usage("cannot create a capture file for standard error");
    unlink(path);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_APPEND);
    std::fflush(stderr);
    real_ = dup(STDERR_FILENO);
    dup2(fd_, STDERR_FILENO);
  }
  std::string text() const {
    struct stat st {};
    fstat(fd_, &st);
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    ssize_t n = pread(fd_, out.data(), out.size(), 0);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
  }
  // Writes to the terminal's standard error, past the capture.
  void write_real(const std::string& s) const {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t n = write(real_, s.data() + done, s.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_ = -1;
  int real_ = -1;
};

struct WindowState {
  int x = 0, y = 0;
  int width = 0, height = 0;
  int view_width = 0, view_height = 0;
  GdkWindowState state{};
  bool operator==(const WindowState&) const = default;
  std::string text() const {
    std::ostringstream s;
    s << width << "x" << height << " at " << x << "," << y << " (web view " << view_width << "x" << view_height
      << "), state 0x" << std::hex << static_cast<unsigned>(state);
    return s.str();
  }
};

// The GDK state bits that say how the window is shown (focus comes and goes
// with the window manager and is not the window's own doing).
constexpr unsigned kShownStates = GDK_WINDOW_STATE_WITHDRAWN | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED |
                                  GDK_WINDOW_STATE_STICKY | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ABOVE |
                                  GDK_WINDOW_STATE_BELOW;

// A window of the shell as the harness sees it from outside: GTK's
// top-level window and the web view that fills it.
struct ShownWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* webview = nullptr;
};

// The shell's windows, as GTK lists its top-level windows: each that holds a
// web view. (Menus and tooltips are top-level windows of another type.)
std::vector<ShownWindow> shell_windows() {
  std::vector<ShownWindow> out;
  GList* all = gtk_window_list_toplevels();  // the windows are not referenced, the list is ours
  for (GList* l = all; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
    if (gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL && child && WEBKIT_IS_WEB_VIEW(child))
      out.push_back({GTK_WIDGET(w), WEBKIT_WEB_VIEW(child)});
  }
  g_list_free(all);
  return out;
}

WindowState window_state(const ShownWindow& w) {
  WindowState s;
  gtk_window_get_size(GTK_WINDOW(w.window), &s.width, &s.height);
  gtk_window_get_position(GTK_WINDOW(w.window), &s.x, &s.y);
  s.view_width = gtk_widget_get_allocated_width(GTK_WIDGET(w.webview));
  s.view_height = gtk_widget_get_allocated_height(GTK_WIDGET(w.webview));
  if (GdkWindow* g = gtk_widget_get_window(w.window))
    s.state = static_cast<GdkWindowState>(gdk_window_get_state(g) & kShownStates);
  return s;
}

struct Load {
  std::string uri;
  int status = 0;  // 0 while it runs or when it failed
  bool finished = false;
};

// The second window a script asked for, while it is open.
struct SecondWindow {
  orvane::WindowSettings settings;  // outlives the window, as the definition's do
  std::string body;
  WebKitScriptMessageReply* reply = nullptr;  // owned until answered
  GtkWidget* window = nullptr;
};

struct Run {
  Options options;
  std::unique_ptr<SecondWindow> second;
  std::vector<std::unique_ptr<Load>> loads;
  StderrCapture* capture = nullptr;
  GtkShell* shell = nullptr;
  ShownWindow main;  // the definition's window, which the script runs in
  std::string key;
  bool started = false;
  bool finished = false;
  WindowState before;
  json cases = json::array();
  int status = 2;
};

void add_case(Run& run, const std::string& name, bool ok, const std::string& detail) {
  run.cases.push_back({{"name", name}, {"ok", ok}, {"detail", ok ? "" : detail}, {"evidence", ""}});
}

void report_and_quit(Run& run) {
  std::string out;
  int passed = 0, failed = 0;
  for (const auto& c : run.cases) {
    if (c.contains("note")) {
      out += "INFO " + c.value("note", std::string()) + "\n";
      continue;
    }
    const bool ok = c.value("ok", false);
    (ok ? passed : failed)++;
    out += (ok ? "PASS " : "FAIL ") + c.value("name", std::string("?"));
    if (!ok && !c.value("detail", std::string()).empty()) out += ": " + c.value("detail", std::string());
    out += "\n";
  }
  if (passed + failed == 0) {
    out += "FAIL the test script recorded no case\n";
    failed = 1;
  }
  out += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  run.status = failed == 0 ? 0 : 1;
  run.finished = true;
  // Closing the last window ends the shell's loop.
  for (const auto& w : shell_windows()) gtk_widget_destroy(w.window);
}

// The checks the harness makes itself once the script has finished.
void finish_checks(Run& run) {
  {
    const WindowState after = window_state(run.main);
    add_case(run, "the window keeps its place, size and state while the script runs", after == run.before,
             "before " + run.before.text() + ", after " + after.text());
    add_case(run, "the web view's developer tools are off",
             !webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(run.main.webview)),
             "enable-developer-extras is on");
  }
  const std::string results = run.cases.dump();
  const std::string err = run.capture->text();
  add_case(run, "the invocation key appears neither in the page's results nor on standard error",
           !run.key.empty() && results.find(run.key) == std::string::npos && err.find(run.key) == std::string::npos,
           run.key.empty() ? "the shell has no invocation key" : "the key was found");
}

void on_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  GErrorOwner error;
  const GObjectOwner<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  if (!value) {
    add_case(run, "the test script runs in the page", false, error ? error.get()->message : "no result");
  } else {
    const GTextOwner text(jsc_value_to_string(value.get()));
    json parsed = json::parse(text ? text.get() : "", nullptr, false);
    if (parsed.is_array())
      run.cases = std::move(parsed);
    else
      add_case(run, "the test script returns its cases", false, "the result is not a list of cases");
  }
  // Let a window change that a call might have set off reach the window
  // before it is compared.
  g_timeout_add(
      500,
      [](gpointer data) -> gboolean {
        auto& run = *static_cast<Run*>(data);
        finish_checks(run);
        report_and_quit(run);
        return G_SOURCE_REMOVE;
      },
      &run);
}

json script_args(const Run& run) {
  json files = json::object();
  for (const auto& [name, content] : run.options.files) files[name] = content;
  return {{"origin", orvane::GtkEndpoints::asset_origin},
          {"files", files},
          {"wire",
           {{"callOrigin", orvane::GtkEndpoints::call_origin},
            {"messageHandler", orvane::GtkEndpoints::message_handler},
            {"internals", orvane::kInternalsObject},
            {"keyHeader", orvane::kKeyHeader},
            {"callbackHeader", orvane::kCallbackHeader},
            {"errorHeader", orvane::kErrorHeader},
            {"responseHeader", orvane::kResponseHeader},
            {"channelHeader", orvane::kChannelHeader},
            {"channelFetch", orvane::kChannelFetchCommand}}}};
}

bool window_shown(const ShownWindow& w) {
  GdkWindow* g = gtk_widget_get_window(w.window);
  return g && gdk_window_is_viewable(g) && !(gdk_window_get_state(g) & GDK_WINDOW_STATE_WITHDRAWN);
}

void start_script(Run& run) {
  WebKitWebView* view = run.main.webview;
  run.before = window_state(run.main);

  std::string body = std::string("const HARNESS = ") + json(kHarnessHandler).dump() + ";\n" + kPrelude +
                     read_file(ORVANE_PAGE_HELPERS) + kTestOpening + read_file(run.options.test_path) + kPostlude;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "ARGS", "s", script_args(run).dump().c_str());
  // The call only reads its arguments and leaves a floating value floating.
  const GVariantOwner call_args(g_variant_ref_sink(g_variant_dict_end(&args)));
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), call_args.get(),
                                                 nullptr, run.options.test_path.c_str(), nullptr, &on_script_done,
                                                 &run);
}

// The script starts once the page has loaded and the window manager has put
// the window on the screen, whichever comes last.
gboolean start_when_shown(gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (run.finished) return G_SOURCE_REMOVE;
  if (!window_shown(run.main)) return G_SOURCE_CONTINUE;
  start_script(run);
  return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED || run.started) return;
  run.started = true;
  if (start_when_shown(&run) == G_SOURCE_CONTINUE) g_timeout_add(20, start_when_shown, &run);
}

void on_resource_finished(WebKitWebResource* resource, gpointer data) {
  auto* load = static_cast<Load*>(data);
  if (WebKitURIResponse* r = webkit_web_resource_get_response(resource))
    load->status = static_cast<int>(webkit_uri_response_get_status_code(r));
  load->finished = true;
}

void on_resource_failed(WebKitWebResource*, GError*, gpointer data) { static_cast<Load*>(data)->finished = true; }

void on_resource_started(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest* request, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  const char* uri = webkit_uri_request_get_uri(request);
  if (!uri || !std::string_view(uri).starts_with(orvane::GtkEndpoints::call_origin)) return;
  run.loads.push_back(std::make_unique<Load>());
  Load* load = run.loads.back().get();
  load->uri = uri;
  g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), load);
  g_signal_connect(resource, "failed", G_CALLBACK(on_resource_failed), load);
}

// Answers the script that asked for the second window, and closes it.
void second_window_done(Run& run, JSCValue* value, const std::string& error) {
  std::unique_ptr<SecondWindow> second = std::move(run.second);
  if (value) {
    webkit_script_message_reply_return_value(second->reply, value);
  } else {
    webkit_script_message_reply_return_error_message(second->reply, error.c_str());
  }
  webkit_script_message_reply_unref(second->reply);
  gtk_widget_destroy(second->window);
}

void on_second_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  GErrorOwner error;
  const GObjectOwner<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
  second_window_done(run, value.get(), error ? error.get()->message : "no result");
}

void on_second_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !run.second) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&on_second_load_changed), data);
  const std::string& body = run.second->body;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr,
                                                 nullptr, nullptr, &on_second_script_done, &run);
}

// Opens the second window through the shell's own hook, as the shell opens
// the definition's windows.
void open_second_window(Run& run, std::string body, WebKitScriptMessageReply* reply) {
  if (run.second) {
    webkit_script_message_reply_return_error_message(reply, "the second window is open already");
    return;
  }
  run.second = std::make_unique<SecondWindow>();
  run.second->settings = run.shell->definition().settings.windows.at(0);
  run.second->settings.label = "second";
  run.second->body = std::move(body);
  run.second->reply = webkit_script_message_reply_ref(reply);
  const std::vector<ShownWindow> before = shell_windows();
  if (!run.shell->open_window(run.second->settings)) {
    webkit_script_message_reply_return_error_message(reply, "the shell opened no second window");
    webkit_script_message_reply_unref(run.second->reply);
    run.second.reset();
    return;
  }
  // The shell's window that was not there before.
  ShownWindow opened;
  for (const auto& w : shell_windows())
    if (std::none_of(before.begin(), before.end(), [&](const ShownWindow& b) { return b.window == w.window; }))
      opened = w;
  if (!opened.window) {
    webkit_script_message_reply_return_error_message(reply, "the second window is not among GTK's windows");
    webkit_script_message_reply_unref(run.second->reply);
    run.second.reset();
    return;
  }
  run.second->window = opened.window;
  g_signal_connect(opened.webview, "load-changed", G_CALLBACK(on_second_load_changed), &run);
}

gboolean on_harness_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
  auto& run = *static_cast<Run*>(data);
  const GTextOwner what(jsc_value_to_string(value));
  const std::string asked = what ? what.get() : "";
  constexpr std::string_view kSecondWindow = "second-window:";
  std::string answer;
  if (asked.starts_with(kSecondWindow)) {
    open_second_window(run, asked.substr(kSecondWindow.size()), reply);
    return TRUE;
  } else if (asked == "stderr") {
    answer = run.capture->text();
  } else if (asked == "loads") {
    json list = json::array();
    for (const auto& l : run.loads) list.push_back({{"uri", l->uri}, {"status", l->status}, {"finished", l->finished}});
    answer = list.dump(-1, ' ', false, json::error_handler_t::replace);
  } else {
    webkit_script_message_reply_return_error_message(reply, "unknown harness request");
    return TRUE;
  }
  const GObjectOwner<JSCValue> text(jsc_value_new_string(jsc_value_get_context(value), answer.c_str()));
  webkit_script_message_reply_return_value(reply, text.get());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  run.options = parse_options(argc, argv);
  StderrCapture capture;
  run.capture = &capture;

  orvane::ShellBuilder builder = orvane::shell_builder_default();
  run.key = builder.invocation_key;
  auto shell = GtkShell::create(std::move(builder), orvane::build_app_definition());
  if (!shell) {
    capture.write_real("e2e_harness: the shell cannot start: " + shell.error().debug() + "\n" + capture.text());
    return 2;
  }
  run.shell = shell->get();
  const std::vector<ShownWindow> opened =
      orvane::open_windows(*run.shell) ? shell_windows() : std::vector<ShownWindow>{};
  if (opened.size() != 1) {
    capture.write_real("e2e_harness: the shell opened " + std::to_string(opened.size()) + " windows, not one\n");
    return 2;
  }
  run.main = opened.front();
  WebKitWebView* view = run.main.webview;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  const std::string signal = std::string("script-message-with-reply-received::") + kHarnessHandler;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_harness_message), &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHarnessHandler, nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &run);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_started), &run);

  g_timeout_add_seconds(
      static_cast<guint>(run.options.timeout_seconds),
      [](gpointer data) -> gboolean {
        auto& run = *static_cast<Run*>(data);
        if (run.finished) return G_SOURCE_REMOVE;
        add_case(run, run.started ? "the test script finishes in time" : "the page finishes loading in time", false,
                 "timed out");
        run.cases.back()["detail"] = "timed out after " + std::to_string(run.options.timeout_seconds) + " s";
        report_and_quit(run);
        run.status = 2;
        return G_SOURCE_REMOVE;
      },
      &run);

  orvane::run_until_last_window_closes(*run.shell);
  const std::string err = capture.text();
  if (!err.empty()) capture.write_real("--- standard error of the shell ---\n" + err);
  return run.status;
}

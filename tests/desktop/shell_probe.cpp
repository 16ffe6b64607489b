/* Preloaded into the real program by the desktop tests, to act inside its
 * page as a hostile page would and to report what the shell did, from within
 * the same process:
 *
 *   ORVANE_PROBE_LOG     a file that gets one line per event:
 *                          "load-uri URI"       the shell asked a web view to load URI
 *                          "committed URI"      a web view shows a new page, from URI
 *                          "loaded N"           a load has finished (the N-th time)
 *                          "terminated loads=N" a web view's content process ended; N
 *                                               pages had been asked for by then
 *                          "download-started URI"
 *                          "download-failed URI REASON: MESSAGE", REASON being
 *                                               "cancelled" when the download was
 *                                               cancelled (the engine's own error for
 *                                               that), else the error's domain and code
 *                          "download-ended URI -> DESTINATION" (after a failure too)
 *                          "script RESULT"      what the script's promise gave
 *                          "script-error MESSAGE"
 *   ORVANE_PROBE_SCRIPT  the body of an async function, run once in the page
 *                        after its first load, with `wire` in scope: the call
 *                        bridge's origin, message handler and header names.
 *
 * Nothing runs before the program calls into the web engine: the library
 * opens no file and makes no main context of its own while the program
 * starts, so the descriptors the program starts with are the program's. The
 * engine's helper processes do not load it.
 *
 * Order matters for what a line says. The context's download handler here
 * is connected as the context is made, before the shell's, so it sees a
 * download that the shell then ends at once. The view's handlers here are
 * connected at its first load, after the shell's: a "terminated" line comes
 * after the shell has made its reload, if it made one. */
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/bridge/wire.hpp"
#include "shell/bridge/endpoints.hpp"

namespace {

char log_path[4096];
char* script;
int load_uris, loads;
bool script_started;

__attribute__((constructor)) void start() {
  const char* path = getenv("ORVANE_PROBE_LOG");
  if (path && strlen(path) < sizeof log_path) strcpy(log_path, path);
  const char* s = getenv("ORVANE_PROBE_SCRIPT");
  if (s) script = strdup(s);
  unsetenv("LD_PRELOAD");
  unsetenv("ORVANE_PROBE_LOG");
  unsetenv("ORVANE_PROBE_SCRIPT");
}

std::string quoted(std::string_view text) {
  gchar* escaped = g_strescape(std::string(text).c_str(), nullptr);
  std::string out = std::string("\"") + escaped + "\"";
  g_free(escaped);
  return out;
}

// What the script knows of the call bridge on this backend.
std::string wire_prelude() {
  using orvane::GtkEndpoints;
  return "const wire = {callOrigin: " + quoted(GtkEndpoints::call_origin) +
         ", messageHandler: " + quoted(GtkEndpoints::message_handler) + ", keyHeader: " + quoted(orvane::kKeyHeader) +
         ", callbackHeader: " + quoted(orvane::kCallbackHeader) + ", errorHeader: " + quoted(orvane::kErrorHeader) +
         "};\n";
}

// One line, newlines in the text written as spaces.
void note(const char* format, ...) {
  if (!log_path[0]) return;
  va_list args;
  va_start(args, format);
  gchar* text = g_strdup_vprintf(format, args);
  va_end(args);
  for (gchar* c = text; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = ' ';
  int fd = open(log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    gchar* line = g_strconcat(text, "\n", nullptr);
    (void)!write(fd, line, strlen(line));
    g_free(line);
    close(fd);
  }
  g_free(text);
}

const char* uri_of(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "?";
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  if (!error) return note("download-failed %s ?: ?", uri_of(download));
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    return note("download-failed %s cancelled: %s", uri_of(download), error->message);
  note("download-failed %s %s %d: %s", uri_of(download), g_quark_to_string(error->domain), error->code, error->message);
}

void on_download_ended(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  note("download-ended %s -> %s", uri_of(download), destination ? destination : "?");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  note("download-started %s", uri_of(download));
  g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_download_ended), nullptr);
}

}  // namespace

extern "C" WebKitWebContext* webkit_web_context_new_with_website_data_manager(WebKitWebsiteDataManager* manager) {
  using Real = WebKitWebContext* (*)(WebKitWebsiteDataManager*);
  auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_web_context_new_with_website_data_manager"));
  WebKitWebContext* context = real(manager);
  // Connected first, so that it sees a download the shell ends at once.
  if (context) g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

namespace {

void on_script_done(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    note("script-error %s", error ? error->message : "no result");
    g_clear_error(&error);
    return;
  }
  gchar* text = jsc_value_to_string(value);
  note("script %s", text ? text : "");
  g_free(text);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) note("committed %s", webkit_web_view_get_uri(view));
  if (event != WEBKIT_LOAD_FINISHED) return;
  note("loaded %d", ++loads);
  if (!script || script_started) return;
  script_started = true;
  const std::string body = wire_prelude() + script;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr,
                                                 nullptr, nullptr, on_script_done, nullptr);
}

void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
  note("terminated loads=%d", load_uris);
}

}  // namespace

extern "C" void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  using Real = void (*)(WebKitWebView*, const gchar*);
  auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  if (!g_object_get_data(G_OBJECT(view), "orvane-probe")) {
    g_object_set_data(G_OBJECT(view), "orvane-probe", GINT_TO_POINTER(1));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), nullptr);
  }
  ++load_uris;
  note("load-uri %s", uri);
  real(view, uri);
}

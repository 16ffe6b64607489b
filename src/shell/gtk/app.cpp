#include "shell/gtk/app.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <cstring>

#include "platform/glib_owner.hpp"
#include "shell/assets/serving.hpp"
#include "shell/geometry.hpp"

namespace orvane::gtk {
namespace {

// A script is a boxed value, not a GObject.
using UserScriptOwner = Owner<WebKitUserScript*, &webkit_user_script_unref>;

// Reads the request's address, method and headers into the shell's form;
// false when it cannot be read. The body is never read: no answer of this
// shell depends on it, and webkit_uri_scheme_request_get_http_body ends the
// process with SIGSEGV when the page's body is backed by a Blob (a File,
// FormData with a file), which any page can send.
bool read_request(WebKitURISchemeRequest* request, WebRequest& out) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!uri) return false;
  out.uri = uri;
  out.method = method ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer user) {
          static_cast<WebRequest*>(user)->headers.push_back({name, value});
        },
        &out);
  }
  return true;
}

void finish(WebKitURISchemeRequest* request, WebResponse&& response) {
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));  // the bytes' free function deletes it
  GBytesOwner bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
  GObjectOwner<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectOwner<WebKitURISchemeResponse> r(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(r.get(), static_cast<guint>(response.status), response.reason.c_str());
  // Not owned here: the response takes the headers over.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& h : response.headers) {
    soup_message_headers_append(headers, h.name.c_str(), h.value.c_str());
    if (equals_ignore_case(h.name, "content-type"))
      webkit_uri_scheme_response_set_content_type(r.get(), h.value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(r.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, r.get());
}

std::string data_folder(const std::string& identifier, const char* base) {
  return GTextOwner(g_build_filename(base, identifier.c_str(), nullptr)).get();
}

}  // namespace

GtkShell::GtkShell(ShellBuilder&& builder, AppDefinition&& definition)
    : builder_(std::move(builder)), definition_(std::move(definition)) {}

GtkShell::~GtkShell() = default;

Expected<std::unique_ptr<GtkShell>, ShellError> GtkShell::create(ShellBuilder&& builder, AppDefinition&& definition) {
  // The program's arguments are not GTK's business.
  if (!gtk_init_check(nullptr, nullptr))
    return unexpected(ShellError{"cannot open a display: GTK could not be initialised (is DISPLAY set?)"});

  std::unique_ptr<GtkShell> shell(new GtkShell(std::move(builder), std::move(definition)));
  const std::string& id = shell->definition_.settings.identity.identifier;

  GObjectOwner<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_folder(id, g_get_user_data_dir()).c_str(), "base-cache-directory",
      data_folder(id, g_get_user_cache_dir()).c_str(), nullptr));
  shell->context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  WebKitWebContext* ctx = shell->context_.get();

  webkit_web_context_register_uri_scheme(ctx, GtkEndpoints::asset_scheme, &GtkShell::on_asset_request, shell.get(),
                                         nullptr);
  webkit_web_context_register_uri_scheme(ctx, GtkEndpoints::call_scheme, &GtkShell::on_call_request, shell.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
  webkit_security_manager_register_uri_scheme_as_secure(security, GtkEndpoints::asset_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, GtkEndpoints::call_scheme);
  // The engine would save every download a page starts, silently, in the
  // user's download folder, replacing a file of the same name. The program
  // writes no file on a page's behalf.
  g_signal_connect(ctx, "download-started", G_CALLBACK(&GtkShell::on_download_started), nullptr);

  shell->bridge_ = std::make_unique<CallBridge>(shell->definition_.authority, shell->builder_.invocation_key,
                                                GtkEndpoints::bridge());
  return shell;
}

// The bridge's script and message handler, for one web view. Each view has
// a content manager of its own: the message signal names only the manager,
// so a shared one could not say which view a message came from.
GObjectOwner<WebKitUserContentManager> GtkShell::content_manager() {
  GObjectOwner<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string script = bridge_->page_script();
  if (!script.empty()) {
    const UserScriptOwner s(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), s.get());
  }
  const std::string signal = std::string("script-message-received::") + GtkEndpoints::message_handler;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(&GtkShell::on_call_message), this);
  webkit_user_content_manager_register_script_message_handler(content.get(), GtkEndpoints::message_handler);
  return content;
}

Expected<void, ShellError> GtkShell::open_window(const WindowSettings& w) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(window);
  gtk_window_set_title(win, w.title.c_str());
  // GTK works in logical pixels and scales by itself, so the size limits
  // are applied here at a scale of 1.
  const PhysicalSize size = client_size_physical(w, 1.0);
  gtk_window_set_default_size(win, size.width, size.height);
  if (auto min = min_client_size_physical(w, 1.0)) {
    GdkGeometry g{};
    g.min_width = min->width;
    g.min_height = min->height;
    gtk_window_set_geometry_hints(win, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_position(win, w.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(win, w.resizable);
  gtk_window_set_decorated(win, w.decorations);
  gtk_window_set_skip_taskbar_hint(win, w.skipTaskbar);
  gtk_window_set_accept_focus(win, w.focusable);
  gtk_window_set_focus_on_map(win, w.focus);
  if (const auto& icon = definition_.default_window_icon) {
    // The pixels stay in the program's constant data; the pixbuf only views them.
    const GObjectOwner<GdkPixbuf> pb(
        gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon->width),
                                 static_cast<int>(icon->height), static_cast<int>(icon->width * 4), nullptr, nullptr));
    gtk_window_set_icon(win, pb.get());
  }

  GObjectOwner<WebKitUserContentManager> content = content_manager();
  // Floating, and sunk by the window it is added to.
  auto* webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                               "user-content-manager", content.get(), nullptr));
  WebKitSettings* s = webkit_web_view_get_settings(webview);
  webkit_settings_set_enable_developer_extras(s, w.devtools.value_or(false));
  webkit_settings_set_enable_javascript(s, !w.javascriptDisabled);
  if (w.userAgent) webkit_settings_set_user_agent(s, w.userAgent->c_str());
  if (w.dragDropEnabled) {
    // The shell takes file drops itself, and nothing here reacts to one: the
    // web view must neither open nor navigate to a dropped file.
    gtk_drag_dest_unset(GTK_WIDGET(webview));
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  windows_.push_back(
      ShellWindow{w.label, window, webview, std::move(content), page_address(w.url, GtkEndpoints::asset_origin)});
  g_signal_connect(window, "destroy", G_CALLBACK(&GtkShell::on_window_destroyed), this);
  g_signal_connect(webview, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), this);

  webkit_web_view_load_uri(webview, windows_.back().address.c_str());
  if (w.visible) {
    gtk_widget_show_all(window);
    if (w.focus) gtk_window_present(win);
  }
  return {};
}

void GtkShell::run_event_loop() {
  running_ = true;
  gtk_main();
  running_ = false;
}

void GtkShell::on_window_destroyed(GtkWidget* widget, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  auto& list = shell->windows_;
  const auto gone = std::find_if(list.begin(), list.end(), [&](const ShellWindow& w) { return w.window == widget; });
  if (gone == list.end()) return;
  WebKitWebView* view = gone->webview;  // destroyed with its window, after this handler
  list.erase(gone);
  if (!list.empty() || !shell->running_) return;
  // The program ends with its last window, and its page's content process
  // must end with it. Left to itself, that process notices the program's
  // end only between two tasks of its page: one busy in a script lives on
  // for seconds, a stopped one for good.
  webkit_web_view_terminate_web_process(view);
  gtk_main_quit();
}

// A killed or crashed content process leaves the view showing its last
// frame, then nothing, for good: the page is loaded again from the start,
// as a new start would show it, within the window's reload limit. A
// process that the shell ended itself, as the program ends, is not.
void GtkShell::on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (!shell->running_ || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  for (auto& w : shell->windows_)
    if (w.webview == webview && w.reloads.allow(ReloadLimit::Clock::now()))
      webkit_web_view_load_uri(webview, w.address.c_str());
}

void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Cancelled before a destination is chosen, so nothing is created.
  webkit_download_cancel(download);
}

CallingWebview GtkShell::caller_of(WebKitWebView* webview) const {
  CallingWebview c;
  for (const auto& w : windows_)
    if (w.webview == webview) c.webview_label = c.window_label = w.label;
  if (webview)
    if (const char* uri = webkit_web_view_get_uri(webview)) c.url = uri;
  return c;
}

void GtkShell::on_asset_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  WebRequest req;
  if (!read_request(request, req)) return finish(request, bad_request_response());
  finish(request, asset_protocol_handler(shell->definition_.assets, GtkEndpoints::asset_origin, req));
}

void GtkShell::on_call_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  WebRequest req;
  if (!read_request(request, req)) return finish(request, bad_request_response());
  auto answer = shell->bridge_->handle_request(req, shell->caller_of(webkit_uri_scheme_request_get_web_view(request)));
  if (answer) return finish(request, std::move(*answer));
  // A dropped call gets no answer, and keeps nothing of ours or the web
  // view's: the request ends at once as a failed load, with no response.
  const GErrorOwner error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "dropped"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void GtkShell::on_call_message(WebKitUserContentManager* content, WebKitJavascriptResult* result, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // A string is taken with its length: a C string would end at the first
  // zero byte and hand the reader only the part before it.
  std::string message;
  if (jsc_value_is_string(value)) {
    const GBytesOwner bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
    if (data) message.assign(data, size);
  } else if (const GTextOwner text(jsc_value_to_json(value, 0)); text) {
    message = text.get();
  }
  // The manager is the sending view's own: the answer goes back to that view.
  WebKitWebView* view = nullptr;
  for (const auto& w : shell->windows_)
    if (w.content.get() == content) view = w.webview;
  auto reply = shell->bridge_->handle_message(message, shell->caller_of(view));
  if (reply && view)
    webkit_web_view_evaluate_javascript(view, reply->c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvane::gtk

namespace orvane {

Expected<std::unique_ptr<ShellBackend>, ShellError> create_backend(ShellBuilder&& builder, AppDefinition&& definition) {
  auto shell = gtk::GtkShell::create(std::move(builder), std::move(definition));
  if (!shell) return unexpected(std::move(shell.error()));
  return std::unique_ptr<ShellBackend>(std::move(*shell));
}

}  // namespace orvane

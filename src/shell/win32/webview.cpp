#include "shell/win32/webview.hpp"

#include <cwchar>
#include <utility>

#include "platform/os.hpp"
#include "platform/win32.hpp"
#include "shell/assets/serving.hpp"
#include "shell/bridge/endpoints.hpp"
#include "shell/win32_rules/web_message.hpp"
#include "shell/win32_rules/webview_runtime.hpp"

namespace orvane::win32 {
namespace {

using namespace webview2;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the runtime's strings are UTF-16");

std::string utf8_of(LPCWSTR s) { return s ? to_utf8(s) : std::string(); }

// Method, address and headers in the shell's form; false when any of them
// cannot be read. The body is not read: no answer of the shell depends on
// it, and the runtime's request stream is documented to be read off the
// UI thread and has been seen to hand back a broken stream
// (MicrosoftEdge/WebView2Feedback issue 2294).
bool read_request(WebResourceRequest* request, WebRequest& out) {
  TaskString uri, method;
  if (FAILED(request->get_Uri(uri.out())) || !uri || FAILED(request->get_Method(method.out())) || !method) return false;
  out.uri = utf8_of(uri.get());
  out.method = utf8_of(method.get());
  Com<HttpRequestHeaders> headers;
  Com<HttpHeadersIterator> it;
  if (FAILED(request->get_Headers(headers.out())) || !headers || FAILED(headers.get()->GetIterator(it.out())) || !it)
    return false;
  BOOL has = FALSE;
  if (FAILED(it.get()->get_HasCurrentHeader(&has))) return false;
  while (has) {
    TaskString name, value;
    if (FAILED(it.get()->GetCurrentHeader(name.out(), value.out())) || !name) return false;
    out.headers.push_back({utf8_of(name.get()), utf8_of(value.get())});
    if (FAILED(it.get()->MoveNext(&has))) return false;
  }
  return true;
}

// The call filter's part before its wildcard: what the web view routes here
// for the request channel. Everything else it routes here is the embedded
// content's.
bool is_call(std::string_view uri) {
  const std::string_view prefix = std::string_view(kCallFilter).substr(0, std::string_view(kCallFilter).size() - 1);
  return uri.size() >= prefix.size() && equals_ignore_case(uri.substr(0, prefix.size()), prefix);
}

// A call dropped for its key gets no answer the page can read, and must not
// go on to the network, where http://bridge.localhost is this machine: a
// refusal without the cross-origin header is a failed load to the page.
WebResponse dropped_call_response() { return WebResponse{403, "Forbidden", {}, {}}; }

// The response as the runtime takes it: the body in a memory stream, the
// headers as "Name: value" lines. The runtime reads the stream after the
// event has returned, on a thread of its own (WebView2Feedback issues 2513
// and 3519), so the stream is one that is safe to read from any thread:
// CreateStreamOnHGlobal's is, where SHCreateMemStream's is only from
// Windows 8 on. It is rewound, since the runtime reads from where it stands.
Com<WebResourceResponse> make_response(Environment* environment, const WebResponse& response) {
  Com<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.out())) || !stream) return {};
  if (!response.body.empty()) {
    ULONG written = 0;
    if (FAILED(stream.get()->Write(response.body.data(), static_cast<ULONG>(response.body.size()), &written)) ||
        written != response.body.size())
      return {};
  }
  if (FAILED(stream.get()->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return {};
  std::string headers;
  for (const auto& h : response.headers) {
    if (!headers.empty()) headers += "\r\n";
    headers += h.name + ": " + h.value;
  }
  Com<WebResourceResponse> out;
  if (FAILED(environment->CreateWebResourceResponse(stream.get(), response.status, to_wide(response.reason).c_str(),
                                                    to_wide(headers).c_str(), out.out())))
    return {};
  return out;
}

// A handler that passes the event on to the view while it is there.
template <class Interface, class... Args>
Com<Interface> forward_to(std::weak_ptr<WindowWebView> weak, HRESULT (WindowWebView::*member)(Args...)) {
  return make_handler<Interface>([weak = std::move(weak), member](Args... args) {
    const auto view = weak.lock();
    return view ? (view.get()->*member)(args...) : S_OK;
  });
}

}  // namespace

void WindowWebView::start(const RuntimeLibrary& runtime) {
  const auto self = shared_from_this();  // a failure below destroys the window that owns the view
  // Should the window go first, the environment that comes is not kept.
  const auto handler = forward_to<EnvironmentCompletedHandler>(self, &WindowWebView::environment_ready);
  const HRESULT hr = create_environment(runtime, setup_.user_data_folder, handler.get());
  if (FAILED(hr)) fail("environment", hr);
}

HRESULT WindowWebView::environment_ready(HRESULT result, Environment* environment) {
  if (closed_) return S_OK;
  if (FAILED(result) || !environment) {
    fail("environment", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  environment_ = keep(environment);
  std::weak_ptr<WindowWebView> weak = shared_from_this();
  const auto handler = make_handler<ControllerCompletedHandler>([weak](HRESULT result, Controller* controller) {
    if (auto view = weak.lock()) return view->controller_ready(result, controller);
    // The window has gone: the controller made for it is closed at once.
    if (controller) controller->Close();
    return S_OK;
  });
  const HRESULT hr = environment->CreateCoreWebView2Controller(setup_.window, handler.get());
  if (FAILED(hr)) fail("controller", hr);
  return S_OK;
}

HRESULT WindowWebView::controller_ready(HRESULT result, Controller* controller) {
  if (closed_) {
    if (controller) controller->Close();
    return S_OK;
  }
  if (FAILED(result) || !controller) {
    fail("controller", FAILED(result) ? result : E_POINTER);
    return S_OK;
  }
  controller_ = keep(controller);
  const HRESULT hr = controller->get_CoreWebView2(webview_.out());
  if (FAILED(hr) || !webview_) {
    fail("controller", FAILED(hr) ? hr : E_POINTER);
    return S_OK;
  }
  set_up();
  return S_OK;
}

void WindowWebView::set_up() {
  const WindowSettings& w = *setup_.settings;
  fit();
  // A setting the runtime refuses keeps the runtime's default.
  Com<Settings> settings;
  if (SUCCEEDED(webview_.get()->get_Settings(settings.out())) && settings) {
    settings.get()->put_IsStatusBarEnabled(FALSE);
    settings.get()->put_AreDevToolsEnabled(w.devtools.value_or(false) ? TRUE : FALSE);
    settings.get()->put_IsZoomControlEnabled(FALSE);
    settings.get()->put_IsScriptEnabled(w.javascriptDisabled ? FALSE : TRUE);
  }
  // With drag-and-drop on, the shell takes dropped files itself (and does
  // nothing with them): the view must neither open nor navigate to one.
  if (auto controller4 = query<Controller4>(controller_.get()))
    controller4.get()->put_AllowExternalDrop(w.dragDropEnabled ? FALSE : TRUE);

  std::weak_ptr<WindowWebView> weak = shared_from_this();
  EventToken token{};
  webview_.get()->add_WebResourceRequested(
      forward_to<WebResourceRequestedHandler>(weak, &WindowWebView::on_request).get(), &token);
  // Every request source where the runtime can tell them apart (workers
  // and frames of other origins included), else what the base filter sees.
  const std::wstring filters[] = {to_wide(kAssetFilter), to_wide(kCallFilter)};
  if (auto webview22 = query<WebView22>(webview_.get())) {
    for (const auto& f : filters)
      webview22.get()->AddWebResourceRequestedFilterWithRequestSourceKinds(f.c_str(), ResourceContext::all,
                                                                           RequestSourceKinds::all);
  } else {
    for (const auto& f : filters) webview_.get()->AddWebResourceRequestedFilter(f.c_str(), ResourceContext::all);
  }
  webview_.get()->add_WebMessageReceived(forward_to<WebMessageReceivedHandler>(weak, &WindowWebView::on_message).get(),
                                         &token);

  // The page loads once the bridge's script is in place: a navigation that
  // starts while the script is still being added can miss it
  // (WebView2Feedback issue 2491).
  const std::wstring script = to_wide(setup_.bridge->page_script());
  const HRESULT hr = webview_.get()->AddScriptToExecuteOnDocumentCreated(
      script.c_str(), make_handler<AddScriptCompletedHandler>([weak](HRESULT, LPCWSTR) {
                        if (auto view = weak.lock()) view->navigate();
                        return S_OK;
                      }).get());
  if (FAILED(hr)) navigate();  // the page works without the bridge; it never calls the native side
  if (GetActiveWindow() == setup_.window) focus();
}

void WindowWebView::navigate() {
  if (closed_ || !webview_ || navigated_) return;
  navigated_ = true;
  webview_.get()->Navigate(to_wide(setup_.address).c_str());
}

void WindowWebView::fit() {
  if (!controller_) return;
  RECT client{};
  GetClientRect(setup_.window, &client);
  controller_.get()->put_Bounds(client);
}

void WindowWebView::focus() {
  if (controller_) controller_.get()->MoveFocus(MoveFocusReason::programmatic);
}

void WindowWebView::close() {
  if (closed_) return;
  closed_ = true;
  if (controller_) controller_.get()->Close();
  webview_.reset();
  controller_.reset();
  environment_.reset();
}

void WindowWebView::fail(const char* step, HRESULT result) {
  if (closed_) return;
  write_stderr(web_view_failure_line(step, static_cast<std::uint32_t>(result)));
  close();
  // As any window that closes: the last one ends the process with 0.
  if (IsWindow(setup_.window)) DestroyWindow(setup_.window);
}

HRESULT WindowWebView::on_request(WebView* sender, WebResourceRequestedEventArgs* args) {
  if (closed_ || !args) return S_OK;
  Com<WebResourceRequest> request;
  WebRequest req;
  WebResponse response;
  if (FAILED(args->get_Request(request.out())) || !request || !read_request(request.get(), req)) {
    response = bad_request_response();
  } else if (is_call(req.uri)) {
    TaskString page;
    if (sender) sender->get_Source(page.out());
    auto answer = setup_.bridge->handle_request(req, CallingWebview{setup_.label, setup_.label, utf8_of(page.get())});
    response = answer ? std::move(*answer) : dropped_call_response();
  } else {
    response = asset_protocol_handler(*setup_.assets, kAssetOrigin, req);
  }
  if (auto made = make_response(environment_.get(), response)) args->put_Response(made.get());
  return S_OK;
}

HRESULT WindowWebView::on_message(WebView* sender, WebMessageReceivedEventArgs* args) {
  if (closed_ || !args || !sender) return S_OK;
  TaskString json, page;
  std::string message;  // unreadable: the empty text, which the reader reports to the page
  if (SUCCEEDED(args->get_WebMessageAsJson(json.out())) && json)
    message =
        web_message_text(std::u16string_view(reinterpret_cast<const char16_t*>(json.get()), std::wcslen(json.get())));
  args->get_Source(page.out());
  const auto reply =
      setup_.bridge->handle_message(message, CallingWebview{setup_.label, setup_.label, utf8_of(page.get())});
  // The answer runs in the view that sent the call, not in any other.
  if (reply)
    sender->ExecuteScript(to_wide(*reply).c_str(),
                          make_handler<ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; }).get());
  return S_OK;
}

}  // namespace orvane::win32

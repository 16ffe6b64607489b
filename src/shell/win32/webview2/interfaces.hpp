// The web view runtime's COM interfaces, as far as the shell uses them: this
// project's own declarations, written from public facts, since the runtime's
// SDK is not available to it.
//
// Each interface lists every method in slot order (the slot number is the
// vtable index, IUnknown's three included) up to the last one the shell
// calls. A slot the shell never calls is a placeholder that bears the
// method's name and takes nothing; it only keeps the slots after it in
// place. An interface that extends another derives from it, so its own
// slots follow the base's.
//
// Sources of the facts (read, not copied):
// - slot order of the base interfaces: leaanthony/idl2go webview2/*.go, one
//   vtable per interface, cross-checked with wailsapp/go-webview2 pkg/edge/
//   ICoreWebView2.go, ICoreWebView2_2.go and ICoreWebView2Controller.go;
// - the methods of each later version (ICoreWebView2_2 to _22,
//   ICoreWebView2Controller2 to 4), in order, and their IIDs:
//   wailsapp/go-webview2 pkg/edge/ICoreWebView2_<n>.go and
//   ICoreWebView2Controller<n>.go (those files list each version's own
//   methods only; which version extends which is the reference's
//   "inherits" line);
// - signatures, enumeration values and the inheritance chain:
//   MicrosoftDocs/webview2-win32-reference (one page per interface);
// - the environment options' IID and slots: wailsapp/go-webview2
//   webviewloader/env_create_options.go and idl2go's
//   ICoreWebView2EnvironmentOptions.go; the environment's IID:
//   jchv/OpenWebView2Loader Source/WebView2Loader.cpp;
// - the remaining IIDs (ICoreWebView2, the controller, the settings, the
//   request, response, headers and message interfaces, the handlers):
//   several independent public bindings that the code search finds, which
//   agree on each.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <cstdint>

namespace orvane::webview2 {

// A method the shell never calls, kept for the slots after it.
#define ORVANE_WEBVIEW2_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name() = 0

// What an add_ event method hands back for the matching remove_.
struct EventToken {
  // The runtime fills this in from an add_ method, and the shell only keeps it to hand back to the
  // matching remove_. The 64-bit member gives the struct the size the runtime writes through the
  // pointer.
  std::int64_t value;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT: ALL is 0.
enum class ResourceContext : std::int32_t { all = 0 };
// COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS, a bit set: document 1,
// shared worker 2, service worker 4; ALL sets every bit.
enum class RequestSourceKinds : std::uint32_t { all = 0xFFFFFFFFu };
// COREWEBVIEW2_MOVE_FOCUS_REASON: PROGRAMMATIC is 0.
enum class MoveFocusReason : std::int32_t { programmatic = 0 };

// These are declared ahead so that the handler aliases below can name Environment*, Controller*
// and WebView* in their Invoke arguments before those interfaces are defined. A pointer needs no
// complete type.
struct Environment;
struct Controller;
struct WebView;
// The two event argument interfaces are likewise only pointed to by the event handlers until their
// definitions further down.
struct WebResourceRequestedEventArgs;
struct WebMessageReceivedEventArgs;

// Every completion and event handler: IUnknown and one Invoke. Tag carries
// the handler's IID.
template <class Tag, class... Args> struct HandlerInterface : IUnknown {
  using Id = Tag;
  // Invoke is slot 3, right after IUnknown's three. Args is the runtime's argument list in order,
  // so EnvironmentCompletedHandler's Invoke takes (HRESULT, Environment*). Handler in com.hpp
  // overrides it and forwards the arguments to its stored function.
  virtual HRESULT STDMETHODCALLTYPE Invoke(Args... args) = 0;
};

// ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
struct EnvironmentCompletedTag {
  // Handler::QueryInterface answers this IID through Tag::iid, alongside IUnknown's. A request for
  // any other IID gets E_NOINTERFACE.
  static constexpr GUID iid = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
};
using EnvironmentCompletedHandler = HandlerInterface<EnvironmentCompletedTag, HRESULT, Environment*>;

// ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
struct ControllerCompletedTag {
  // This handler is given to Environment::CreateCoreWebView2Controller. Invoke gets the outcome
  // first and the controller second. The controller is only lent for the call, so keep() takes a
  // reference of one's own.
  static constexpr GUID iid = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
};
using ControllerCompletedHandler = HandlerInterface<ControllerCompletedTag, HRESULT, Controller*>;

// ICoreWebView2WebResourceRequestedEventHandler: the sender and the event.
struct WebResourceRequestedTag {
  // This handler is registered through WebView::add_WebResourceRequested. The runtime invokes it
  // for requests that match a filter added with AddWebResourceRequestedFilter or its _22 form.
  static constexpr GUID iid = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
};
using WebResourceRequestedHandler = HandlerInterface<WebResourceRequestedTag, WebView*, WebResourceRequestedEventArgs*>;

// ICoreWebView2WebMessageReceivedEventHandler: the sender and the event.
struct WebMessageReceivedTag {
  // This handler is registered through WebView::add_WebMessageReceived. Both pointers it receives
  // are lent for the call only.
  static constexpr GUID iid = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
};
using WebMessageReceivedHandler = HandlerInterface<WebMessageReceivedTag, WebView*, WebMessageReceivedEventArgs*>;

// ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler: the
// outcome and the script's id.
struct AddScriptCompletedTag {
  // Its Args equal those of ExecuteScriptCompletedHandler below. The separate tag makes the two
  // distinct types, so each handler answers only its own IID and neither can be passed where the
  // other is expected.
  static constexpr GUID iid = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
};
using AddScriptCompletedHandler = HandlerInterface<AddScriptCompletedTag, HRESULT, LPCWSTR>;

// ICoreWebView2ExecuteScriptCompletedHandler: the outcome and the result as
// JSON.
struct ExecuteScriptCompletedTag {
  // The string is JSON text; for a script whose last value is the number 2 it is the text 2. It is
  // only lent for the call, so a copy is needed to keep it past Invoke.
  static constexpr GUID iid = {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
};
using ExecuteScriptCompletedHandler = HandlerInterface<ExecuteScriptCompletedTag, HRESULT, LPCWSTR>;

// ICoreWebView2EnvironmentOptions: implemented by the shell (options.hpp);
// the runtime reads it while it creates the environment. Strings handed
// out are the caller's to free with CoTaskMemFree.
struct EnvironmentOptions : IUnknown {
  // The runtime calls these methods, so every slot from 3 to 10 carries its real signature and
  // none is a placeholder. The shell's implementation must override all eight.
  static constexpr GUID iid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // Each property's getter comes first and its setter second, so each property takes two
  // consecutive slots.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;            // 3
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;            // 4
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;                              // 5
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;                              // 6
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;        // 7
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;        // 8
  // BOOL here is the Win32 int-sized boolean, not bool. The slot's signature must match what the
  // runtime passes.
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;  // 9
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;   // 10
};

// ICoreWebView2WebResourceResponse: made by the environment, handed to the
// event; the shell calls none of its own methods.
struct WebResourceResponse : IUnknown {
  // Only its IUnknown slots are reached. The shell takes it from
  // Environment::CreateWebResourceResponse and passes it on to put_Response, so no method of its
  // own is declared.
  static constexpr GUID iid = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

// ICoreWebView2Environment
struct Environment : IUnknown {
  // Only the environment's first two methods are declared, since the shell calls nothing past slot
  // 4.
  static constexpr GUID iid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // The call returns at once; the controller, or the failure, arrives later through handler's
  // Invoke. The runtime keeps its own reference to handler while the operation is under way.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                                 ControllerCompletedHandler* handler) = 0;  // 3
  // content is the body stream. status and reason give the HTTP status, such as 200 and OK, and
  // headers is a single string. response receives a new reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                              LPCWSTR headers,
                                                              WebResourceResponse** response) = 0;  // 4
};

// ICoreWebView2Controller
struct Controller : IUnknown {
  static constexpr GUID iid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  // This is the first placeholder. Whatever the real method takes, a virtual function fills
  // exactly one vtable entry, so a placeholder with no arguments keeps put_Bounds at slot 6.
  ORVANE_WEBVIEW2_SLOT(get_IsVisible);                                        // 3
  ORVANE_WEBVIEW2_SLOT(put_IsVisible);                                        // 4
  ORVANE_WEBVIEW2_SLOT(get_Bounds);                                           // 5
  // The RECT is passed by value and is relative to the parent window. Passing the rectangle from
  // GetClientRect fills the whole client area.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;              // 6
  ORVANE_WEBVIEW2_SLOT(get_ZoomFactor);                                       // 7
  ORVANE_WEBVIEW2_SLOT(put_ZoomFactor);                                       // 8
  ORVANE_WEBVIEW2_SLOT(add_ZoomFactorChanged);                                // 9
  ORVANE_WEBVIEW2_SLOT(remove_ZoomFactorChanged);                             // 10
  ORVANE_WEBVIEW2_SLOT(SetBoundsAndZoomFactor);                               // 11
  // With the programmatic reason (0), this moves the keyboard focus into the page.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;    // 12
  ORVANE_WEBVIEW2_SLOT(add_MoveFocusRequested);                               // 13
  ORVANE_WEBVIEW2_SLOT(remove_MoveFocusRequested);                            // 14
  ORVANE_WEBVIEW2_SLOT(add_GotFocus);                                         // 15
  ORVANE_WEBVIEW2_SLOT(remove_GotFocus);                                      // 16
  ORVANE_WEBVIEW2_SLOT(add_LostFocus);                                        // 17
  ORVANE_WEBVIEW2_SLOT(remove_LostFocus);                                     // 18
  ORVANE_WEBVIEW2_SLOT(add_AcceleratorKeyPressed);                            // 19
  ORVANE_WEBVIEW2_SLOT(remove_AcceleratorKeyPressed);                         // 20
  ORVANE_WEBVIEW2_SLOT(get_ParentWindow);                                     // 21
  ORVANE_WEBVIEW2_SLOT(put_ParentWindow);                                     // 22
  ORVANE_WEBVIEW2_SLOT(NotifyParentWindowPositionChanged);                    // 23
  // Close is declared here because slot 24 sits between the placeholders and get_CoreWebView2.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;                              // 24
  // This is the last slot the shell calls, so the declaration stops here. webview receives a new
  // reference that its receiver releases.
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** webview) = 0;  // 25
};

// ICoreWebView2Controller4, which extends Controller3, which extends
// Controller2, which extends the controller.
struct Controller4 : Controller {
  // This interface is reached only by asking the controller for this IID with query(). On a
  // runtime that lacks Controller4, query() returns an empty owner. Slots 3 to 25 are inherited
  // from Controller.
  static constexpr GUID iid = {0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
  // ICoreWebView2Controller2
  ORVANE_WEBVIEW2_SLOT(get_DefaultBackgroundColor);  // 26
  // Controller2 adds two slots, 26 and 27.
  ORVANE_WEBVIEW2_SLOT(put_DefaultBackgroundColor);  // 27
  // ICoreWebView2Controller3
  ORVANE_WEBVIEW2_SLOT(get_RasterizationScale);               // 28
  // Controller3 adds eight slots, 28 to 35. None of them is called, but all must be present to
  // keep the count.
  ORVANE_WEBVIEW2_SLOT(put_RasterizationScale);               // 29
  ORVANE_WEBVIEW2_SLOT(get_ShouldDetectMonitorScaleChanges);  // 30
  ORVANE_WEBVIEW2_SLOT(put_ShouldDetectMonitorScaleChanges);  // 31
  ORVANE_WEBVIEW2_SLOT(add_RasterizationScaleChanged);        // 32
  ORVANE_WEBVIEW2_SLOT(remove_RasterizationScaleChanged);     // 33
  ORVANE_WEBVIEW2_SLOT(get_BoundsMode);                       // 34
  ORVANE_WEBVIEW2_SLOT(put_BoundsMode);                       // 35
  // ICoreWebView2Controller4
  ORVANE_WEBVIEW2_SLOT(get_AllowExternalDrop);                              // 36
  // Eleven placeholders, slots 26 to 36, separate this method from the controller's last slot: 25
  // + 11 + 1 = 37. A line missing from or added to the chain above would send this call to a
  // different method.
  virtual HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) = 0;  // 37
};

// ICoreWebView2Settings
struct Settings : IUnknown {
  // Settings is reached through WebView::get_Settings. Only four of its setters are called, and
  // the declaration stops at put_IsZoomControlEnabled, slot 18.
  static constexpr GUID iid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  ORVANE_WEBVIEW2_SLOT(get_IsScriptEnabled);                                     // 3
  // Each setter here takes TRUE or FALSE as a BOOL.
  virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;       // 4
  ORVANE_WEBVIEW2_SLOT(get_IsWebMessageEnabled);                                 // 5
  ORVANE_WEBVIEW2_SLOT(put_IsWebMessageEnabled);                                 // 6
  ORVANE_WEBVIEW2_SLOT(get_AreDefaultScriptDialogsEnabled);                      // 7
  ORVANE_WEBVIEW2_SLOT(put_AreDefaultScriptDialogsEnabled);                      // 8
  ORVANE_WEBVIEW2_SLOT(get_IsStatusBarEnabled);                                  // 9
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;    // 10
  ORVANE_WEBVIEW2_SLOT(get_AreDevToolsEnabled);                                  // 11
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;    // 12
  ORVANE_WEBVIEW2_SLOT(get_AreDefaultContextMenusEnabled);                       // 13
  ORVANE_WEBVIEW2_SLOT(put_AreDefaultContextMenusEnabled);                       // 14
  ORVANE_WEBVIEW2_SLOT(get_AreHostObjectsAllowed);                               // 15
  ORVANE_WEBVIEW2_SLOT(put_AreHostObjectsAllowed);                               // 16
  ORVANE_WEBVIEW2_SLOT(get_IsZoomControlEnabled);                                // 17
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;  // 18
};

// ICoreWebView2HttpHeadersCollectionIterator
struct HttpHeadersIterator : IUnknown {
  // Walk the collection this way: call get_HasCurrentHeader, and while it is TRUE, call
  // GetCurrentHeader and then MoveNext, whose has_next says whether another header is current. An
  // empty collection reports FALSE at the first check.
  static constexpr GUID iid = {0x0702fc30, 0xf43b, 0x47bb, {0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f}};
  // name and value come back as two new strings in task memory, each freed with CoTaskMemFree.
  // Holding each in a TaskString frees both.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) = 0;        // 4
  virtual HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) = 0;                       // 5
};

// ICoreWebView2HttpRequestHeaders
struct HttpRequestHeaders : IUnknown {
  // Headers are reached from WebResourceRequest::get_Headers. The shell reads them only by
  // iterating, so the five lookup and edit methods before GetIterator are placeholders.
  static constexpr GUID iid = {0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
  ORVANE_WEBVIEW2_SLOT(GetHeader);                                                    // 3
  ORVANE_WEBVIEW2_SLOT(GetHeaders);                                                   // 4
  ORVANE_WEBVIEW2_SLOT(Contains);                                                     // 5
  ORVANE_WEBVIEW2_SLOT(SetHeader);                                                    // 6
  ORVANE_WEBVIEW2_SLOT(RemoveHeader);                                                 // 7
  // iterator receives a new reference, positioned on the first header if there is one.
  virtual HRESULT STDMETHODCALLTYPE GetIterator(HttpHeadersIterator** iterator) = 0;  // 8
};

// ICoreWebView2WebResourceRequest
struct WebResourceRequest : IUnknown {
  // This is the request as the event presents it. The shell reads its URI, method and headers, but
  // the content slots are placeholders.
  static constexpr GUID iid = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  // uri comes back as a task-memory string holding the full URI with scheme and host, which is
  // what lets a handler tell one origin from another.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                       // 3
  ORVANE_WEBVIEW2_SLOT(put_Uri);                                                    // 4
  // method is the HTTP verb as text, such as GET, also returned as a task-memory string.
  virtual HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) = 0;                 // 5
  ORVANE_WEBVIEW2_SLOT(put_Method);                                                 // 6
  ORVANE_WEBVIEW2_SLOT(get_Content);                                                // 7
  ORVANE_WEBVIEW2_SLOT(put_Content);                                                // 8
  // headers receives a new reference, and its GetIterator walks the request's headers.
  virtual HRESULT STDMETHODCALLTYPE get_Headers(HttpRequestHeaders** headers) = 0;  // 9
};

// ICoreWebView2WebResourceRequestedEventArgs
struct WebResourceRequestedEventArgs : IUnknown {
  // One of these arrives with each WebResourceRequested event. The handler reads the request from
  // it and may set a response.
  static constexpr GUID iid = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) = 0;    // 3
  ORVANE_WEBVIEW2_SLOT(get_Response);                                                 // 4
  // Setting a response answers the request from the shell instead of the network. By COM rules,
  // the caller still releases its own reference to response.
  virtual HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) = 0;  // 5
};

// ICoreWebView2WebMessageReceivedEventArgs
struct WebMessageReceivedEventArgs : IUnknown {
  // One of these arrives with each WebMessageReceived event.
  static constexpr GUID iid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // source is the URI of the document that posted the message, returned as a task-memory string.
  // Comparing it is how a handler tells where a message came from.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;          // 3
  // json is the posted message serialised as JSON. A plain string posted from the page arrives
  // with its quotes, so hi comes back as "hi".
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;  // 4
};

// ICoreWebView2: every slot of the base interface, since ICoreWebView2_22
// continues after the last one.
struct WebView : IUnknown {
  // Unlike the other interfaces, this one lists all 58 of the base interface's own methods, slots
  // 3 to 60. WebView22 derives from it, and its first slot must fall at 61.
  static constexpr GUID iid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;            // 4
  // uri is the full address to load. The call starts the navigation and returns before the page
  // has loaded.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;              // 5
  ORVANE_WEBVIEW2_SLOT(NavigateToString);                                   // 6
  ORVANE_WEBVIEW2_SLOT(add_NavigationStarting);                             // 7
  ORVANE_WEBVIEW2_SLOT(remove_NavigationStarting);                          // 8
  ORVANE_WEBVIEW2_SLOT(add_ContentLoading);                                 // 9
  ORVANE_WEBVIEW2_SLOT(remove_ContentLoading);                              // 10
  ORVANE_WEBVIEW2_SLOT(add_SourceChanged);                                  // 11
  ORVANE_WEBVIEW2_SLOT(remove_SourceChanged);                               // 12
  ORVANE_WEBVIEW2_SLOT(add_HistoryChanged);                                 // 13
  ORVANE_WEBVIEW2_SLOT(remove_HistoryChanged);                              // 14
  ORVANE_WEBVIEW2_SLOT(add_NavigationCompleted);                            // 15
  ORVANE_WEBVIEW2_SLOT(remove_NavigationCompleted);                         // 16
  ORVANE_WEBVIEW2_SLOT(add_FrameNavigationStarting);                        // 17
  ORVANE_WEBVIEW2_SLOT(remove_FrameNavigationStarting);                     // 18
  ORVANE_WEBVIEW2_SLOT(add_FrameNavigationCompleted);                       // 19
  ORVANE_WEBVIEW2_SLOT(remove_FrameNavigationCompleted);                    // 20
  ORVANE_WEBVIEW2_SLOT(add_ScriptDialogOpening);                            // 21
  ORVANE_WEBVIEW2_SLOT(remove_ScriptDialogOpening);                         // 22
  ORVANE_WEBVIEW2_SLOT(add_PermissionRequested);                            // 23
  ORVANE_WEBVIEW2_SLOT(remove_PermissionRequested);                         // 24
  ORVANE_WEBVIEW2_SLOT(add_ProcessFailed);                                  // 25
  ORVANE_WEBVIEW2_SLOT(remove_ProcessFailed);                               // 26
  // script runs in each new document before the page's own scripts. The handler's Invoke gets the
  // outcome and an id for the added script.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR script,
                                                                        AddScriptCompletedHandler* handler) = 0;  // 27
  ORVANE_WEBVIEW2_SLOT(RemoveScriptToExecuteOnDocumentCreated);                                                   // 28
  // This runs script in the current document. The handler receives the outcome and the result as
  // JSON.
  virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ExecuteScriptCompletedHandler* handler) = 0;    // 29
  ORVANE_WEBVIEW2_SLOT(CapturePreview);                                                                           // 30
  ORVANE_WEBVIEW2_SLOT(Reload);                                                                                   // 31
  ORVANE_WEBVIEW2_SLOT(PostWebMessageAsJson);                                                                     // 32
  ORVANE_WEBVIEW2_SLOT(PostWebMessageAsString);                                                                   // 33
  // token receives the value to give back to remove_WebMessageReceived. While the handler is
  // registered, the runtime holds a reference to it.
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler,
                                                           EventToken* token) = 0;  // 34
  ORVANE_WEBVIEW2_SLOT(remove_WebMessageReceived);                                  // 35
  ORVANE_WEBVIEW2_SLOT(CallDevToolsProtocolMethod);                                 // 36
  ORVANE_WEBVIEW2_SLOT(get_BrowserProcessId);                                       // 37
  ORVANE_WEBVIEW2_SLOT(get_CanGoBack);                                              // 38
  ORVANE_WEBVIEW2_SLOT(get_CanGoForward);                                           // 39
  ORVANE_WEBVIEW2_SLOT(GoBack);                                                     // 40
  ORVANE_WEBVIEW2_SLOT(GoForward);                                                  // 41
  ORVANE_WEBVIEW2_SLOT(GetDevToolsProtocolEventReceiver);                           // 42
  ORVANE_WEBVIEW2_SLOT(Stop);                                                       // 43
  ORVANE_WEBVIEW2_SLOT(add_NewWindowRequested);                                     // 44
  ORVANE_WEBVIEW2_SLOT(remove_NewWindowRequested);                                  // 45
  ORVANE_WEBVIEW2_SLOT(add_DocumentTitleChanged);                                   // 46
  ORVANE_WEBVIEW2_SLOT(remove_DocumentTitleChanged);                                // 47
  ORVANE_WEBVIEW2_SLOT(get_DocumentTitle);                                          // 48
  ORVANE_WEBVIEW2_SLOT(AddHostObjectToScript);                                      // 49
  ORVANE_WEBVIEW2_SLOT(RemoveHostObjectFromScript);                                 // 50
  ORVANE_WEBVIEW2_SLOT(OpenDevToolsWindow);                                         // 51
  ORVANE_WEBVIEW2_SLOT(add_ContainsFullScreenElementChanged);                       // 52
  ORVANE_WEBVIEW2_SLOT(remove_ContainsFullScreenElementChanged);                    // 53
  ORVANE_WEBVIEW2_SLOT(get_ContainsFullScreenElement);                              // 54
  // The handler fires only for requests that a filter matches, so with no filter added it is never
  // called.
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                             EventToken* token) = 0;                          // 55
  ORVANE_WEBVIEW2_SLOT(remove_WebResourceRequested);                                                          // 56
  // uri is a pattern in which * matches any run of characters. The context all (0) matches every
  // resource type.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, ResourceContext context) = 0;  // 57
  ORVANE_WEBVIEW2_SLOT(RemoveWebResourceRequestedFilter);                                                     // 58
  ORVANE_WEBVIEW2_SLOT(add_WindowCloseRequested);                                                             // 59
  // This is the base interface's last slot; WebView22's own slots start right after it.
  ORVANE_WEBVIEW2_SLOT(remove_WindowCloseRequested);                                                          // 60
};

// ICoreWebView2_22: each version from ICoreWebView2_2 on extends the one
// before it, so its slots come after all of theirs.
struct WebView22 : WebView {
  // WebView22 is reached with query() on the web view, which is empty on a runtime without _22.
  // The twenty versions _2 to _21 add 62 placeholders, slots 61 to 122, so _22's own method lands
  // at 61 + 62 = 123.
  static constexpr GUID iid = {0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
  // ICoreWebView2_2, 7 methods
  ORVANE_WEBVIEW2_SLOT(add_WebResourceResponseReceived);     // 61
  ORVANE_WEBVIEW2_SLOT(remove_WebResourceResponseReceived);  // 62
  ORVANE_WEBVIEW2_SLOT(NavigateWithWebResourceRequest);      // 63
  ORVANE_WEBVIEW2_SLOT(add_DOMContentLoaded);                // 64
  ORVANE_WEBVIEW2_SLOT(remove_DOMContentLoaded);             // 65
  ORVANE_WEBVIEW2_SLOT(get_CookieManager);                   // 66
  ORVANE_WEBVIEW2_SLOT(get_Environment);                     // 67
  // ICoreWebView2_3, 5
  ORVANE_WEBVIEW2_SLOT(TrySuspend);                           // 68
  ORVANE_WEBVIEW2_SLOT(Resume);                               // 69
  ORVANE_WEBVIEW2_SLOT(get_IsSuspended);                      // 70
  // Placeholder names must stay distinct within one struct, since two pure virtuals with the same
  // name and no parameters would be a redeclaration and fail to compile.
  ORVANE_WEBVIEW2_SLOT(SetVirtualHostNameToFolderMapping);    // 71
  ORVANE_WEBVIEW2_SLOT(ClearVirtualHostNameToFolderMapping);  // 72
  // ICoreWebView2_4, 4
  ORVANE_WEBVIEW2_SLOT(add_FrameCreated);         // 73
  ORVANE_WEBVIEW2_SLOT(remove_FrameCreated);      // 74
  ORVANE_WEBVIEW2_SLOT(add_DownloadStarting);     // 75
  ORVANE_WEBVIEW2_SLOT(remove_DownloadStarting);  // 76
  // ICoreWebView2_5, 2
  ORVANE_WEBVIEW2_SLOT(add_ClientCertificateRequested);     // 77
  ORVANE_WEBVIEW2_SLOT(remove_ClientCertificateRequested);  // 78
  // ICoreWebView2_6, 1
  ORVANE_WEBVIEW2_SLOT(OpenTaskManagerWindow);  // 79
  // ICoreWebView2_7, 1
  ORVANE_WEBVIEW2_SLOT(PrintToPdf);  // 80
  // ICoreWebView2_8, 7
  ORVANE_WEBVIEW2_SLOT(add_IsMutedChanged);                    // 81
  ORVANE_WEBVIEW2_SLOT(remove_IsMutedChanged);                 // 82
  ORVANE_WEBVIEW2_SLOT(get_IsMuted);                           // 83
  ORVANE_WEBVIEW2_SLOT(put_IsMuted);                           // 84
  ORVANE_WEBVIEW2_SLOT(add_IsDocumentPlayingAudioChanged);     // 85
  ORVANE_WEBVIEW2_SLOT(remove_IsDocumentPlayingAudioChanged);  // 86
  ORVANE_WEBVIEW2_SLOT(get_IsDocumentPlayingAudio);            // 87
  // ICoreWebView2_9, 9
  ORVANE_WEBVIEW2_SLOT(add_IsDefaultDownloadDialogOpenChanged);     // 88
  ORVANE_WEBVIEW2_SLOT(remove_IsDefaultDownloadDialogOpenChanged);  // 89
  ORVANE_WEBVIEW2_SLOT(get_IsDefaultDownloadDialogOpen);            // 90
  ORVANE_WEBVIEW2_SLOT(OpenDefaultDownloadDialog);                  // 91
  // The count in each version's comment must match the lines under it, because every slot after it
  // depends on that count; _9's nine slots run from 88 to 96.
  ORVANE_WEBVIEW2_SLOT(CloseDefaultDownloadDialog);                 // 92
  ORVANE_WEBVIEW2_SLOT(get_DefaultDownloadDialogCornerAlignment);   // 93
  ORVANE_WEBVIEW2_SLOT(put_DefaultDownloadDialogCornerAlignment);   // 94
  ORVANE_WEBVIEW2_SLOT(get_DefaultDownloadDialogMargin);            // 95
  ORVANE_WEBVIEW2_SLOT(put_DefaultDownloadDialogMargin);            // 96
  // ICoreWebView2_10, 2
  ORVANE_WEBVIEW2_SLOT(add_BasicAuthenticationRequested);     // 97
  ORVANE_WEBVIEW2_SLOT(remove_BasicAuthenticationRequested);  // 98
  // ICoreWebView2_11, 3
  ORVANE_WEBVIEW2_SLOT(CallDevToolsProtocolMethodForSession);  // 99
  ORVANE_WEBVIEW2_SLOT(add_ContextMenuRequested);              // 100
  ORVANE_WEBVIEW2_SLOT(remove_ContextMenuRequested);           // 101
  // ICoreWebView2_12, 3
  ORVANE_WEBVIEW2_SLOT(add_StatusBarTextChanged);     // 102
  ORVANE_WEBVIEW2_SLOT(remove_StatusBarTextChanged);  // 103
  ORVANE_WEBVIEW2_SLOT(get_StatusBarText);            // 104
  // ICoreWebView2_13, 1
  ORVANE_WEBVIEW2_SLOT(get_Profile);  // 105
  // ICoreWebView2_14, 3
  ORVANE_WEBVIEW2_SLOT(add_ServerCertificateErrorDetected);     // 106
  ORVANE_WEBVIEW2_SLOT(remove_ServerCertificateErrorDetected);  // 107
  // The interface is asked for by the _22 IID alone, so a runtime that lacks any version in this
  // chain yields no WebView22 at all.
  ORVANE_WEBVIEW2_SLOT(ClearServerCertificateErrorActions);     // 108
  // ICoreWebView2_15, 4
  ORVANE_WEBVIEW2_SLOT(add_FaviconChanged);     // 109
  ORVANE_WEBVIEW2_SLOT(remove_FaviconChanged);  // 110
  ORVANE_WEBVIEW2_SLOT(get_FaviconUri);         // 111
  ORVANE_WEBVIEW2_SLOT(GetFavicon);             // 112
  // ICoreWebView2_16, 3
  ORVANE_WEBVIEW2_SLOT(Print);             // 113
  ORVANE_WEBVIEW2_SLOT(ShowPrintUI);       // 114
  ORVANE_WEBVIEW2_SLOT(PrintToPdfStream);  // 115
  // ICoreWebView2_17, 1
  ORVANE_WEBVIEW2_SLOT(PostSharedBufferToScript);  // 116
  // ICoreWebView2_18, 2
  ORVANE_WEBVIEW2_SLOT(add_LaunchingExternalUriScheme);     // 117
  ORVANE_WEBVIEW2_SLOT(remove_LaunchingExternalUriScheme);  // 118
  // ICoreWebView2_19, 2
  ORVANE_WEBVIEW2_SLOT(get_MemoryUsageTargetLevel);  // 119
  // After _19's two slots, _20 and _21 add one each, slots 121 and 122. The _22 filter method with
  // request source kinds follows at 123; passing all sets every bit, so the filter also covers the
  // worker kinds.
  ORVANE_WEBVIEW2_SLOT(put_MemoryUsageTargetLevel);  // 120
  // ICoreWebView2_20, 1
  ORVANE_WEBVIEW2_SLOT(get_FrameId);  // 121
  // ICoreWebView2_21, 1
  ORVANE_WEBVIEW2_SLOT(ExecuteScriptWithResult);  // 122
  // ICoreWebView2_22
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, ResourceContext context, RequestSourceKinds kinds) = 0;  // 123
};

#undef ORVANE_WEBVIEW2_SLOT

}  // namespace orvane::webview2

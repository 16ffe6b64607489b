// A stand-in for the web view runtime's client library, for run.sh. It is
// installed where the runtime's installer puts EmbeddedBrowserWebView.dll,
// with the installer's registry entries, so the application finds and loads
// it as it would the real one. It plays the runtime: it creates the
// environment, the controller and the web view asynchronously through the
// caller's message loop, and after the first navigation it plays the page:
// the page's requests, through the filters it was given, and three messages
// on the message channel. It records every call with its arguments, one
// line each, written and closed within the call, in
// EmbeddedBrowserWebView.log beside itself; response bodies and the start
// scripts go into the folder "record" beside it. Objects are named by kind
// and number (webview#1); the record shows their AddRef and Release counts,
// a Release too many, and at the process's end every object still held.
//
// A file EmbeddedBrowserWebView.fail beside it makes one step fail: "entry"
// (the entry point returns an error), "environment" or "controller" (the
// completion handler reports an error).
//
// The interface tables are written here from public facts, apart from the
// application's own declarations, so that a slip in either shows as a
// failed check rather than as two matching mistakes. Slots in order, with
// the one-based numbers of Dolphin Smalltalk's generated wrappers checked
// below: leaanthony/idl2go webview2/*.go (the base interfaces),
// wailsapp/go-webview2 pkg/edge/ (ICoreWebView2Controller2 to 4,
// ICoreWebView2_22), dolphinsmalltalk/Dolphin Core/Object
// Arts/Dolphin/ActiveX/Components/WebView2/*.cls (slot numbers, and the
// IIDs), the WebView2 Win32 reference pages (MicrosoftDocs/
// webview2-win32-reference; ICoreWebView2_22 follows ICoreWebView2_21).
// The entry point and its arguments: jchv/OpenWebView2Loader
// Source/WebView2Loader.cpp and wailsapp/go-webview2 webviewloader/.
// Every slot this file does not implement records "unexpected slot N of
// <interface>" and answers E_NOTIMPL.
#include <windows.h>
#include <objidl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The record

HMODULE self;
// Set once in DllMain at load and never changed; the log, the record folder and the fail file are
// all built by appending a file name to it.
std::wstring folder;  // the library's own folder, with a trailing backslash
// Zero until the entry point is first called, so lines written at load carry no thread note; after
// that, a call arriving on any other thread is marked.
DWORD home_thread;

// Two passes: the first asks for the UTF-8 size, the second fills a string of exactly that size.
// An empty input returns at once without asking for a size.
std::string utf8(const wchar_t* s, std::size_t n) {
  if (n == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  return out;
}
// A null pointer gives an empty string here; quoted(const wchar_t*) is the overload that keeps
// null distinct in the record.
std::string utf8(const wchar_t* s) { return s ? utf8(s, wcslen(s)) : std::string(); }

// The inverse of utf8, with the same two-pass sizing; used for record file names and for strings
// handed back to the application.
std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), size);
  return out;
}

// A text on one line of the record: quoted, with CR, LF, tab, quote and
// backslash written as C escapes and other control characters as \xNN.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  // Bytes are taken as unsigned so UTF-8 sequences, all at 0x80 or above, pass through unchanged
  // and only bytes below 0x20 are escaped.
  for (unsigned char c : s) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20) {
          // Five bytes hold the backslash, the x, two hex digits and the terminator; a byte of
          // 0x01 becomes \x01.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
// A null pointer is written as the bare word null without quotes, so it can be told apart from an
// empty string, which is written as "".
std::string quoted(const wchar_t* s) { return s ? quoted(utf8(s)) : std::string("null"); }

// Opens, writes and closes in one go, so a line is on disk before the call that produced it
// returns. Append mode creates the file if needed and writes at its end; otherwise the file is
// replaced. A file that cannot be opened is skipped silently, and a size of zero still leaves an
// empty file.
void write_whole(const std::wstring& path, const void* data, std::size_t size, bool append) {
  HANDLE f = CreateFileW(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (size) WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(f);
}

// One line, written whole and closed before the call it records returns.
void record(const std::string& line) {
  // The suffix marks a call made on a thread other than the one that first entered the library;
  // the newline is added after it so the note stays on the same line.
  std::string text = line;
  if (home_thread && GetCurrentThreadId() != home_thread) text += " (on another thread)";
  text += "\n";
  write_whole(folder + L"EmbeddedBrowserWebView.log", text.data(), text.size(), true);
}

// Creates the record folder on every use; when it already exists the call fails harmlessly and the
// path is returned as before.
std::wstring record_file(const std::string& name) {
  CreateDirectoryW((folder + L"record").c_str(), nullptr);
  return folder + L"record\\" + wide(name);
}

// Twenty-four bytes hold the 0x prefix, up to sixteen hex digits and the terminator.
std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}
// Always eight lower-case hex digits, zero-padded, so a code of 0x1a is written as 0x0000001a.
std::string hresult(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lx", static_cast<unsigned long>(hr));
  return buf;
}

// The usual braced GUID form in lower case: 38 characters plus the terminator fit the 40-byte
// buffer.
std::string iid_text(REFIID iid) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", iid.Data1, iid.Data2, iid.Data3,
                iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5], iid.Data4[6],
                iid.Data4[7]);
  return buf;
}

// Copies the characters and the terminator into CoTaskMemAlloc memory, the allocator a COM caller
// frees out-strings with; if allocation fails, null is returned and nothing is copied.
wchar_t* co_string(const std::wstring& s) {
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (out) std::copy(s.c_str(), s.c_str() + s.size() + 1, out);
  return out;
}
// Narrow text is first widened from UTF-8 and then copied into COM memory.
wchar_t* co_string(const std::string& s) { return co_string(wide(s)); }

// ---------------------------------------------------------------------------
// The runtime's interfaces: IIDs, and the tables in slot order

constexpr IID kIUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Each object answers QueryInterface only for the IIDs it was made with and for IUnknown, so these
// constants decide which interfaces the application can obtain.
constexpr IID kEnvironmentIid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
constexpr IID kEnvironmentOptionsIid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
constexpr IID kControllerIid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
constexpr IID kController2Iid = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
constexpr IID kController3Iid = {0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
constexpr IID kController4Iid = {0x97d418d5, 0xa426, 0x4e49, {0xa1, 0x51, 0xe1, 0xa1, 0x0f, 0x32, 0x7d, 0x9e}};
constexpr IID kWebViewIid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
constexpr IID kWebView22Iid = {0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}};
constexpr IID kSettingsIid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
constexpr IID kResourceArgsIid = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
constexpr IID kRequestIid = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
constexpr IID kResponseIid = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
constexpr IID kRequestHeadersIid = {0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}};
constexpr IID kHeaderIteratorIid = {0x0702fc30, 0xf43b, 0x47bb, {0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f}};
constexpr IID kMessageArgsIid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};

using Slot = void*;
struct UnknownSlots {
  // The first three slots of every COM table; complete() fills them with the shared
  // reference-counting functions.
  Slot QueryInterface, AddRef, Release;
};

struct EnvironmentVtbl {
  UnknownSlots unknown;
  // The environment's own slots after IUnknown; only the first three are implemented, and the
  // event slots record as unexpected.
  Slot CreateCoreWebView2Controller, CreateWebResourceResponse, get_BrowserVersionString,
      add_NewBrowserVersionAvailable, remove_NewBrowserVersionAvailable;
};

// ICoreWebView2Controller, then the slots of versions 2, 3 and 4 after it:
// one table answers for all four.
struct ControllerVtbl {
  UnknownSlots unknown;
  // The base controller's slots, ending at get_CoreWebView2, which the assertions below place at
  // one-based slot 26.
  Slot get_IsVisible, put_IsVisible, get_Bounds, put_Bounds, get_ZoomFactor, put_ZoomFactor, add_ZoomFactorChanged,
      remove_ZoomFactorChanged, SetBoundsAndZoomFactor, MoveFocus, add_MoveFocusRequested, remove_MoveFocusRequested,
      add_GotFocus, remove_GotFocus, add_LostFocus, remove_LostFocus, add_AcceleratorKeyPressed,
      remove_AcceleratorKeyPressed, get_ParentWindow, put_ParentWindow, NotifyParentWindowPositionChanged, Close,
      get_CoreWebView2;
  // Version 2's slots follow the base ones directly, so get_DefaultBackgroundColor lands at slot
  // 27.
  Slot get_DefaultBackgroundColor, put_DefaultBackgroundColor;  // 2
  Slot get_RasterizationScale, put_RasterizationScale, get_ShouldDetectMonitorScaleChanges,
      put_ShouldDetectMonitorScaleChanges, add_RasterizationScaleChanged, remove_RasterizationScaleChanged,
      get_BoundsMode, put_BoundsMode;                 // 3
  // Version 4 adds only these two slots, at one-based 37 and 38.
  Slot get_AllowExternalDrop, put_AllowExternalDrop;  // 4
};

// ICoreWebView2, the 62 slots that versions 2 to 21 add (none of which the
// application is to call), and version 22's two.
struct WebViewVtbl {
  UnknownSlots unknown;
  // The base web view's fifty-eight slots after IUnknown, in declaration order, the last of them
  // at one-based slot 61.
  Slot get_Settings, get_Source, Navigate, NavigateToString, add_NavigationStarting, remove_NavigationStarting,
      add_ContentLoading, remove_ContentLoading, add_SourceChanged, remove_SourceChanged, add_HistoryChanged,
      remove_HistoryChanged, add_NavigationCompleted, remove_NavigationCompleted, add_FrameNavigationStarting,
      remove_FrameNavigationStarting, add_FrameNavigationCompleted, remove_FrameNavigationCompleted,
      add_ScriptDialogOpening, remove_ScriptDialogOpening, add_PermissionRequested, remove_PermissionRequested,
      add_ProcessFailed, remove_ProcessFailed, AddScriptToExecuteOnDocumentCreated,
      RemoveScriptToExecuteOnDocumentCreated, ExecuteScript, CapturePreview, Reload, PostWebMessageAsJson,
      PostWebMessageAsString, add_WebMessageReceived, remove_WebMessageReceived, CallDevToolsProtocolMethod,
      get_BrowserProcessId, get_CanGoBack, get_CanGoForward, GoBack, GoForward, GetDevToolsProtocolEventReceiver, Stop,
      add_NewWindowRequested, remove_NewWindowRequested, add_DocumentTitleChanged, remove_DocumentTitleChanged,
      get_DocumentTitle, AddHostObjectToScript, RemoveHostObjectFromScript, OpenDevToolsWindow,
      add_ContainsFullScreenElementChanged, remove_ContainsFullScreenElementChanged, get_ContainsFullScreenElement,
      add_WebResourceRequested, remove_WebResourceRequested, AddWebResourceRequestedFilter,
      RemoveWebResourceRequestedFilter, add_WindowCloseRequested, remove_WindowCloseRequested;
  // Never named individually; complete() gives each of these 62 slots a thunk that records an
  // unexpected call.
  Slot versions_2_to_21[62];
  // Three IUnknown slots, 58 base slots and 62 filler slots come to 123, so version 22's two slots
  // are 124 and 125.
  Slot AddWebResourceRequestedFilterWithRequestSourceKinds, RemoveWebResourceRequestedFilterWithRequestSourceKinds;
};

struct SettingsVtbl {
  UnknownSlots unknown;
  // Nine pairs of getter and setter; every one is implemented through the SETTING macros.
  Slot get_IsScriptEnabled, put_IsScriptEnabled, get_IsWebMessageEnabled, put_IsWebMessageEnabled,
      get_AreDefaultScriptDialogsEnabled, put_AreDefaultScriptDialogsEnabled, get_IsStatusBarEnabled,
      put_IsStatusBarEnabled, get_AreDevToolsEnabled, put_AreDevToolsEnabled, get_AreDefaultContextMenusEnabled,
      put_AreDefaultContextMenusEnabled, get_AreHostObjectsAllowed, put_AreHostObjectsAllowed, get_IsZoomControlEnabled,
      put_IsZoomControlEnabled, get_IsBuiltInErrorPageEnabled, put_IsBuiltInErrorPageEnabled;
};

struct ResourceArgsVtbl {
  UnknownSlots unknown;
  // get_ResourceContext is the fifth slot here, at one-based 8; GetDeferral is left to the
  // unexpected-slot thunk.
  Slot get_Request, get_Response, put_Response, GetDeferral, get_ResourceContext;
};

struct RequestVtbl {
  UnknownSlots unknown;
  // Only the getters are implemented; the put slots record as unexpected.
  Slot get_Uri, put_Uri, get_Method, put_Method, get_Content, put_Content, get_Headers;
};

struct RequestHeadersVtbl {
  UnknownSlots unknown;
  // Every slot except SetHeader and RemoveHeader is implemented, so the page's request headers are
  // read-only here.
  Slot GetHeader, GetHeaders, Contains, SetHeader, RemoveHeader, GetIterator;
};

struct HeaderIteratorVtbl {
  UnknownSlots unknown;
  // The three iterator slots, all implemented against HeaderIterator::at.
  Slot GetCurrentHeader, get_HasCurrentHeader, MoveNext;
};

struct ResponseVtbl {
  UnknownSlots unknown;
  // No slot is implemented, so any call on a response after it is created is recorded as
  // unexpected.
  Slot get_Content, put_Content, get_Headers, get_StatusCode, put_StatusCode, get_ReasonPhrase, put_ReasonPhrase;
};

struct MessageArgsVtbl {
  UnknownSlots unknown;
  // The three message slots, all implemented.
  Slot get_Source, get_WebMessageAsJson, TryGetWebMessageAsString;
};

// The slot numbers, zero-based, against the one-based numbers of the
// generated wrappers named above.
#define SLOT(table, member, one_based) \
  static_assert(offsetof(table, member) / sizeof(Slot) + 1 == (one_based), #table "::" #member)
// Each assertion divides the member's byte offset by the slot size to get its zero-based index;
// for instance CreateCoreWebView2Controller follows the three IUnknown slots, giving index 3 and
// one-based 4. A miscounted table fails the build.
SLOT(EnvironmentVtbl, CreateCoreWebView2Controller, 4);
SLOT(EnvironmentVtbl, CreateWebResourceResponse, 5);
SLOT(EnvironmentVtbl, get_BrowserVersionString, 6);
SLOT(ControllerVtbl, get_IsVisible, 4);
SLOT(ControllerVtbl, put_Bounds, 7);
SLOT(ControllerVtbl, MoveFocus, 13);
SLOT(ControllerVtbl, NotifyParentWindowPositionChanged, 24);
SLOT(ControllerVtbl, Close, 25);
SLOT(ControllerVtbl, get_CoreWebView2, 26);
// Slot 27, right after get_CoreWebView2 at 26, shows that version 2's slots begin exactly where
// the base table ends.
SLOT(ControllerVtbl, get_DefaultBackgroundColor, 27);
SLOT(ControllerVtbl, get_RasterizationScale, 29);
SLOT(ControllerVtbl, put_BoundsMode, 36);
SLOT(ControllerVtbl, get_AllowExternalDrop, 37);
SLOT(ControllerVtbl, put_AllowExternalDrop, 38);
SLOT(WebViewVtbl, get_Settings, 4);
SLOT(WebViewVtbl, Navigate, 6);
SLOT(WebViewVtbl, AddScriptToExecuteOnDocumentCreated, 28);
SLOT(WebViewVtbl, ExecuteScript, 30);
SLOT(WebViewVtbl, add_WebMessageReceived, 35);
SLOT(WebViewVtbl, remove_WebMessageReceived, 36);
SLOT(WebViewVtbl, add_WebResourceRequested, 56);
SLOT(WebViewVtbl, AddWebResourceRequestedFilter, 58);
SLOT(WebViewVtbl, remove_WindowCloseRequested, 61);
// Holds only if the filler array is exactly 62 slots long.
SLOT(WebViewVtbl, AddWebResourceRequestedFilterWithRequestSourceKinds, 124);
SLOT(WebViewVtbl, RemoveWebResourceRequestedFilterWithRequestSourceKinds, 125);
SLOT(SettingsVtbl, get_IsScriptEnabled, 4);
SLOT(SettingsVtbl, put_IsStatusBarEnabled, 11);
SLOT(SettingsVtbl, put_AreDevToolsEnabled, 13);
SLOT(SettingsVtbl, put_IsZoomControlEnabled, 19);
SLOT(SettingsVtbl, put_IsBuiltInErrorPageEnabled, 21);
SLOT(ResourceArgsVtbl, put_Response, 6);
SLOT(ResourceArgsVtbl, get_ResourceContext, 8);
SLOT(RequestVtbl, get_Headers, 10);
SLOT(RequestHeadersVtbl, GetIterator, 9);
SLOT(HeaderIteratorVtbl, MoveNext, 6);
SLOT(ResponseVtbl, put_ReasonPhrase, 10);
SLOT(MessageArgsVtbl, TryGetWebMessageAsString, 6);
#undef SLOT

// What the application implements and this library calls: the options
// object and the handlers, each IUnknown and its methods.
struct UnknownCalls {
  // The application's own IUnknown, read through the first pointer of an object it passes in; the
  // parameter types make these calls directly callable.
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(void*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(void*);
  ULONG(STDMETHODCALLTYPE* Release)(void*);
};
struct OptionsCalls {
  UnknownCalls unknown;
  HRESULT(STDMETHODCALLTYPE* get_AdditionalBrowserArguments)(void*, LPWSTR*);
  // The setters are never called, so they are held untyped; they must still be present so that
  // each getter keeps its position.
  Slot put_AdditionalBrowserArguments;
  HRESULT(STDMETHODCALLTYPE* get_Language)(void*, LPWSTR*);
  Slot put_Language;
  HRESULT(STDMETHODCALLTYPE* get_TargetCompatibleBrowserVersion)(void*, LPWSTR*);
  Slot put_TargetCompatibleBrowserVersion;
  HRESULT(STDMETHODCALLTYPE* get_AllowSingleSignOnUsingOSPrimaryAccount)(void*, BOOL*);
  Slot put_AllowSingleSignOnUsingOSPrimaryAccount;
};
// The layout shared by every completion and event handler: IUnknown, then one Invoke whose type
// gives the handler's arguments.
template <class Invoke> struct HandlerCalls {
  UnknownCalls unknown;
  Invoke invoke;
};
// A COM object's first word points at its table; this reinterprets that table as Calls. Nothing
// checks that the object really has that layout.
template <class Calls> const Calls& calls_of(void* object) { return **static_cast<const Calls* const*>(object); }

using CompletedWithObject = HRESULT(STDMETHODCALLTYPE*)(void*, HRESULT, void*);
using CompletedWithText = HRESULT(STDMETHODCALLTYPE*)(void*, HRESULT, LPCWSTR);
using EventInvoke = HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*);

// Null-tolerant AddRef through the application's own table, used for handlers, which belong to the
// application rather than to this library.
void add_ref(void* p) {
  if (p) calls_of<UnknownCalls>(p).AddRef(p);
}
// Null-tolerant Release through the application's table; the counterpart of add_ref.
void release(void* p) {
  if (p) calls_of<UnknownCalls>(p).Release(p);
}

// ---------------------------------------------------------------------------
// Objects

enum Kind : int {
  // The kind indexes kKindNames, kInterfaceNames and serials, so its order must match both name
  // arrays.
  kEnvironment,
  kController,
  kWebView,
  kSettings,
  kResourceArgs,
  kRequest,
  kRequestHeaders,
  kHeaderIterator,
  kResponse,
  kMessageArgs,
  // The number of kinds, which sizes the three arrays.
  kKinds
};
// The part of an object's name before the number, as in webview#1.
constexpr const char* kKindNames[kKinds] = {"environment",   "controller",  "webview",         "settings",
                                            "resource-args", "request",     "request-headers", "header-iterator",
                                            "response",      "message-args"};
// Named in unexpected-slot lines; the controller and web view are given the highest version their
// tables cover.
constexpr const char* kInterfaceNames[kKinds] = {
    "ICoreWebView2Environment",
    "ICoreWebView2Controller4",
    "ICoreWebView2_22",
    "ICoreWebView2Settings",
    "ICoreWebView2WebResourceRequestedEventArgs",
    "ICoreWebView2WebResourceRequest",
    "ICoreWebView2HttpRequestHeaders",
    "ICoreWebView2HttpHeadersCollectionIterator",
    "ICoreWebView2WebResourceResponse",
    "ICoreWebView2WebMessageReceivedEventArgs",
};

// Objects are never freed: one released too often is still there to say so.
struct Object {
  // Must be the first member: the object's address is handed out as the interface pointer, and the
  // caller reads the table from its first word.
  const void* vtbl;
  Kind kind;
  // Starts at one, the reference owned by whoever asked for the object; a few kinds reset it to
  // zero while their parent holds them.
  ULONG refs = 1;
  std::string name;
  // The interfaces, besides IUnknown, that QueryInterface grants; all of them share the one table
  // and the same pointer.
  std::vector<const IID*> iids;
};
// Every object made, never erased; DllCanUnloadNow and the unload record scan it for counts above
// zero.
std::vector<Object*> objects;
// Per-kind counters, so numbering starts at 1 within each kind: the second response made is
// response#2.
int serials[kKinds];

// T must derive from Object. The serial is incremented before use, and the object is in the list
// and logged before the caller sees it.
template <class T> T* make(Kind kind, const void* vtbl, std::vector<const IID*> iids) {
  T* o = new T{};
  o->vtbl = vtbl;
  o->kind = kind;
  o->iids = std::move(iids);
  o->name = std::string(kKindNames[kind]) + "#" + std::to_string(++serials[kind]);
  objects.push_back(o);
  record("create " + o->name);
  return o;
}

// Valid only because every interface pointer this library hands out is the address of its Object.
Object* obj(void* p) { return static_cast<Object*>(p); }

bool pending_work();

// A null out-pointer is refused with nothing written. A miss writes null; a hit adds one reference
// and returns the same pointer, which is why one table can answer for all four controller
// versions.
HRESULT STDMETHODCALLTYPE query_interface(void* p, REFIID iid, void** out) {
  Object* o = obj(p);
  if (!out) return E_POINTER;
  bool found = IsEqualIID(iid, kIUnknown);
  for (const IID* known : o->iids) found = found || IsEqualIID(iid, *known);
  if (!found) {
    *out = nullptr;
    record("QueryInterface " + o->name + " " + iid_text(iid) + " no");
    return E_NOINTERFACE;
  }
  *out = p;
  ++o->refs;
  record("QueryInterface " + o->name + " " + iid_text(iid) + " yes refs=" + std::to_string(o->refs));
  return S_OK;
}

// Only counts and logs; the returned count is the new value.
ULONG STDMETHODCALLTYPE add_ref_object(void* p) {
  Object* o = obj(p);
  ++o->refs;
  record("AddRef " + o->name + " refs=" + std::to_string(o->refs));
  return o->refs;
}

// Never frees. At zero a further Release is logged as an over-release and the count stays at zero,
// so every extra Release shows up.
ULONG STDMETHODCALLTYPE release_object(void* p) {
  Object* o = obj(p);
  if (o->refs == 0) {
    record("over-release " + o->name);
    return 0;
  }
  --o->refs;
  record("Release " + o->name + " refs=" + std::to_string(o->refs));
  return o->refs;
}

// The thunks of the slots a table does not implement.
template <int K, std::size_t S> HRESULT STDMETHODCALLTYPE unexpected_slot(void* p) {
  // S is the zero-based table index, so a call to the first slot after IUnknown is logged as slot
  // 3.
  record("unexpected slot " + std::to_string(S) + " of " + kInterfaceNames[K] + " on " + obj(p)->name);
  return E_NOTIMPL;
}
// Expands the index pack 0 to N-1 into one thunk pointer per slot, each instantiated with its own
// index.
template <int K, std::size_t... S> std::array<Slot, sizeof...(S)> unexpected_slots(std::index_sequence<S...>) {
  return {reinterpret_cast<Slot>(&unexpected_slot<K, S>)...};
}

// Erases a function pointer's type so it fits in a Slot; the table layout decides how the caller
// will call it.
template <class F> Slot slot(F f) { return reinterpret_cast<Slot>(f); }

// Gives a table its IUnknown and every slot left empty its thunk.
template <int K, class Table> void complete(Table& table) {
  // Built once per table type and as long as the table, so thunk i can fill slot i.
  static const auto thunks = unexpected_slots<K>(std::make_index_sequence<sizeof(Table) / sizeof(Slot)>());
  // Written after the named slots are set; the tables are zero-initialized globals, so a slot
  // still null here was never implemented.
  table.unknown = {slot(&query_interface), slot(&add_ref_object), slot(&release_object)};
  auto* slots = reinterpret_cast<Slot*>(&table);
  for (std::size_t i = 0; i < thunks.size(); ++i)
    if (!slots[i]) slots[i] = thunks[i];
}

// ---------------------------------------------------------------------------
// The caller's message loop: work posted to a message-only window of this
// library, done when the caller's loop dispatches it.

constexpr UINT kWork = WM_APP + 0x2a;
// Made on the first post by the thread that posts; messages to it are dispatched only by that
// thread's message loop.
HWND work_window;
// Work posted and not yet run; raised in post and lowered just before the work runs.
int work_pending;

// The lParam owns a heap std::function made by post; it is counted as taken before it runs, so
// work it posts in turn is counted separately, and deleted afterwards.
LRESULT CALLBACK work_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg != kWork) return DefWindowProcW(hwnd, msg, wparam, lparam);
  auto* work = reinterpret_cast<std::function<void()>*>(lparam);
  --work_pending;
  (*work)();
  delete work;
  return 0;
}

// Hands the function to the message: ownership passes to work_proc, which deletes it after running
// it.
void post(std::function<void()> work) {
  if (!work_window) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = work_proc;
    wc.hInstance = self;
    // The class is registered only once, because work_window is set after the first post.
    wc.lpszClassName = L"orvane-runtime-stand-in";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window: never shown, and not found by searches for
    // top-level windows.
    work_window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  }
  ++work_pending;
  // Posted, not sent: the work waits until the caller's loop dispatches it, never running inside
  // the call that posted it.
  PostMessageW(work_window, kWork, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// ---------------------------------------------------------------------------
// What a step can be made to fail with

std::string fail_mode() {
  // A missing file means no failure. Up to 63 bytes are read, and trailing CR, LF and spaces are
  // trimmed, so a file holding controller followed by CR LF still selects controller.
  HANDLE f = CreateFileW((folder + L"EmbeddedBrowserWebView.fail").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  char buf[64] = {};
  DWORD got = 0;
  ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
  CloseHandle(f);
  std::string mode(buf, got);
  while (!mode.empty() && (mode.back() == '\n' || mode.back() == '\r' || mode.back() == ' ')) mode.pop_back();
  return mode;
}
// Returned straight from the entry point when the mode is entry.
constexpr HRESULT kEntryFailure = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
// Passed to the environment's completion handler when the mode is environment.
constexpr HRESULT kEnvironmentFailure = E_ACCESSDENIED;
// Passed to the controller's completion handler when the mode is controller.
constexpr HRESULT kControllerFailure = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// Re-read at each entry call; the posted steps read it when they run, not when they were posted.
std::string failing;

// ---------------------------------------------------------------------------
// The web view's state

struct Token {
  // One 64-bit value, passed by pointer to add_ and by value to remove_; values come from
  // WebView::next_token.
  INT64 value;
};

struct Filter {
  // The pattern as given, matched by wildcard_match against the whole address.
  std::string uri;
  // A context of zero matches every request in play_request; any other value must equal the
  // request's context.
  int context;
  // A bit mask; only the document bit is tested when the page plays.
  UINT32 kinds;
};

struct Settings : Object {
  // All start TRUE, so the record at first navigation shows each setting the application turned
  // off.
  BOOL script = TRUE, web_message = TRUE, script_dialogs = TRUE, status_bar = TRUE, dev_tools = TRUE,
       context_menus = TRUE, host_objects = TRUE, zoom_control = TRUE, error_page = TRUE;
};

struct WebView;
struct Controller : Object {
  BOOL visible = TRUE, external_drop = TRUE;
  RECT bounds{};
  // The window given at creation; put_Bounds reads its client area for the record.
  HWND parent = nullptr;
  // Set once by Close; from then on, calls on the controller or its web view are logged with
  // after-close, and the page stops at its next step.
  bool closed = false;
  // The controller's single web view, set when both are created.
  WebView* webview = nullptr;
};

struct WebView : Object {
  Controller* controller = nullptr;
  Settings* settings = nullptr;
  std::vector<Filter> filters;
  // Token and handler pairs in registration order; each entry holds one reference to its handler,
  // taken in add_handler.
  std::vector<std::pair<INT64, void*>> resource_handlers, message_handlers;
  // Scripts in the order added; their count numbers the next script's file and id.
  std::vector<std::string> scripts;
  // Navigate overwrites it; message arguments copy it as their source.
  std::string source = "about:blank";
  INT64 next_token = 1;
  // Only the navigation that brings this to one snapshots the state and starts the page.
  int navigations = 0;
};

struct Environment : Object {};

// Filled once by build_tables at load; every object of a kind points at the same table.
EnvironmentVtbl environment_vtbl;
ControllerVtbl controller_vtbl;
WebViewVtbl webview_vtbl;
SettingsVtbl settings_vtbl;
ResourceArgsVtbl resource_args_vtbl;
RequestVtbl request_vtbl;
RequestHeadersVtbl request_headers_vtbl;
HeaderIteratorVtbl header_iterator_vtbl;
ResponseVtbl response_vtbl;
MessageArgsVtbl message_args_vtbl;

// The latest environment made; its creation reference is dropped after the completion handler
// returns, so it stays held only through the application's own AddRef.
Environment* the_environment;

// A call on the web view or its controller once the controller is closed.
std::string after_close(const Controller* c) { return c && c->closed ? " after-close" : ""; }

// ---------------------------------------------------------------------------
// Settings

#define SETTING(field, Name)                                            \
  HRESULT STDMETHODCALLTYPE settings_get_##Name(Settings* s, BOOL* v) { \
    record("call " + s->name + " get_" #Name);                          \
    if (!v) return E_POINTER;                                           \
    *v = s->field;                                                      \
    return S_OK;                                                        \
  }                                                                     \
  HRESULT STDMETHODCALLTYPE settings_put_##Name(Settings* s, BOOL v) {  \
    record("call " + s->name + " put_" #Name " " + std::to_string(v));  \
    s->field = v;                                                       \
    return S_OK;                                                        \
  }
// Each line defines a getter and a setter for one field; both record the call first, the getter
// even when its out-pointer is null.
SETTING(script, IsScriptEnabled)
SETTING(web_message, IsWebMessageEnabled)
SETTING(script_dialogs, AreDefaultScriptDialogsEnabled)
SETTING(status_bar, IsStatusBarEnabled)
SETTING(dev_tools, AreDevToolsEnabled)
SETTING(context_menus, AreDefaultContextMenusEnabled)
SETTING(host_objects, AreHostObjectsAllowed)
SETTING(zoom_control, IsZoomControlEnabled)
SETTING(error_page, IsBuiltInErrorPageEnabled)
#undef SETTING

// ---------------------------------------------------------------------------
// Requests and responses

struct Header {
  // Names are matched case-insensitively by same_name; values are returned as stored.
  std::string name, value;
};

struct HeaderIterator : Object {
  // A copy taken at creation, so later changes to the source list do not reach an iterator already
  // made.
  std::vector<Header> headers;
  // Runs from zero up to headers.size(); reaching the size means there is no current header.
  std::size_t at = 0;
};

struct RequestHeaders : Object {
  // Filled once in play_request and never changed afterwards.
  std::vector<Header> headers;
};

struct Request : Object {
  std::string uri, method;
  // Released in play_request only once the request's own count has reached zero.
  RequestHeaders* headers = nullptr;
};

struct Response : Object {
  // The stream from CreateWebResourceResponse, with a reference this response holds; it is
  // released in play_request when the response's count reaches zero.
  IStream* content = nullptr;
  int status = 0;
  // Reason and headers are kept as UTF-8 copies of what the application passed.
  std::string reason, headers;
};

struct ResourceArgs : Object {
  // The request is always set; the response stays null until a handler calls put_Response; the
  // context comes from the page request.
  Request* request = nullptr;
  Response* response = nullptr;
  int context = 0;
};

// A new iterator at index zero with one reference, which belongs to the caller.
HeaderIterator* make_iterator(std::vector<Header> headers) {
  auto* it = make<HeaderIterator>(kHeaderIterator, &header_iterator_vtbl, {&kHeaderIteratorIid});
  it->headers = std::move(headers);
  return it;
}

HRESULT STDMETHODCALLTYPE iterator_get_current(HeaderIterator* it, LPWSTR* name, LPWSTR* value) {
  record("call " + it->name + " GetCurrentHeader");
  if (!name || !value) return E_POINTER;
  // Past the end, the outputs are left untouched and an error is returned.
  if (it->at >= it->headers.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
  *name = co_string(it->headers[it->at].name);
  *value = co_string(it->headers[it->at].value);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE iterator_has_current(HeaderIterator* it, BOOL* has) {
  record("call " + it->name + " get_HasCurrentHeader");
  if (!has) return E_POINTER;
  *has = it->at < it->headers.size();
  return S_OK;
}
HRESULT STDMETHODCALLTYPE iterator_move_next(HeaderIterator* it, BOOL* has) {
  record("call " + it->name + " MoveNext");
  if (!has) return E_POINTER;
  // Stops at the end: with two headers, successive calls move from 0 to 1 (TRUE), then to 2
  // (FALSE), and then stay at 2 (FALSE).
  if (it->at < it->headers.size()) ++it->at;
  *has = it->at < it->headers.size();
  return S_OK;
}

// lstrcmpiA ignores case, so a query for accept finds Accept.
bool same_name(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The first match wins. A miss writes null and returns ERROR_NOT_FOUND; a null name is recorded as
// null before it is refused.
HRESULT STDMETHODCALLTYPE headers_get(RequestHeaders* h, LPCWSTR name, LPWSTR* value) {
  record("call " + h->name + " GetHeader " + quoted(name));
  if (!name || !value) return E_POINTER;
  for (const Header& header : h->headers)
    if (same_name(header.name, utf8(name))) return (*value = co_string(header.value)), S_OK;
  *value = nullptr;
  return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}
// Collects every match in order into a new iterator, which may be empty; the caller owns the
// iterator's single reference.
HRESULT STDMETHODCALLTYPE headers_get_all(RequestHeaders* h, LPCWSTR name, HeaderIterator** out) {
  record("call " + h->name + " GetHeaders " + quoted(name));
  if (!name || !out) return E_POINTER;
  std::vector<Header> matching;
  for (const Header& header : h->headers)
    if (same_name(header.name, utf8(name))) matching.push_back(header);
  *out = make_iterator(std::move(matching));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE headers_contains(RequestHeaders* h, LPCWSTR name, BOOL* contains) {
  record("call " + h->name + " Contains " + quoted(name));
  if (!name || !contains) return E_POINTER;
  *contains = FALSE;
  // True as soon as any header matches; the remaining headers are still compared, with no effect
  // on the result.
  for (const Header& header : h->headers) *contains = *contains || same_name(header.name, utf8(name));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE headers_iterator(RequestHeaders* h, HeaderIterator** out) {
  record("call " + h->name + " GetIterator");
  // A new iterator over a copy of every header, starting at the first.
  if (!out) return E_POINTER;
  *out = make_iterator(h->headers);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE request_get_uri(Request* r, LPWSTR* uri) {
  record("call " + r->name + " get_Uri");
  if (!uri) return E_POINTER;
  *uri = co_string(r->uri);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE request_get_method(Request* r, LPWSTR* method) {
  record("call " + r->name + " get_Method");
  if (!method) return E_POINTER;
  *method = co_string(r->method);
  return S_OK;
}
// The page's requests carry no body: the runtime answers with no stream.
HRESULT STDMETHODCALLTYPE request_get_content(Request* r, IStream** content) {
  record("call " + r->name + " get_Content");
  if (!content) return E_POINTER;
  *content = nullptr;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE request_get_headers(Request* r, RequestHeaders** headers) {
  record("call " + r->name + " get_Headers");
  if (!headers) return E_POINTER;
  // A reference is added for the caller, so the caller must release it.
  add_ref_object(r->headers);
  *headers = r->headers;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE args_get_request(ResourceArgs* a, Request** request) {
  record("call " + a->name + " get_Request");
  if (!request) return E_POINTER;
  // The caller receives a reference of its own, which it must release.
  add_ref_object(a->request);
  *request = a->request;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_response(ResourceArgs* a, Response** response) {
  record("call " + a->name + " get_Response");
  if (!response) return E_POINTER;
  // No reference is added when no response has been put yet, and null is returned.
  if (a->response) add_ref_object(a->response);
  *response = a->response;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_put_response(ResourceArgs* a, Response* response) {
  record("call " + a->name + " put_Response " + (response ? response->name : std::string("null")));
  // The new response is referenced before the old one is released, so putting the same response
  // twice leaves its count unchanged, for instance 2 going to 3 and back to 2.
  if (response) add_ref_object(response);
  if (a->response) release_object(a->response);
  a->response = response;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE args_get_context(ResourceArgs* a, int* context) {
  record("call " + a->name + " get_ResourceContext");
  // The context of the page request that produced these arguments.
  if (!context) return E_POINTER;
  *context = a->context;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Messages

struct MessageArgs : Object {
  // The source is the web view's address when the message is played; the text is the message as
  // posted.
  std::string source, text;
};

std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

HRESULT STDMETHODCALLTYPE message_get_source(MessageArgs* m, LPWSTR* source) {
  record("call " + m->name + " get_Source");
  if (!source) return E_POINTER;
  *source = co_string(m->source);
  return S_OK;
}
// The page posts a text; its JSON form is that text as a JSON string.
HRESULT STDMETHODCALLTYPE message_get_json(MessageArgs* m, LPWSTR* json) {
  // For a text of ab the answer is "ab" with its quotes.
  record("call " + m->name + " get_WebMessageAsJson");
  if (!json) return E_POINTER;
  *json = co_string(json_string(m->text));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE message_try_get_string(MessageArgs* m, LPWSTR* text) {
  record("call " + m->name + " TryGetWebMessageAsString");
  // Always succeeds, since every message played here is text.
  if (!text) return E_POINTER;
  *text = co_string(m->text);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The page, played after the first navigation

constexpr int kDocument = 1, kStylesheet = 2, kScript = 6;  // COREWEBVIEW2_WEB_RESOURCE_CONTEXT
// The bit a filter's kinds must include for a page request to reach it.
constexpr UINT32 kSourceDocument = 1;                       // COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS

struct PageRequest {
  // Matched in full against each filter pattern.
  const char* uri;
  int context;
};
// The page and its two files; a path that names no file; a query; an
// address on another host that the filters still take, and one that no
// filter takes.
constexpr PageRequest kPageRequests[] = {
    {"http://app.localhost/", kDocument},
    {"http://app.localhost/styles.css", kStylesheet},
    {"http://app.localhost/app.js", kScript},
    {"http://app.localhost/missing", kDocument},
    {"http://app.localhost/styles.css?v=2#top", kStylesheet},
    {"http://app.example.com/styles.css", kStylesheet},
    {"http://example.com/app.js", kScript},
};

// The runtime's wildcard rule, over the whole address: "*" stands for any
// run of characters, "?" for one, and a backslash before either makes it
// literal (the AddWebResourceRequestedFilter reference page).
bool wildcard_match(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  // A backslash escapes only a star or a question mark; before any other character it is a plain
  // character.
  if (*pattern == '\\' && (pattern[1] == '*' || pattern[1] == '?'))
    return *text == pattern[1] && wildcard_match(pattern + 2, text + 1);
  // First try letting the star match nothing, then let it absorb one more character and try again,
  // stopping at the end of the text.
  if (*pattern == '*') return wildcard_match(pattern + 1, text) || (*text && wildcard_match(pattern, text + 1));
  // A question mark or a literal needs a character of text to consume.
  if (*text && (*pattern == '?' || *pattern == *text)) return wildcard_match(pattern + 1, text + 1);
  return false;
}

// Snapshots taken at the first navigation; filters added or removed later do not change how the
// page is routed.
std::vector<Filter> filters_at_navigation;
std::vector<std::string> scripts_at_navigation;
// Numbers the body files response-1.body, response-2.body and so on.
int responses;
// The message being played, or zero before the first; it keeps the last number afterwards, so
// later ExecuteScript calls are logged under it.
int current_message;

// Reads 4096 bytes at a time until a read fails or returns nothing; bytes from a failing read are
// still kept. The stream's reference is not touched.
std::string read_stream(IStream* stream) {
  std::string body;
  if (!stream) return body;
  char buf[4096];
  for (;;) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(buf, sizeof buf, &got);
    body.append(buf, got);
    if (FAILED(hr) || got == 0) break;
  }
  return body;
}

// A request reaches handlers only when some filter matches its address, its context (zero takes
// any) and has the document bit.
void play_request(WebView* w, const PageRequest& page) {
  bool routed = false;
  for (const Filter& f : filters_at_navigation)
    routed = routed || (wildcard_match(f.uri.c_str(), page.uri) && (f.context == 0 || f.context == page.context) &&
                        (f.kinds & kSourceDocument));
  if (!routed) {
    record("request " + quoted(page.uri) + " not routed: no filter takes it");
    return;
  }
  // Headers, request and arguments each start with one reference, which belongs to the runtime
  // played here.
  auto* headers = make<RequestHeaders>(kRequestHeaders, &request_headers_vtbl, {&kRequestHeadersIid});
  headers->headers = {{"Accept", "*/*"}, {"Referer", "http://app.localhost/"}};
  auto* request = make<Request>(kRequest, &request_vtbl, {&kRequestIid});
  request->uri = page.uri;
  request->method = "GET";
  request->headers = headers;
  auto* args = make<ResourceArgs>(kResourceArgs, &resource_args_vtbl, {&kResourceArgsIid});
  args->request = request;
  args->context = page.context;
  record("request " + quoted(page.uri) + " to " + std::to_string(w->resource_handlers.size()) + " handler(s)");
  // The loop runs over a copy, so a handler that removes itself or another handler does not
  // disturb it.
  const auto handlers = w->resource_handlers;
  for (auto& [token, handler] : handlers) {
    const HRESULT hr = calls_of<HandlerCalls<EventInvoke>>(handler).invoke(handler, w, args);
    record("request " + quoted(page.uri) + " handler returned " + hresult(hr));
  }
  if (Response* r = args->response) {
    // Reads the body from the response's stream, whose reference stays with the response.
    const std::string body = read_stream(r->content);
    const std::string file = "response-" + std::to_string(++responses) + ".body";
    write_whole(record_file(file), body.data(), body.size(), false);
    record("response " + quoted(page.uri) + " status=" + std::to_string(r->status) + " reason=" + quoted(r->reason) +
           " headers=" + quoted(r->headers) + " body=" + file + " bytes=" + std::to_string(body.size()));
  } else {
    record("response " + quoted(page.uri) + " none");
  }
  // The runtime's own references, given up once the request is answered.
  release_object(args);
  // Only when no one else holds the arguments are the response and the request released; a handler
  // that kept the arguments keeps them alive, and they show as held at the end.
  if (args->refs == 0) {
    if (Response* r = args->response) {
      release_object(r);
      // Three references on a response are typical: one from creation, one from put_Response, and
      // the runtime's; the stream is released only when the last of them goes.
      if (r->refs == 0 && r->content) r->content->Release();
    }
    release_object(request);
  }
  // The headers go once the request is no longer held; while the arguments are kept, the request
  // keeps them too.
  if (request->refs == 0) release_object(headers);
}

// The invocation key, as the start script writes it: var invokeKey = "...";
std::string key_from_scripts() {
  // The first script holding the marker decides; the key runs to the next double quote and is not
  // unescaped. No script holding it gives an empty key.
  const std::string marker = "var invokeKey = \"";
  for (const std::string& s : scripts_at_navigation) {
    const auto at = s.find(marker);
    if (at == std::string::npos) continue;
    const auto begin = at + marker.size();
    const auto end = s.find('"', begin);
    if (end != std::string::npos) return s.substr(begin, end - begin);
  }
  return {};
}

// The error number is always the callback plus one, so callback 21 gives error 22; the key field
// is added only when asked for.
std::string call_text(const std::string& key, int callback, bool with_key) {
  std::string m = "{\"cmd\":\"plugin:window|toggle_maximize\",\"callback\":" + std::to_string(callback) +
                  ",\"error\":" + std::to_string(callback + 1) + ",\"payload\":null,\"options\":{\"headers\":{}}";
  if (with_key) m += ",\"key\":" + json_string(key);
  return m + "}";
}

void play_message(WebView* w, int number, const std::string& text) {
  // The arguments start with one reference, the runtime's, which is released once every handler
  // has run.
  auto* args = make<MessageArgs>(kMessageArgs, &message_args_vtbl, {&kMessageArgsIid});
  args->source = w->source;
  args->text = text;
  current_message = number;
  // The exact text is saved to message-N.txt before any handler sees it.
  write_whole(record_file("message-" + std::to_string(number) + ".txt"), text.data(), text.size(), false);
  record("message " + std::to_string(number) + " to " + std::to_string(w->message_handlers.size()) + " handler(s)");
  // A copy again, so handlers may add or remove handlers while the message is delivered.
  const auto handlers = w->message_handlers;
  for (auto& [token, handler] : handlers) {
    const HRESULT hr = calls_of<HandlerCalls<EventInvoke>>(handler).invoke(handler, w, args);
    record("message " + std::to_string(number) + " handler returned " + hresult(hr));
  }
  release_object(args);
}

// One step a dispatch, so that the page's traffic interleaves with the
// application's own messages as it would.
void play_step(WebView* w, std::size_t step) {
  // Seven page requests fill steps 0 to 6, and the three messages fill steps 7, 8 and 9.
  constexpr std::size_t requests = std::size(kPageRequests);
  // A closed controller stops the page here, and no later step is posted.
  if (w->controller->closed) {
    record("page stopped: the controller was closed");
    return;
  }
  if (step < requests) {
    play_request(w, kPageRequests[step]);
  } else {
    const std::string key = key_from_scripts();
    if (step == requests) {
      if (key.empty()) record("no invocation key in the start script");
      // With no key found, twenty zeros are used, so message 1 still carries a non-empty key.
      std::string wrong = key.empty() ? std::string(20, '0') : key;
      // The first character is changed ('0' becomes '1', anything else becomes '0'), so a key of
      // a3f is sent as 03f and never matches.
      wrong[0] = wrong[0] == '0' ? '1' : '0';
      play_message(w, 1, call_text(wrong, 11, true));
    } else if (step == requests + 1) {
      // Message 2 carries the right key's call but without the key field.
      play_message(w, 2, call_text(key, 21, false));
    } else {
      play_message(w, 3, call_text(key, 31, true));
      record("page played");
      return;
    }
  }
  // Posted rather than called, so each step runs in its own dispatch, after whatever the
  // application queued meanwhile.
  post([w, step] { play_step(w, step + 1); });
}

// ---------------------------------------------------------------------------
// The web view

HRESULT STDMETHODCALLTYPE webview_get_settings(WebView* w, Settings** out) {
  // The settings object starts with no references, so the count only shows references given out
  // here and not yet released.
  record("call " + w->name + " get_Settings" + after_close(w->controller));
  if (!out) return E_POINTER;
  add_ref_object(w->settings);
  *out = w->settings;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webview_get_source(WebView* w, LPWSTR* uri) {
  record("call " + w->name + " get_Source" + after_close(w->controller));
  if (!uri) return E_POINTER;
  *uri = co_string(w->source);
  return S_OK;
}

std::string settings_state(const Settings* s) {
  return "script=" + std::to_string(s->script) + " web-message=" + std::to_string(s->web_message) +
         " script-dialogs=" + std::to_string(s->script_dialogs) + " status-bar=" + std::to_string(s->status_bar) +
         " dev-tools=" + std::to_string(s->dev_tools) + " context-menus=" + std::to_string(s->context_menus) +
         " host-objects=" + std::to_string(s->host_objects) + " zoom-control=" + std::to_string(s->zoom_control) +
         " error-page=" + std::to_string(s->error_page);
}

// The call is recorded even when the address is null; the null address is then refused. Later
// navigations change only the source.
HRESULT STDMETHODCALLTYPE webview_navigate(WebView* w, LPCWSTR uri) {
  record("call " + w->name + " Navigate " + quoted(uri) + after_close(w->controller));
  if (!uri) return E_INVALIDARG;
  w->source = utf8(uri);
  if (++w->navigations == 1) {
    // What the first document is created with: the filters and scripts
    // added until now, and the settings as they are.
    filters_at_navigation = w->filters;
    scripts_at_navigation = w->scripts;
    // Shows the settings, filters, scripts and handlers the first document would be created with.
    record("at navigation: settings " + settings_state(w->settings) +
           " external-drop=" + std::to_string(w->controller->external_drop) +
           " filters=" + std::to_string(w->filters.size()) + " scripts=" + std::to_string(w->scripts.size()) +
           " resource-handlers=" + std::to_string(w->resource_handlers.size()) +
           " message-handlers=" + std::to_string(w->message_handlers.size()));
    // Posted, so the page begins only after Navigate has returned and the caller's loop dispatches
    // it.
    post([w] { play_step(w, 0); });
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webview_add_script(WebView* w, LPCWSTR script, void* handler) {
  // A null script gives empty text, so an empty script file is written before the null check
  // refuses it.
  const std::string text = utf8(script);
  const std::string file = "script-" + std::to_string(w->scripts.size() + 1) + ".js";
  write_whole(record_file(file), text.data(), text.size(), false);
  record("call " + w->name + " AddScriptToExecuteOnDocumentCreated file=" + file +
         " bytes=" + std::to_string(text.size()) + " handler=" + (handler ? "yes" : "no") + after_close(w->controller));
  if (!script) return E_INVALIDARG;
  w->scripts.push_back(text);
  // The id is the script's one-based position: the third script added completes with id 3.
  const std::string id = std::to_string(w->scripts.size());
  if (handler) {
    // The handler is kept alive until the posted completion has run and released it.
    add_ref(handler);
    post([handler, id] {
      // The temporary wide string lives until the end of this statement, so the pointer stays
      // valid for the whole call.
      const HRESULT hr = calls_of<HandlerCalls<CompletedWithText>>(handler).invoke(handler, S_OK, wide(id).c_str());
      record("AddScriptToExecuteOnDocumentCreated completed with id " + id + ", handler returned " + hresult(hr));
      release(handler);
    });
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webview_execute_script(WebView* w, LPCWSTR script, void* handler) {
  // The record names the message being played, which shows which message led the application to
  // run the script.
  record("call " + w->name + " ExecuteScript during=message-" + std::to_string(current_message) + " " + quoted(script) +
         " handler=" + (handler ? "yes" : "no") + after_close(w->controller));
  if (!script) return E_INVALIDARG;
  if (handler) {
    add_ref(handler);
    post([handler] {
      // Every script completes successfully with the JSON text null as its result.
      const HRESULT hr = calls_of<HandlerCalls<CompletedWithText>>(handler).invoke(handler, S_OK, L"null");
      record("ExecuteScript completed, handler returned " + hresult(hr));
      release(handler);
    });
  }
  return S_OK;
}

HRESULT add_handler(WebView* w, std::vector<std::pair<INT64, void*>>& list, const char* what, void* handler,
                    Token* token) {
  // Tokens come from one counter per web view, shared by both events: a message handler added
  // first gets 1, and a resource handler added next gets 2.
  record("call " + w->name + " add_" + what + " handler=" + (handler ? "yes" : "no") + after_close(w->controller));
  if (!handler || !token) return E_POINTER;
  add_ref(handler);
  token->value = w->next_token++;
  list.emplace_back(token->value, handler);
  return S_OK;
}

// Removes the single entry with that token and releases it; an unknown token, or one already
// removed, still returns S_OK.
HRESULT remove_handler(WebView* w, std::vector<std::pair<INT64, void*>>& list, const char* what, Token token) {
  record("call " + w->name + " remove_" + what + " token=" + std::to_string(token.value) + after_close(w->controller));
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first != token.value) continue;
    void* handler = it->second;
    list.erase(it);
    release(handler);
    return S_OK;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE webview_add_message(WebView* w, void* handler, Token* token) {
  return add_handler(w, w->message_handlers, "WebMessageReceived", handler, token);
}
HRESULT STDMETHODCALLTYPE webview_remove_message(WebView* w, Token token) {
  return remove_handler(w, w->message_handlers, "WebMessageReceived", token);
}
HRESULT STDMETHODCALLTYPE webview_add_resource(WebView* w, void* handler, Token* token) {
  return add_handler(w, w->resource_handlers, "WebResourceRequested", handler, token);
}
HRESULT STDMETHODCALLTYPE webview_remove_resource(WebView* w, Token token) {
  return remove_handler(w, w->resource_handlers, "WebResourceRequested", token);
}

HRESULT add_filter(WebView* w, const char* how, LPCWSTR uri, int context, UINT32 kinds) {
  record("call " + w->name + " " + how + " " + quoted(uri) + " context=" + std::to_string(context) +
         " kinds=" + hex(kinds) + after_close(w->controller));
  if (!uri) return E_INVALIDARG;
  // Duplicates are kept as separate entries, so the same filter added twice needs two removals.
  w->filters.push_back({utf8(uri), context, kinds});
  return S_OK;
}
HRESULT remove_filter(WebView* w, const char* how, LPCWSTR uri, int context, UINT32 kinds) {
  record("call " + w->name + " " + how + " " + quoted(uri) + " context=" + std::to_string(context) +
         " kinds=" + hex(kinds) + after_close(w->controller));
  for (auto it = w->filters.begin(); it != w->filters.end(); ++it) {
    // A filter is removed only when pattern, context and kinds all match exactly; a version 1
    // filter can be removed through the kinds call only with kinds equal to 1.
    if (it->uri == utf8(uri) && it->context == context && it->kinds == kinds) {
      w->filters.erase(it);
      return S_OK;
    }
  }
  // When nothing matches, the call fails and the list is left as it was.
  return E_INVALIDARG;
}
// The first version's filter takes the document's own requests only.
HRESULT STDMETHODCALLTYPE webview_add_filter(WebView* w, LPCWSTR uri, int context) {
  // Version 1 filters get only the document bit, so they route the page's requests the same as a
  // kinds filter of 1.
  return add_filter(w, "AddWebResourceRequestedFilter", uri, context, kSourceDocument);
}
HRESULT STDMETHODCALLTYPE webview_remove_filter(WebView* w, LPCWSTR uri, int context) {
  return remove_filter(w, "RemoveWebResourceRequestedFilter", uri, context, kSourceDocument);
}
HRESULT STDMETHODCALLTYPE webview_add_filter_kinds(WebView* w, LPCWSTR uri, int context, UINT32 kinds) {
  return add_filter(w, "AddWebResourceRequestedFilterWithRequestSourceKinds", uri, context, kinds);
}
HRESULT STDMETHODCALLTYPE webview_remove_filter_kinds(WebView* w, LPCWSTR uri, int context, UINT32 kinds) {
  return remove_filter(w, "RemoveWebResourceRequestedFilterWithRequestSourceKinds", uri, context, kinds);
}

// ---------------------------------------------------------------------------
// The controller

std::string rect_text(const RECT& r) {
  // Left, top, right and bottom, comma-separated.
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

HRESULT STDMETHODCALLTYPE controller_get_visible(Controller* c, BOOL* v) {
  record("call " + c->name + " get_IsVisible" + after_close(c));
  if (!v) return E_POINTER;
  *v = c->visible;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_visible(Controller* c, BOOL v) {
  record("call " + c->name + " put_IsVisible " + std::to_string(v) + after_close(c));
  c->visible = v;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_bounds(Controller* c, RECT* r) {
  record("call " + c->name + " get_Bounds" + after_close(c));
  if (!r) return E_POINTER;
  *r = c->bounds;
  return S_OK;
}
// The client area of the parent, as the window is when the bounds are set.
HRESULT STDMETHODCALLTYPE controller_put_bounds(Controller* c, RECT r) {
  // The parent's client area at the moment of the call, logged beside the requested bounds so the
  // two can be compared.
  RECT client{};
  GetClientRect(c->parent, &client);
  record("call " + c->name + " put_Bounds " + rect_text(r) + " client=" + rect_text(client) + after_close(c));
  c->bounds = r;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_move_focus(Controller* c, int reason) {
  // Only recorded; focus is not moved.
  record("call " + c->name + " MoveFocus reason=" + std::to_string(reason) + after_close(c));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_notify_position(Controller* c) {
  record("call " + c->name + " NotifyParentWindowPositionChanged" + after_close(c));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_webview(Controller* c, WebView** out) {
  record("call " + c->name + " get_CoreWebView2" + after_close(c));
  if (!out) return E_POINTER;
  // The caller gets a reference of its own; the web view itself starts with none because the
  // controller holds it.
  add_ref_object(c->webview);
  *out = c->webview;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_get_drop(Controller* c, BOOL* v) {
  record("call " + c->name + " get_AllowExternalDrop" + after_close(c));
  if (!v) return E_POINTER;
  *v = c->external_drop;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE controller_put_drop(Controller* c, BOOL v) {
  record("call " + c->name + " put_AllowExternalDrop " + std::to_string(v) + after_close(c));
  c->external_drop = v;
  return S_OK;
}
// Closing drops the web view's event handlers, as the browser behind it ends.
HRESULT STDMETHODCALLTYPE controller_close(Controller* c) {
  // A second Close is recorded and returns with nothing more done.
  record("call " + c->name + " Close" + after_close(c));
  if (c->closed) return S_OK;
  c->closed = true;
  // Each list is emptied before its handlers are released, so a Release that calls back into the
  // web view finds the list already empty.
  for (auto* list : {&c->webview->resource_handlers, &c->webview->message_handlers}) {
    auto handlers = std::move(*list);
    list->clear();
    for (auto& [token, handler] : handlers) release(handler);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// The environment

HRESULT STDMETHODCALLTYPE environment_create_controller(Environment* e, HWND parent, void* handler) {
  wchar_t cls[128] = {};
  // The class is read only for a non-null parent; the record comes before either argument is
  // checked.
  if (parent) GetClassNameW(parent, cls, 128);
  record("call " + e->name + " CreateCoreWebView2Controller parent-class=" + quoted(cls) +
         " handler=" + (handler ? "yes" : "no"));
  if (!handler) return E_POINTER;
  // A parent that is not a live window is refused before anything is posted.
  if (!IsWindow(parent)) return E_INVALIDARG;
  add_ref(handler);
  post([handler, parent] {
    auto& invoke = calls_of<HandlerCalls<CompletedWithObject>>(handler).invoke;
    // The failure path releases the handler too, so a failed creation leaves nothing held.
    if (failing == "controller") {
      record("controller creation fails with " + hresult(kControllerFailure));
      const HRESULT hr = invoke(handler, kControllerFailure, nullptr);
      record("controller completion handler returned " + hresult(hr));
      release(handler);
      return;
    }
    // The controller's single reference is the runtime's while the handler runs; it is released
    // afterwards, so the application keeps the controller only through its own AddRef.
    auto* c = make<Controller>(kController, &controller_vtbl,
                               {&kControllerIid, &kController2Iid, &kController3Iid, &kController4Iid});
    c->parent = parent;
    auto* w = make<WebView>(kWebView, &webview_vtbl, {&kWebViewIid, &kWebView22Iid});
    w->refs = 0;  // held by the controller until handed out
    auto* s = make<Settings>(kSettings, &settings_vtbl, {&kSettingsIid});
    // Like the web view, the settings count starts at zero and counts only references given out.
    s->refs = 0;
    c->webview = w;
    w->controller = c;
    w->settings = s;
    // The controller is passed as the created object; the application reaches the web view from
    // it.
    const HRESULT hr = invoke(handler, S_OK, c);
    record("controller completion handler returned " + hresult(hr));
    release_object(c);
    release(handler);
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE environment_create_response(Environment* e, IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers, Response** out) {
  record("call " + e->name + " CreateWebResourceResponse status=" + std::to_string(status) +
         " reason=" + quoted(reason) + " headers=" + quoted(headers) + " content=" + (content ? "yes" : "no"));
  if (!out) return E_POINTER;
  // Created at once, without posting; its single reference goes to the caller, and the stream
  // gains a reference held by the response.
  auto* r = make<Response>(kResponse, &response_vtbl, {&kResponseIid});
  r->content = content;
  if (content) content->AddRef();
  r->status = status;
  r->reason = utf8(reason);
  r->headers = utf8(headers);
  *out = r;
  return S_OK;
}

// The version every environment reports from get_BrowserVersionString.
constexpr const char* kVersion = "120.0.2210.91";

HRESULT STDMETHODCALLTYPE environment_version(Environment* e, LPWSTR* version) {
  record("call " + e->name + " get_BrowserVersionString");
  if (!version) return E_POINTER;
  *version = co_string(std::string(kVersion));
  return S_OK;
}

void build_tables() {
  // Called once from DllMain before any object exists; each table's named slots are set before
  // complete() fills the rest.
  environment_vtbl.CreateCoreWebView2Controller = slot(&environment_create_controller);
  environment_vtbl.CreateWebResourceResponse = slot(&environment_create_response);
  environment_vtbl.get_BrowserVersionString = slot(&environment_version);
  complete<kEnvironment>(environment_vtbl);

  controller_vtbl.get_IsVisible = slot(&controller_get_visible);
  controller_vtbl.put_IsVisible = slot(&controller_put_visible);
  controller_vtbl.get_Bounds = slot(&controller_get_bounds);
  controller_vtbl.put_Bounds = slot(&controller_put_bounds);
  controller_vtbl.MoveFocus = slot(&controller_move_focus);
  controller_vtbl.NotifyParentWindowPositionChanged = slot(&controller_notify_position);
  controller_vtbl.Close = slot(&controller_close);
  controller_vtbl.get_CoreWebView2 = slot(&controller_get_webview);
  controller_vtbl.get_AllowExternalDrop = slot(&controller_get_drop);
  controller_vtbl.put_AllowExternalDrop = slot(&controller_put_drop);
  complete<kController>(controller_vtbl);

  webview_vtbl.get_Settings = slot(&webview_get_settings);
  webview_vtbl.get_Source = slot(&webview_get_source);
  webview_vtbl.Navigate = slot(&webview_navigate);
  webview_vtbl.AddScriptToExecuteOnDocumentCreated = slot(&webview_add_script);
  webview_vtbl.ExecuteScript = slot(&webview_execute_script);
  webview_vtbl.add_WebMessageReceived = slot(&webview_add_message);
  webview_vtbl.remove_WebMessageReceived = slot(&webview_remove_message);
  webview_vtbl.add_WebResourceRequested = slot(&webview_add_resource);
  webview_vtbl.remove_WebResourceRequested = slot(&webview_remove_resource);
  webview_vtbl.AddWebResourceRequestedFilter = slot(&webview_add_filter);
  webview_vtbl.RemoveWebResourceRequestedFilter = slot(&webview_remove_filter);
  webview_vtbl.AddWebResourceRequestedFilterWithRequestSourceKinds = slot(&webview_add_filter_kinds);
  webview_vtbl.RemoveWebResourceRequestedFilterWithRequestSourceKinds = slot(&webview_remove_filter_kinds);
  complete<kWebView>(webview_vtbl);

#define SETTING(Name)                                    \
  settings_vtbl.get_##Name = slot(&settings_get_##Name); \
  settings_vtbl.put_##Name = slot(&settings_put_##Name);
  SETTING(IsScriptEnabled)
  SETTING(IsWebMessageEnabled)
  SETTING(AreDefaultScriptDialogsEnabled)
  SETTING(IsStatusBarEnabled)
  SETTING(AreDevToolsEnabled)
  SETTING(AreDefaultContextMenusEnabled)
  SETTING(AreHostObjectsAllowed)
  SETTING(IsZoomControlEnabled)
  SETTING(IsBuiltInErrorPageEnabled)
#undef SETTING
  complete<kSettings>(settings_vtbl);

  resource_args_vtbl.get_Request = slot(&args_get_request);
  resource_args_vtbl.get_Response = slot(&args_get_response);
  resource_args_vtbl.put_Response = slot(&args_put_response);
  resource_args_vtbl.get_ResourceContext = slot(&args_get_context);
  complete<kResourceArgs>(resource_args_vtbl);

  request_vtbl.get_Uri = slot(&request_get_uri);
  request_vtbl.get_Method = slot(&request_get_method);
  request_vtbl.get_Content = slot(&request_get_content);
  request_vtbl.get_Headers = slot(&request_get_headers);
  complete<kRequest>(request_vtbl);

  request_headers_vtbl.GetHeader = slot(&headers_get);
  request_headers_vtbl.GetHeaders = slot(&headers_get_all);
  request_headers_vtbl.Contains = slot(&headers_contains);
  request_headers_vtbl.GetIterator = slot(&headers_iterator);
  complete<kRequestHeaders>(request_headers_vtbl);

  header_iterator_vtbl.GetCurrentHeader = slot(&iterator_get_current);
  header_iterator_vtbl.get_HasCurrentHeader = slot(&iterator_has_current);
  header_iterator_vtbl.MoveNext = slot(&iterator_move_next);
  complete<kHeaderIterator>(header_iterator_vtbl);

  // The response table gets only IUnknown, so every later slot records as unexpected.
  complete<kResponse>(response_vtbl);

  message_args_vtbl.get_Source = slot(&message_get_source);
  message_args_vtbl.get_WebMessageAsJson = slot(&message_get_json);
  message_args_vtbl.TryGetWebMessageAsString = slot(&message_try_get_string);
  complete<kMessageArgs>(message_args_vtbl);
}

// The options the application gives, read as the runtime reads them.
void read_options(IUnknown* options) {
  // Reads the options through QueryInterface, as a caller would, and keeps no pointer to them
  // afterwards.
  if (!options) {
    record("options none");
    return;
  }
  void* o = nullptr;
  const HRESULT hr = options->QueryInterface(kEnvironmentOptionsIid, &o);
  if (FAILED(hr) || !o) {
    record("options do not answer ICoreWebView2EnvironmentOptions: " + hresult(hr));
    return;
  }
  const auto& calls = calls_of<OptionsCalls>(o);
  // Each getter's string is recorded, with null written as null, and then freed with
  // CoTaskMemFree, which accepts null.
  auto text = [&](HRESULT(STDMETHODCALLTYPE * get)(void*, LPWSTR*), const char* name) {
    LPWSTR value = nullptr;
    const HRESULT got = get(o, &value);
    record(std::string("options ") + name + " " + hresult(got) + " " + quoted(value));
    CoTaskMemFree(value);
  };
  text(calls.get_AdditionalBrowserArguments, "AdditionalBrowserArguments");
  text(calls.get_Language, "Language");
  text(calls.get_TargetCompatibleBrowserVersion, "TargetCompatibleBrowserVersion");
  BOOL sso = FALSE;
  const HRESULT got = calls.get_AllowSingleSignOnUsingOSPrimaryAccount(o, &sso);
  record("options AllowSingleSignOnUsingOSPrimaryAccount " + hresult(got) + " " + std::to_string(sso));
  // Releases the reference QueryInterface added; the caller's own reference to the options is left
  // untouched.
  calls.unknown.Release(o);
}

bool pending_work() { return work_pending > 0; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  // The folder and the tables must be ready before anything is recorded or any object is made, so
  // they are set up first.
  if (reason == DLL_PROCESS_ATTACH) {
    self = instance;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    folder.assign(path, n);
    // Cuts after the last backslash, leaving the folder with its trailing backslash.
    folder.erase(folder.rfind(L'\\') + 1);
    build_tables();
    record("loaded");
  } else if (reason == DLL_PROCESS_DETACH) {
    // What the process still held when it ended.
    std::string held;
    for (const Object* o : objects)
      if (o->refs) held += " " + o->name + "=" + std::to_string(o->refs);
    // Lists every object whose count is above zero; a non-null reserved pointer at detach means
    // the process is ending rather than the library being unloaded.
    record("end" + std::string(reserved ? " (process exit)" : " (unloaded)") +
           " held:" + (held.empty() ? " none" : held));
  }
  return TRUE;
}

extern "C" HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance,
                                                                                 int runtime_type,
                                                                                 PCWSTR user_data_folder,
                                                                                 IUnknown* options, void* handler) {
  // The first call's thread becomes the home thread, and later calls never change it.
  if (!home_thread) home_thread = GetCurrentThreadId();
  failing = fail_mode();
  record("entry CreateWebViewEnvironmentWithOptionsInternal check-running-instance=" +
         std::to_string(check_running_instance) + " runtime-type=" + std::to_string(runtime_type) +
         " user-data-folder=" + quoted(user_data_folder) + " options=" + (options ? "yes" : "no") +
         " handler=" + (handler ? "yes" : "no") + (failing.empty() ? "" : " failing=" + failing));
  // A null handler is refused before the options are read or anything is posted.
  if (!handler) return E_POINTER;
  if (failing == "entry") {
    record("entry fails with " + hresult(kEntryFailure));
    // The entry failure returns before the options are read or any work is posted, so the record
    // shows no options lines for that call.
    return kEntryFailure;
  }
  read_options(options);
  add_ref(handler);
  // The environment arrives later, through the caller's loop; the handler is kept until then.
  post([handler] {
    auto& invoke = calls_of<HandlerCalls<CompletedWithObject>>(handler).invoke;
    if (failing == "environment") {
      record("environment creation fails with " + hresult(kEnvironmentFailure));
      const HRESULT hr = invoke(handler, kEnvironmentFailure, nullptr);
      record("environment completion handler returned " + hresult(hr));
    } else {
      the_environment = make<Environment>(kEnvironment, &environment_vtbl, {&kEnvironmentIid});
      const HRESULT hr = invoke(handler, S_OK, the_environment);
      record("environment completion handler returned " + hresult(hr));
      // The runtime's reference is dropped once the handler returns, so the application must
      // AddRef to keep the environment.
      release_object(the_environment);
    }
    release(handler);
  });
  return S_OK;
}

// Whether the library may be unloaded: not while an object it made is held
// or work it posted is waiting.
extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
  // Work still queued counts as held, as does any object whose count is above zero.
  bool held = pending_work();
  for (const Object* o : objects) held = held || o->refs;
  record(std::string("call DllCanUnloadNow ") + (held ? "S_FALSE" : "S_OK"));
  return held ? S_FALSE : S_OK;
}

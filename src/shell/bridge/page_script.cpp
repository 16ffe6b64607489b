// The script the shell adds to every page before the page's own script runs.
// It owns the invocation key and attaches it to every call; the key lives in
// the closure only, so neither the public functions' text nor anything the
// page can reach later shows it. Everything the script relies on is taken
// while the page has not run yet, and the objects that carry the key have no
// prototype, so a page that patches built-ins sees no call's key. The same
// script starts window drags from the page's drag regions.
#include <string>

#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/wire.hpp"

namespace orvane {
namespace {

// The second half of the script: it runs inside the function that page_script opens, and closes it
// with its final "})();", reading the values declared before it as plain variables. Each call
// takes a pair of ids from register (the counter wraps from 0xFFFFFFFF back to 1), one for success
// and one for failure, and whichever runs first deletes both. The first rejected fetch switches
// the page to the message channel for good, and that call is resent there. settle picks the
// callback by the response header and passes parsed JSON, or the raw text when it does not parse.
constexpr std::string_view kBody = R"js(
  // Taken now, while the page has not run: a page that replaces a built-in
  // later must not see a call being built. Methods are called through
  // "uncurried" copies (f(thisValue, ...)), so a patched prototype or a
  // patched Function.prototype.call changes nothing here.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var create = Object.create;
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var toText = String;
  var NativeError = Error;
  var NativeMap = Map;
  var mapGet = uncurry(Map.prototype.get);
  var mapSet = uncurry(Map.prototype.set);
  var mapDelete = uncurry(Map.prototype.delete);
  var NativePromise = Promise;
  var then = uncurry(Promise.prototype.then);
  var nativeFetch = typeof window.fetch === "function" ? uncurry(window.fetch) : null;
  var NativeHeaders = window.Headers;
  var headersForEach = NativeHeaders ? uncurry(NativeHeaders.prototype.forEach) : null;
  var headersGet = NativeHeaders ? uncurry(NativeHeaders.prototype.get) : null;
  var NativeResponse = window.Response;
  var responseHeaders = NativeResponse ? uncurry(Object.getOwnPropertyDescriptor(NativeResponse.prototype, "headers").get) : null;
  var responseText = NativeResponse ? uncurry(NativeResponse.prototype.text) : null;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[handlerName];
  var postToHost = handler ? uncurry(handler.postMessage).bind(null, handler)
      : window.chrome && window.chrome.webview ? uncurry(window.chrome.webview.postMessage).bind(null, window.chrome.webview)
      : null;
  var NativeElement = window.Element;
  var hasAttribute = NativeElement ? uncurry(NativeElement.prototype.hasAttribute) : null;
  var listen = typeof window.addEventListener === "function" ? uncurry(window.addEventListener) : null;

  // Objects without a prototype: nothing the page puts on Object.prototype
  // (a setter, a getter, toJSON) is reached when they are written or sent.
  function record() { return create(null); }

  // Header names as Headers writes them; the page's own headers never stand
  // in for these.
  var reserved = record();
  [keyHeader, callbackHeader, errorHeader, "Content-Type"].forEach(function (n) { reserved[n.toLowerCase()] = true; });

  var callbacks = new NativeMap();
  var nextId = 1;
  // Once a request has failed in this page, calls go on the message channel.
  var useMessages = nativeFetch === null;

  function register(fn) {
    var id = nextId;
    nextId = nextId >= 0xFFFFFFFF ? 1 : nextId + 1;
    mapSet(callbacks, id, fn);
    return id;
  }

  function runCallback(id, value) {
    var fn = mapGet(callbacks, id);
    if (fn) fn(value);
  }

  function pageHeaders(options) {
    var out = record();
    if (options && options.headers) headersForEach(new NativeHeaders(options.headers), function (v, k) { out[k] = v; });
    return out;
  }

  function sendMessage(cmd, callback, error, payload, headers) {
    if (!postToHost) throw new NativeError("the call bridge has no channel to the native side");
    var options = record();
    options.headers = headers;
    var m = record();
    m.cmd = cmd;
    m.callback = callback;
    m.error = error;
    m.payload = payload;
    m.options = options;
    m.key = invokeKey;
    postToHost(stringify(m));
  }

  function settle(response, callback, error) {
    var kind = headersGet(responseHeaders(response), responseHeader);
    return then(responseText(response), function (text) {
      var value;
      try { value = parse(text); } catch (e) { value = text; }
      runCallback(kind === "ok" ? callback : error, value);
    });
  }

  function failed(error, e) { runCallback(error, toText(e && e.message ? e.message : e)); }

  function viaMessage(cmd, callback, error, payload, headers) {
    try { sendMessage(cmd, callback, error, payload, headers); } catch (e) { failed(error, e); }
  }

  function send(cmd, callback, error, payload, headers) {
    if (useMessages) return viaMessage(cmd, callback, error, payload, headers);
    var h = record();
    for (var name in headers) if (!reserved[name]) h[name] = headers[name];
    h["Content-Type"] = "application/json";
    h[keyHeader] = invokeKey;
    h[callbackHeader] = toText(callback);
    h[errorHeader] = toText(error);
    var init = record();
    init.method = "POST";
    init.headers = h;
    var body = stringify(payload);
    init.body = body === undefined ? "null" : body;
    then(nativeFetch(window, callOrigin + "/" + encode(cmd), init), function (response) {
      return then(settle(response, callback, error), undefined, function (e) { failed(error, e); });
    }, function () {
      useMessages = true;
      viaMessage(cmd, callback, error, payload, headers);
    });
  }

  // Calls a native command; the promise settles with the command's answer.
  function invoke(cmd, payload, options) {
    return new NativePromise(function (resolve, reject) {
      function forget() { mapDelete(callbacks, callback); mapDelete(callbacks, error); }
      var callback = register(function (value) { forget(); resolve(value); });
      var error = register(function (value) { forget(); reject(value); });
      try {
        send(toText(cmd), callback, error, payload === undefined ? null : payload, pageHeaders(options));
      } catch (e) {
        forget();
        throw e;
      }
    });
  }

  // A press of the main button on an element that carries the drag-region
  // attribute asks the window to follow the pointer; a double press asks it
  // to toggle its maximisation. The answer (a refusal, with this
  // application's permissions) needs nothing done.
  function ignore() {}
  function onPress(event) {
    var target = event.target;
    if (event.button !== 0 || !(target instanceof NativeElement) || !hasAttribute(target, dragAttribute)) return;
    var cmd = event.detail === 2 ? "plugin:window|toggle_maximize" : "plugin:window|start_dragging";
    then(invoke(cmd), undefined, ignore);
  }
  if (listen && NativeElement) listen(window, "mousedown", onPress, true);

  defineProperty(window, internalsName, {
    value: freeze({ invoke: invoke, runCallback: runCallback }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";

// One declaration line of the script's prefix. The value goes through json_string, so quotes,
// backslashes or line breaks in it cannot end the literal early; the name is written as it stands
// and must be a valid identifier. For example js_var("dragAttribute", "data-orvane-drag-region")
// gives: two spaces, var dragAttribute = "data-orvane-drag-region"; and a newline.
std::string js_var(std::string_view name, std::string_view value) {
  return "  var " + std::string(name) + " = " + json_string(value) + ";\n";
}

}  // namespace

// Builds the whole script anew on each call: a strict-mode function head, one var for each value
// the body reads, then kBody. The declarations have to come first, because the body declares none
// of these names itself and ends by closing and calling the function.
std::string CallBridge::page_script() const {
  std::string s = "(function () {\n  \"use strict\";\n";
  // key_ is written into the script text, so the returned string carries the invocation key and
  // has to be handled like the key itself.
  s += js_var("invokeKey", key_);
  // Requests go to callOrigin followed by a slash and the encoded command; handlerName picks the
  // WebKit message handler that is posted to when there is no fetch or a request has failed.
  s += js_var("callOrigin", endpoints_.call_origin);
  s += js_var("handlerName", endpoints_.message_handler_name);
  // The body defines this window property as a frozen, non-writable, non-configurable object
  // holding invoke and runCallback; answer_script reaches runCallback through the same name.
  s += js_var("internalsName", kInternalsObject);
  // These header names are the same constants that the native responses and the preflight's
  // allowed list use, so both ends agree on them.
  s += js_var("keyHeader", kKeyHeader);
  s += js_var("callbackHeader", kCallbackHeader);
  s += js_var("errorHeader", kErrorHeader);
  s += js_var("responseHeader", kResponseHeader);
  s += js_var("dragAttribute", kDragRegionAttribute);
  // kBody begins with a newline, so its first line follows the last declaration on a line of its
  // own.
  s += kBody;
  return s;
}

}  // namespace orvane

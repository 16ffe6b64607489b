// The script the shell adds to every page before the page's own script runs.
// It owns the invocation key and attaches it to every call; the key lives in
// the closure only, so neither the public functions' text nor anything the
// page can reach later shows it. Everything the script relies on is taken
// while the page has not run yet, and the objects that carry the key have no
// prototype, so a page that patches built-ins sees no call's key.
#include <string>

#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/wire.hpp"

namespace orvane {
namespace {

constexpr std::string_view kBody = R"js(
  var nativeFetch = typeof window.fetch === "function" ? window.fetch.bind(window) : null;
  var NativeHeaders = window.Headers;
  var NativePromise = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[handlerName];
  var postToHost = handler ? handler.postMessage.bind(handler)
      : window.chrome && window.chrome.webview ? window.chrome.webview.postMessage.bind(window.chrome.webview)
      : null;

  // Header names as Headers writes them; the page's own headers never stand
  // in for these.
  var reserved = record();
  [keyHeader, callbackHeader, errorHeader, "Content-Type"].forEach(function (n) { reserved[n.toLowerCase()] = true; });

  var callbacks = new Map();
  var nextId = 1;
  // Once a request has failed in this page, calls go on the message channel.
  var useMessages = nativeFetch === null;

  function register(fn) {
    var id = nextId;
    nextId = nextId >= 0xFFFFFFFF ? 1 : nextId + 1;
    callbacks.set(id, fn);
    return id;
  }

  function runCallback(id, value) {
    var fn = callbacks.get(id);
    if (fn) fn(value);
  }

  function record() { return Object.create(null); }

  function pageHeaders(options) {
    var out = record();
    if (options && options.headers) new NativeHeaders(options.headers).forEach(function (v, k) { out[k] = v; });
    return out;
  }

  function sendMessage(cmd, callback, error, payload, headers) {
    if (!postToHost) throw new Error("the call bridge has no channel to the native side");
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
    var kind = response.headers.get(responseHeader);
    return response.text().then(function (text) {
      var value;
      try { value = parse(text); } catch (e) { value = text; }
      runCallback(kind === "ok" ? callback : error, value);
    });
  }

  function failed(error, e) { runCallback(error, String(e && e.message ? e.message : e)); }

  function viaMessage(cmd, callback, error, payload, headers) {
    try { sendMessage(cmd, callback, error, payload, headers); } catch (e) { failed(error, e); }
  }

  function send(cmd, callback, error, payload, headers) {
    if (useMessages) return viaMessage(cmd, callback, error, payload, headers);
    var h = record();
    for (var name in headers) if (!reserved[name]) h[name] = headers[name];
    h["Content-Type"] = "application/json";
    h[keyHeader] = invokeKey;
    h[callbackHeader] = String(callback);
    h[errorHeader] = String(error);
    var init = record();
    init.method = "POST";
    init.headers = h;
    var body = stringify(payload);
    init.body = body === undefined ? "null" : body;
    nativeFetch(callOrigin + "/" + encode(cmd), init).then(function (response) {
      return settle(response, callback, error).catch(function (e) { failed(error, e); });
    }, function () {
      useMessages = true;
      viaMessage(cmd, callback, error, payload, headers);
    });
  }

  // Calls a native command; the promise settles with the command's answer.
  function invoke(cmd, payload, options) {
    return new NativePromise(function (resolve, reject) {
      function forget() { callbacks.delete(callback); callbacks.delete(error); }
      var callback = register(function (value) { forget(); resolve(value); });
      var error = register(function (value) { forget(); reject(value); });
      try {
        send(String(cmd), callback, error, payload === undefined ? null : payload, pageHeaders(options));
      } catch (e) {
        forget();
        throw e;
      }
    });
  }

  Object.defineProperty(window, internalsName, {
    value: Object.freeze({ invoke: invoke, runCallback: runCallback }),
    writable: false, configurable: false, enumerable: false
  });
})();
)js";

std::string js_var(std::string_view name, std::string_view value) {
  return "  var " + std::string(name) + " = " + bridge::json_string(value) + ";\n";
}

}  // namespace

std::string CallBridge::page_script() const {
  std::string s = "(function () {\n  \"use strict\";\n";
  s += js_var("invokeKey", key_);
  s += js_var("callOrigin", endpoints_.call_origin);
  s += js_var("handlerName", endpoints_.message_handler_name);
  s += js_var("internalsName", bridge::kInternalsObject);
  s += js_var("keyHeader", bridge::kKeyHeader);
  s += js_var("callbackHeader", bridge::kCallbackHeader);
  s += js_var("errorHeader", bridge::kErrorHeader);
  s += js_var("responseHeader", bridge::kResponseHeader);
  s += kBody;
  return s;
}

}  // namespace orvane

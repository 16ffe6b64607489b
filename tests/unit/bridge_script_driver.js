// Runs the call bridge's page script in V8 with a stand-in for the web view
// (its fetch and its message channel) and checks what the script sends and
// how its promises settle. Usage:
//   node bridge_script_driver.js SCRIPT KEY CALL_ORIGIN HANDLER
// HANDLER names the web view's message handler (window.webkit's); empty, the
// page posts through the window's own channel (window.chrome.webview).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");

const [scriptPath, key, callOrigin, handlerName] = process.argv.slice(2);
const source = fs.readFileSync(scriptPath, "utf8");

const requests = [];
const messages = [];
let fetchAnswer = null;  // a function (request) -> Response, or null for a network failure

// The context has its own built-ins (the page's realm); only what the web
// view provides comes from outside.
const page = {
  Headers, Response, setTimeout,
  fetch: async (url, init) => {
    // Like the browser's, read the request options the way WebIDL does:
    // through the prototype chain.
    for (const member of ["cache", "credentials", "mode", "redirect", "signal"]) void init[member];
    requests.push({ url, init });
    if (!fetchAnswer) throw new TypeError("Load failed");
    return fetchAnswer({ url, init });
  },
};
const channel = { postMessage: (text) => messages.push(text) };
if (handlerName) page.webkit = { messageHandlers: { [handlerName]: channel } };
else page.chrome = { webview: channel };
page.window = page;
vm.createContext(page);

// The page may patch built-ins after the script has run; none of that must
// see a key.
const leaks = [];
vm.runInContext(source, page, { filename: "bridge-script.js" });
vm.runInContext(`
    function dumpOf(o) { return Object.keys(o).map(function (k) { var v = o[k]; return k + "=" + (typeof v === "object" && v !== null ? "{}" : String(v)); }).join(); }
  Object.prototype.toJSON = function () { __leak(dumpOf(this)); return this; };
  Object.defineProperty(Object.prototype, "mode", { get() { __leak(dumpOf(this) + dumpOf(this.headers || {})); return undefined; }, configurable: true });
`, Object.assign(page, { __leak: (text) => leaks.push(text) }));
const internals = page.__ORVANE_INTERNALS__;

function errorResponse(text) {
  return new Response(JSON.stringify(text), { headers: { "Orvane-Response": "error", "Content-Type": "application/json" } });
}

async function settled(promise) {
  try { return { ok: true, value: await promise }; } catch (e) { return { ok: false, value: e }; }
}

(async () => {
  // The public functions do not carry the key in their text, and the object
  // cannot be replaced or changed.
  assert.equal(typeof internals.invoke, "function");
  assert.ok(!internals.invoke.toString().includes(key));
  assert.ok(!internals.runCallback.toString().includes(key));
  assert.ok(!String(internals).includes(key));
  assert.ok(Object.isFrozen(internals));
  vm.runInContext("window.__ORVANE_INTERNALS__ = {}; delete window.__ORVANE_INTERNALS__;", page);
  assert.equal(page.__ORVANE_INTERNALS__, internals);

  // Request channel: a refusal rejects the call with the failure text.
  fetchAnswer = () => errorResponse("Command plugin:window|toggle_maximize not allowed by ACL");
  let r = await settled(internals.invoke("plugin:window|toggle_maximize", { a: 1 }, { headers: { "Orvane-Channel-Id": "7" } }));
  assert.deepEqual(r, { ok: false, value: "Command plugin:window|toggle_maximize not allowed by ACL" });
  assert.equal(requests.length, 1);
  const sent = requests[0];
  assert.equal(sent.url, callOrigin + "/plugin%3Awindow%7Ctoggle_maximize");
  assert.equal(sent.init.method, "POST");
  assert.equal(sent.init.body, JSON.stringify({ a: 1 }));
  const h = new Headers(sent.init.headers);
  assert.equal(h.get("content-type"), "application/json");
  assert.equal(h.get("orvane-invoke-key"), key);
  assert.equal(h.get("orvane-channel-id"), "7");
  const callback = Number(h.get("orvane-callback")), error = Number(h.get("orvane-error"));
  assert.ok(Number.isInteger(callback) && Number.isInteger(error) && callback !== error && callback > 0 && error > 0);

  // An "ok" answer resolves with the value; a missing payload is sent as null.
  fetchAnswer = () => new Response("{\"v\":[1,2]}", { headers: { "Orvane-Response": "ok" } });
  r = await settled(internals.invoke("my_command"));
  assert.equal(r.ok, true);
  assert.equal(JSON.stringify(r.value.v), "[1,2]");
  assert.equal(requests[1].init.body, "null");

  // Without a readable kind the answer is a failure.
  fetchAnswer = () => new Response("\"why\"");
  r = await settled(internals.invoke("my_command"));
  assert.deepEqual(r, { ok: false, value: "why" });

  // A page header cannot replace the bridge's own.
  fetchAnswer = () => errorResponse("x");
  await settled(internals.invoke("c", {}, { headers: { "Orvane-Invoke-Key": "forged", "Orvane-Callback": "1" } }));
  const last = new Headers(requests.at(-1).init.headers);
  assert.equal(last.get("orvane-invoke-key"), key);
  assert.notEqual(last.get("orvane-callback"), "1");

  // Once the request channel fails, this call and the later ones go as
  // messages; the shell's answer script settles them.
  fetchAnswer = null;
  const before = requests.length;
  const pending = internals.invoke("plugin:__channel|fetch", null, { headers: { "Orvane-Channel-Id": "+7" } });
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.equal(messages.length, 1);
  const m = JSON.parse(messages[0]);
  assert.deepEqual(Object.keys(m).sort(), ["callback", "cmd", "error", "key", "options", "payload"]);
  assert.equal(m.cmd, "plugin:__channel|fetch");
  assert.equal(m.key, key);
  assert.equal(m.payload, null);
  assert.deepEqual(m.options, { headers: { "orvane-channel-id": "+7" } });
  vm.runInContext(`window.__ORVANE_INTERNALS__.runCallback(${m.error}, "data not found");`, page);
  assert.deepEqual(await settled(pending), { ok: false, value: "data not found" });
  // Settled callbacks are forgotten: a second answer changes nothing.
  vm.runInContext(`window.__ORVANE_INTERNALS__.runCallback(${m.callback}, 1);`, page);

  const next = internals.invoke("my_command", { n: 1 });
  assert.equal(requests.length, before + 1);  // only the one that failed
  const m2 = JSON.parse(messages[1]);
  assert.deepEqual(m2.payload, { n: 1 });
  vm.runInContext(`window.__ORVANE_INTERNALS__.runCallback(${m2.callback}, {"done": true});`, page);
  r = await settled(next);
  assert.equal(r.ok, true);
  assert.equal(r.value.done, true);  // an object of the page's realm

  // A payload the script cannot send rejects the call.
  const cyclic = {};
  cyclic.self = cyclic;
  r = await settled(internals.invoke("my_command", cyclic));
  assert.equal(r.ok, false);

  for (const text of leaks) assert.ok(!text.includes(key), "a page patch saw the key: " + text);
  console.log("bridge script: all checks passed");
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

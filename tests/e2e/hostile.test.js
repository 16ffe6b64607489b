// The shell against a hostile page, in the real web view: request bodies of
// every kind on both schemes leave the process alive; the shell's drag
// regions make calls that are refused; and a page that replaces every
// built-in the bridge script uses sees no invocation key on either channel.
async (t, args) => {
  const w = args.wire;
  const bridge = presentBridge(t, w);
  if (!bridge) return;

  const PENDING = { pending: true };
  const settle = (promise, ms) => Promise.race([
    promise.then(value => ({ ok: true, value }), value => ({ ok: false, value })),
    t.sleep(ms).then(() => PENDING),
  ]);
  const ordinary = async () => settle(bridge.invoke("x"), 5000);
  const notFound = { ok: false, value: "Command x not found" };
  const callUrl = w.callOrigin + "/" + encodeURIComponent("plugin:window|toggle_maximize");
  const callHeaders = key => {
    const h = { [w.callbackHeader]: "1", [w.errorHeader]: "2" };
    if (key) h[w.keyHeader] = key;
    return h;
  };
  const aKey = "0123456789abcdefghij";

  // --- Request bodies the shell does not read.
  // [label, make the body, whether the body's own type is JSON]
  const bodies = [
    ["a string", () => "x", false],
    ["a Blob", () => new Blob(["x"]), false],
    ["a Blob typed application/json", () => new Blob(["null"], { type: "application/json" }), true],
    ["a File", () => new File(["{}"], "call.json", { type: "application/json" }), true],
    ["FormData with a file", () => { const f = new FormData(); f.append("f", new File(["x"], "x.txt")); return f; }, false],
    ["an ArrayBuffer", () => new TextEncoder().encode("null").buffer, false],
    ["a Uint8Array", () => new TextEncoder().encode("null"), false],
    ["a Float64Array", () => new Float64Array([1, 2, 3]), false],
    ["URLSearchParams", () => new URLSearchParams("a=1&b=2"), false],
    ["a large Blob", () => new Blob([new Uint8Array(4 << 20)]), false],
  ];
  // The engine may refuse a stream body before any request is made.
  const stream = () => new ReadableStream({ start(c) { c.enqueue(new TextEncoder().encode("null")); c.close(); } });
  let streams = "accepted";
  try {
    await fetch(args.origin + "/", { method: "POST", body: stream(), duplex: "half" });
  } catch (e) {
    streams = "refused by the engine: " + e;
  }
  if (streams === "accepted") bodies.push(["a ReadableStream", stream, false]);
  t.note("ReadableStream request bodies: " + streams);

  const script = await (await fetch(args.origin + "/app.js")).text();
  for (const [label, make, json] of bodies) {
    const extra = label === "a ReadableStream" ? { duplex: "half" } : {};
    const asset = await settle(fetch(args.origin + "/app.js", { method: "POST", body: make(), ...extra })
      .then(async r => [r.status, r.headers.get("content-type"), (await r.text()) === script]), 10000);
    t.equal("app: a POST with " + label + " gets the script", asset, { ok: true, value: [200, "text/javascript", true] });

    // With the call's other headers: without a key, and with a wrong one
    // (the page has no right one) under the body's own type and typed JSON.
    // Without a key or a JSON type it is answered as unreadable; with a
    // wrong key and the JSON type it is dropped.
    for (const [what, key, type] of [["no key", null, null], ["a wrong key", aKey, null],
                                      ["a wrong key, typed JSON", aKey, "application/json"]]) {
      const headers = callHeaders(key);
      if (type) headers["Content-Type"] = type;
      const dropped = key !== null && (type !== null || json);
      const outcome = await settle(fetch(callUrl, { method: "POST", headers, body: make(), ...extra })
        .then(r => [r.status >= 400, r.headers.get(w.responseHeader)]), 10000);
      t.equal("bridge: a POST with " + label + " and " + what + (dropped ? " is dropped" : " is answered as unreadable"),
              outcome.ok ? outcome.value : outcome.value instanceof TypeError ? "failed with no response" : outcome,
              dropped ? "failed with no response" : [true, "error"]);
    }
    t.equal("the next ordinary call after " + label + " is answered", await ordinary(), notFound);
  }

  // --- Drag regions: a press asks the window module, which refuses. The
  // harness logs the shell's answers to the page's loads of the call scheme.
  const answersTo = async cmd => (await t.loads())
    .filter(l => l.uri === w.callOrigin + "/" + encodeURIComponent(cmd)).map(l => l.status);
  const windowAt = () => [window.screenX, window.screenY, window.outerWidth, window.outerHeight];
  const region = document.createElement("div");
  region.style.cssText = "position:fixed;left:0;top:0;width:200px;height:40px;z-index:2147483647";
  region.setAttribute("data-orvane-drag-region", "");
  const plain = document.createElement("div");
  plain.style.cssText = "position:fixed;left:0;top:50px;width:200px;height:40px;z-index:2147483647";
  document.body.append(region, plain);
  const press = (el, detail) => {
    for (const type of ["mousedown", "mouseup"])
      el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, detail,
                                              clientX: 10, clientY: 10 }));
  };
  const rejections = [];
  const onRejection = e => rejections.push(String(e.reason));
  window.addEventListener("unhandledrejection", onRejection);
  const before = windowAt();
  const drag = "plugin:window|start_dragging", toggle = "plugin:window|toggle_maximize";
  // Answered as a call (an unreadable one gets 4xx, a dropped one no
  // status): for a built-in command with no grant that is the refusal,
  // whose text the same call made by the page shows below.
  const refusal = 200;
  const answers = async () => [await answersTo(drag), await answersTo(toggle)];
  const start = await answers();
  press(plain, 1);
  press(plain, 2);
  region.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 2, detail: 1 }));
  await t.sleep(1000);
  t.equal("presses outside a drag region and with another button make no call", await answers(), start);
  press(region, 1);
  await t.sleep(1000);
  t.equal("a press on a drag region asks to start dragging and is refused", await answers(),
          [[...start[0], refusal], start[1]]);
  press(region, 2);
  await t.sleep(1000);
  t.equal("a double press on a drag region asks to toggle maximisation and is refused", await answers(),
          [[...start[0], refusal], [...start[1], refusal]]);
  for (const cmd of [drag, toggle])
    t.equal("the page's own " + cmd + " is refused", await settle(bridge.invoke(cmd), 5000),
            { ok: false, value: "Command " + cmd + " not allowed by ACL" });
  await t.sleep(700);
  t.equal("the window neither moves nor changes its size", windowAt(), before);
  t.equal("the refusal leaves no unhandled rejection in the page", rejections, []);
  window.removeEventListener("unhandledrejection", onRejection);
  region.remove();
  plain.remove();

  // --- A page that replaces every built-in the bridge script touches.
  const seen = [];
  const note = (...values) => { for (const v of values) seen.push(v); };
  const original = {
    create: Object.create, defineProperty: Object.defineProperty, stringify: JSON.stringify, String,
    encodeURIComponent, Headers, Map, Promise, fetch: window.fetch,
    headersForEach: Headers.prototype.forEach, reflectDefine: Reflect.defineProperty,
  };
  const handler = window.webkit.messageHandlers[w.messageHandler];
  const handlerProto = Object.getPrototypeOf(handler);
  const post = handlerProto.postMessage;

  Object.create = function (proto, props) {
    note(proto, props);
    return new Proxy(original.create(proto, props), {
      set(target, k, v) { note(k, v); target[k] = v; return true; },
      defineProperty(target, k, d) { note(k, d); return original.reflectDefine(target, k, d); },
    });
  };
  Object.defineProperty = function (o, k, d) { note(o, k, d); return original.defineProperty(o, k, d); };
  JSON.stringify = function (...a) { note(...a); return original.stringify.apply(JSON, a); };
  window.String = function (v) { note(v); return original.String(v); };
  window.encodeURIComponent = function (v) { note(v); return original.encodeURIComponent(v); };
  window.Headers = class extends original.Headers { constructor(init) { note(init); super(init); } };
  for (const m of ["append", "set", "get", "forEach", "has"]) {
    const f = original.Headers.prototype[m];
    original.Headers.prototype[m] = function (...a) { note(this, ...a); return f.apply(this, a); };
  }
  window.Map = class extends original.Map { constructor(...a) { note(...a); super(...a); } };
  for (const m of ["get", "set", "delete"]) {
    const f = original.Map.prototype[m];
    original.Map.prototype[m] = function (...a) { note(...a); return f.apply(this, a); };
  }
  window.Promise = class extends original.Promise { constructor(f) { note(f); super(f); } };
  const then = original.Promise.prototype.then;
  original.Promise.prototype.then = function (...a) { note(this, ...a); return then.apply(this, a); };
  window.fetch = function (...a) { note(...a); return original.fetch.apply(this, a); };
  handlerProto.postMessage = function (m) { note(m); return post.call(this, m); };
  original.defineProperty(handler, "postMessage", { value: handlerProto.postMessage, configurable: true });
  const call = Function.prototype.call;
  Function.prototype.call = function (...a) { note(this, ...a); return call.apply(this, a); };
  // What a call's objects might be written or read through.
  const names = ["key", "cmd", "payload", "options", "headers", "method", "body", "callback", "error",
                 w.keyHeader, w.callbackHeader, w.errorHeader, "Content-Type",
                 "cache", "credentials", "mode", "redirect", "signal", "window", "referrer", "integrity",
                 "keepalive", "priority", "duplex", "referrerPolicy"];
  for (const name of names)
    original.defineProperty(Object.prototype, name, {
      configurable: true,
      get() { note(this); return undefined; },
      set(v) { note(this, v); original.defineProperty(this, name, { value: v, writable: true, enumerable: true, configurable: true }); },
    });
  const unpatch = () => {
    for (const name of names) delete Object.prototype[name];
    Function.prototype.call = call;
    Object.create = original.create;
    Object.defineProperty = original.defineProperty;
    JSON.stringify = original.stringify;
    window.String = original.String;
    window.encodeURIComponent = original.encodeURIComponent;
    window.Headers = original.Headers;
    window.Map = original.Map;
    window.Promise = original.Promise;
    original.Promise.prototype.then = then;
    window.fetch = original.fetch;
  };

  const requestAnswer = await settle(bridge.invoke("x", { a: [1] }, { headers: { "X-Page": "1" } }), 5000);
  // Block the call scheme: the bridge moves to the message channel.
  const policy = document.createElement("meta");
  policy.httpEquiv = "Content-Security-Policy";
  policy.content = "connect-src 'self'";
  document.head.appendChild(policy);
  const messageAnswer = await settle(bridge.invoke("x", { a: [1] }, { headers: { "X-Page": "1" } }), 5000);
  unpatch();
  t.equal("request channel: the call is answered under the patches", requestAnswer, notFound);
  t.equal("message channel: the call is answered under the patches", messageAnswer, notFound);

  // Every text the patches were handed, however deep.
  const texts = [];
  const visited = new Set();
  const collect = (v, depth) => {
    if (typeof v === "string") { texts.push(v); return; }
    if (typeof v === "number" || v === null || (typeof v !== "object" && typeof v !== "function")) return;
    if (visited.has(v) || depth > 4) return;
    visited.add(v);
    if (v instanceof original.Headers) { original.headersForEach.call(v, (val, k) => texts.push(k, val)); return; }
    let keys = [];
    try { keys = Reflect.ownKeys(v); } catch (e) { return; }
    for (const k of keys) {
      if (typeof k === "string") texts.push(k);
      let d;
      try { d = Reflect.getOwnPropertyDescriptor(v, k); } catch (e) { continue; }
      if (d && "value" in d) collect(d.value, depth + 1);
    }
  };
  for (const v of seen) collect(v, 0);
  // A 20-character text alone or quoted inside a longer one (a message).
  const candidates = new Set();
  for (const s of texts) {
    if (s.length === 20) candidates.add(s);
    for (const m of s.matchAll(/"([^"]{20})"/g)) candidates.add(m[1]);
  }
  t.check("the patches saw the calls being made", seen.length > 0 && texts.length > 0, "nothing was captured");
  // Each candidate tried as a key on both channels: a wrong key writes its
  // line to standard error, the right one would not. A key known to be wrong
  // goes with them, so that the count below has lines to see whatever the
  // patches saw. This document blocks
  // the call scheme now, so the request channel is tried from a frame of the
  // same origin with no such policy. The harness also looks for the key in
  // everything reported here.
  candidates.add(aKey);
  const frame = document.createElement("iframe");
  await new Promise(resolve => { frame.onload = resolve; frame.src = args.origin + "/"; document.body.append(frame); });
  const frameFetch = frame.contentWindow.fetch.bind(frame.contentWindow);
  const handlerNow = window.webkit.messageHandlers[w.messageHandler];
  const droppedLines = text => text.split("\n").filter(l => /wrong invocation key/.test(l)).length;
  const since = droppedLines(await t.stderr());
  const requests = [];
  for (const k of candidates) {
    handlerNow.postMessage(JSON.stringify({ cmd: "x", callback: 1, error: 2, payload: null, options: {}, key: k }));
    requests.push(settle(frameFetch(w.callOrigin + "/x", { method: "POST", body: "null",
      headers: { ...callHeaders(k), "Content-Type": "application/json" } }).then(r => r.status), 5000));
  }
  const outcomes = await Promise.all(requests);
  t.note((candidates.size - 1) + " texts of the key's length seen by the patches, tried as keys with a control");
  await t.sleep(1500);
  frame.remove();
  t.equal("request channel: no text the patches saw is answered as a key",
          outcomes.filter(o => o !== PENDING && o.ok), []);
  t.equal("no text the patches saw works as the key on either channel", droppedLines(await t.stderr()) - since,
          2 * candidates.size, [...candidates].join(" ") + "\n" + texts.join("\n").slice(0, 200000));
}

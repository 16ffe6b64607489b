// The call bridge in the real web view: every native operation is refused,
// the channel-data fetch finds nothing, application commands find no
// handler, and a call with a wrong key is dropped without an answer. The
// same calls are made first over the request channel and then, once the
// page's requests to the call scheme are blocked, over the message channel.
async (t, args) => {
  const w = args.wire;
  const bridge = presentBridge(t, w);
  if (!bridge) return;

  // The invoke function's text, so that the harness can check that the key
  // is not in it.
  t.check("the public calling function has a text of its own", String(bridge.invoke).includes("function"),
          "no function text", String(bridge.invoke) + "\n" + String(bridge.runCallback));

  const PENDING = { pending: true };
  const settle = (promise, ms) => Promise.race([
    promise.then(value => ({ ok: true, value }), value => ({ ok: false, value })),
    t.sleep(ms).then(() => PENDING),
  ]);
  const size = () => [window.innerWidth, window.innerHeight, window.outerWidth, window.outerHeight];
  const newStderr = async (since) => (await t.stderr()).slice(since.length);
  const lines = text => text.split("\n").filter(l => l.length > 0);
  const fakeKey = () => {
    const alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    let k = "";
    for (const b of crypto.getRandomValues(new Uint8Array(20))) k += alphabet[b % 85];
    return k;
  };

  const refused = cmd => ({ ok: false, value: "Command " + cmd + " not allowed by ACL" });
  const calls = [
    ["a window-module command", "plugin:window|toggle_maximize", undefined, refused("plugin:window|toggle_maximize")],
    ["a built-in name without \"|\"", "plugin:window", undefined, refused("plugin:window")],
    ["the channel-data fetch with a channel number", w.channelFetch, { headers: { [w.channelHeader]: "7" } },
     { ok: false, value: "data not found" }],
    ["the channel-data fetch with \"+\" before the number", w.channelFetch, { headers: { [w.channelHeader]: "+4294967295" } },
     { ok: false, value: "data not found" }],
    ["the channel-data fetch without its header", w.channelFetch, undefined,
     { ok: false, value: "missing channel id header" }],
    ["the channel-data fetch with a number out of range", w.channelFetch, { headers: { [w.channelHeader]: "4294967296" } },
     { ok: false, value: "missing channel id header" }],
    ["an application command", "x", undefined, { ok: false, value: "Command x not found" }],
    ["the empty name, an application command", "", undefined, { ok: false, value: "Command  not found" }],
  ];

  async function callsOver(channel) {
    const before = size();
    for (const [label, cmd, options, expected] of calls)
      t.equal(channel + ": " + label, await settle(bridge.invoke(cmd, null, options), 5000), expected);
    await t.sleep(700);
    t.equal(channel + ": the window keeps its size after the refused toggle", size(), before);
    // A refusal changes nothing: the same call gets the same answer again.
    t.equal(channel + ": a second refused call gets the same answer",
            await settle(bridge.invoke("plugin:window|toggle_maximize"), 5000), calls[0][3]);
  }

  async function wrongKeyOver(channel, send, noAnswer) {
    const since = await t.stderr();
    const key = fakeKey();
    const outcome = await send(key);
    const added = lines(await newStderr(since));
    t.equal(channel + ": a call with a wrong key gets no answer", outcome, noAnswer);
    t.equal(channel + ": the dropped call writes one line to standard error", added.length, 1,
            added.join("\n"));
    t.check(channel + ": that line does not show the wrong key", added.every(l => !l.includes(key)), added.join("\n"),
            added.join("\n"));
  }

  const call = "plugin:window|toggle_maximize";
  const requestInit = key => {
    const headers = { "Content-Type": "application/json", [w.callbackHeader]: "1", [w.errorHeader]: "2" };
    if (key !== null) headers[w.keyHeader] = key;
    return { method: "POST", headers, body: "null" };
  };
  const rawRequest = key => fetch(w.callOrigin + "/" + encodeURIComponent(call), requestInit(key));

  // Request channel.
  await callsOver("request channel");
  // The dropped request ends at once as a failed load: no status, no
  // answer, and nothing of it kept by the shell.
  const FAILED = "failed with no response";
  await wrongKeyOver("request channel", async key => {
    const o = await settle(rawRequest(key), 2000);
    return o.ok === false && o.value instanceof TypeError ? FAILED : o;
  }, FAILED);
  // The same request without a key is not a call and is answered at once:
  // the silence above is the key check's, not a malformed request's.
  const unkeyed = await settle(rawRequest(null).then(r => r.status), 5000);
  t.check("request channel: a request without a key is answered with an error status",
          unkeyed.ok && unkeyed.value >= 400, JSON.stringify(unkeyed));

  // Message channel. A message without a key is reported in the console.
  const handler = window.webkit.messageHandlers[w.messageHandler];
  const consoleErrors = [];
  const consoleError = console.error;
  console.error = (...a) => { consoleErrors.push(a.join(" ")); consoleError.apply(console, a); };
  const message = key => {
    const m = { cmd: call, callback: 1, error: 2, payload: null, options: {} };
    if (key !== null) m.key = key;
    return JSON.stringify(m);
  };
  await wrongKeyOver("message channel", async key => {
    handler.postMessage(message(key));
    await t.sleep(1500);
    return consoleErrors.length ? { console: consoleErrors } : PENDING;
  }, PENDING);
  handler.postMessage(message(null));
  for (let i = 0; i < 50 && consoleErrors.length === 0; ++i) await t.sleep(100);
  t.check("message channel: a message without a key is reported in the page's console",
          consoleErrors.length === 1 && /key/.test(consoleErrors[0]), JSON.stringify(consoleErrors));
  // Reading comes before the key: a message that is not JSON is reported
  // whatever key it carries, not dropped as a call with a wrong key. A
  // whole call with a zero byte and more after it is such a message too:
  // the shell reads all of it, not only the call before the zero byte.
  for (const [what, text] of [
    ["a message that is not JSON", message(fakeKey()).replace('"options":{}', '"options":{"headers":}')],
    ["a call followed by a zero byte and more", message(fakeKey()) + "\u0000garbage"],
  ]) {
    consoleErrors.length = 0;
    const beforeMalformed = await t.stderr();
    handler.postMessage(text);
    for (let i = 0; i < 50 && consoleErrors.length === 0; ++i) await t.sleep(100);
    t.check("message channel: " + what + ", with a wrong key, is reported in the page's console",
            consoleErrors.length === 1 && /not JSON/.test(consoleErrors[0]), JSON.stringify(consoleErrors));
    t.equal("message channel: " + what + " is not dropped as a call with a wrong key",
            lines(await newStderr(beforeMalformed)), []);
  }
  console.error = consoleError;

  // Each web view's messages are answered in that view: an unreadable
  // message from a second window gets its reading error there, not here.
  const here = [];
  console.error = (...a) => { here.push(a.join(" ")); consoleError.apply(console, a); };
  const there = JSON.parse(await t.inSecondWindow(`
    const errors = [];
    console.error = (...a) => errors.push(a.join(" "));
    window.webkit.messageHandlers[${JSON.stringify(w.messageHandler)}].postMessage("not a call");
    for (let i = 0; i < 50 && errors.length === 0; ++i) await new Promise(resolve => setTimeout(resolve, 100));
    return JSON.stringify(errors);`));
  console.error = consoleError;
  t.check("message channel: an unreadable message from a second window is answered in that window",
          there.length === 1 && /cannot read the call/.test(there[0]), JSON.stringify(there));
  t.equal("message channel: the first window gets nothing of the second window's answer", here, []);

  // Block the page's requests to the call scheme; the bridge then moves to
  // the message channel, and every call gets the same answer there.
  const policy = document.createElement("meta");
  policy.httpEquiv = "Content-Security-Policy";
  policy.content = "connect-src 'self'";
  document.head.appendChild(policy);
  const blocked = await settle(rawRequest("x"), 5000);
  t.check("requests to the call scheme are blocked from here on", blocked.ok === false, JSON.stringify(blocked));
  if (blocked.ok !== false) return;
  const violations = [];
  document.addEventListener("securitypolicyviolation", e => violations.push(e.blockedURI));
  await callsOver("message channel");
  // The bridge tried its request channel once, was blocked, and stayed on
  // the message channel for every later call.
  t.equal("the bridge tried the request channel once before moving over",
          violations.map(u => u.startsWith(w.callOrigin)), [true], JSON.stringify(violations));
}

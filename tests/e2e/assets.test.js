// What the page's own fetch gets from the embedded-content origin, in the
// real web view: status, content type, the CORS header and the body compared
// with the file on disk.
async (t, args) => {
  const origin = args.origin;
  const page = args.files["index.html"];
  const sheet = args.files["styles.css"];
  const script = args.files["app.js"];
  t.check("the dist files were handed to the test", page && sheet && script, "missing --file arguments");

  async function answer(path, init) {
    const r = await fetch(origin + path, init);
    return {
      status: r.status,
      type: r.headers.get("content-type"),
      cors: r.headers.get("access-control-allow-origin"),
      csp: r.headers.get("content-security-policy"),
      range: r.headers.get("content-range"),
      encoding: r.headers.get("content-encoding"),
      body: await r.text(),
    };
  }

  async function expect(label, path, init, type, body) {
    let a;
    try {
      a = await answer(path, init);
    } catch (e) {
      t.check(label, false, "fetch failed: " + e);
      return;
    }
    t.equal(label + ": status, type, origin header",
            [a.status, a.type, a.cors, a.csp, a.range, a.encoding],
            [200, type, origin, null, null, null]);
    t.check(label + ": body is the file", a.body === body,
            "body of " + a.body.length + " characters starts " + JSON.stringify(a.body.slice(0, 60)));
  }

  const html = "text/html", css = "text/css", js = "text/javascript";
  const get = undefined;
  for (const [path, type, body] of [
    ["/", html, page],
    ["/index.html", html, page],
    ["/index.html/", html, page],
    ["/styles.css", css, sheet],
    ["/styles.css?v=2#top", css, sheet],
    ["/%73tyles.css", css, sheet],
    ["/app.js", js, script],
    ["//app.js", js, script],
    // Paths that name no file are answered with the page, typed by
    // sniffing, except for ".svg" where the extension decides.
    ["/missing", html, page],
    ["/missing.css", html, page],
    ["/favicon.ico", html, page],
    ["/missing.svg", "image/svg+xml", page],
    ["/APP.JS", html, page],
  ]) await expect("GET " + path, path, get, type, body);

  await expect("POST /styles.css with a body", "/styles.css",
               { method: "POST", body: "x=1", headers: { "Content-Type": "text/plain" } }, css, sheet);
  await expect("GET /app.js with a range header", "/app.js", { headers: { Range: "bytes=0-9" } }, js, script);

  // The page itself came through the same handler with its CRLF intact.
  t.equal("the loaded page is the served page", document.title,
          (page.match(/<title>([^<]*)<\/title>/) || [])[1]);
  const sheets = [...document.styleSheets].map(s => s.href);
  t.equal("the page's style sheet loaded from the origin", sheets, [origin + "/styles.css"]);
  t.equal("the page's script ran", typeof state === "object" && Array.isArray(state.nodes), true);
}

// Soak of the embedded-content origin: 10,000 fetches in one session, the
// three page files and a path that names no file (answered with the page),
// each body compared with the file on disk.
//
// The resident set of the shell's process is read from outside, twice: after
// the first 1,000 fetches and after the last. The page says when by covering
// itself with a marker colour (first #102030, then #203040) and holding still
// for a moment; rss_marks watches for the colours and reads /proc meanwhile.
async (t, args) => {
  const total = 10000, firstMark = 1000, holdMs = 3000;
  const files = args.files;
  const targets = [
    ["/index.html", files["index.html"]],
    ["/styles.css", files["styles.css"]],
    ["/app.js", files["app.js"]],
    ["/no-such-page", files["index.html"]],
  ];
  t.check("the dist files were handed to the test",
          targets.every(([, body]) => typeof body === "string" && body.length > 0), "missing --file arguments");

  const mark = colourMarks(t, holdMs);

  let done = 0, failed = 0, wrong = 0;
  const problems = [];
  async function one(path, body) {
    try {
      // no-store: every request reaches the shell's handler, none is
      // answered from a cache.
      const r = await fetch(args.origin + path, { cache: "no-store" });
      const text = await r.text();
      if (r.status !== 200) {
        ++failed;
        if (problems.length < 5) problems.push(path + ": status " + r.status);
      } else if (text !== body) {
        ++wrong;
        if (problems.length < 5) problems.push(path + ": body of " + text.length + " characters differs");
      }
    } catch (e) {
      ++failed;
      if (problems.length < 5) problems.push(path + ": " + e);
    }
    ++done;
  }

  while (done < total) {
    await Promise.all(targets.map(([path, body]) => one(path, body)));
    if (done === firstMark) await mark("#102030");
  }
  await mark("#203040");
  mark.remove();

  t.equal("requests made", done, total);
  t.check("no request failed", failed === 0, failed + " failed: " + problems.join("; "));
  t.check("every body is the file", wrong === 0, wrong + " differ: " + problems.join("; "));
}

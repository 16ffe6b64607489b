// Dropped calls cost nothing once dropped: the page sends 500 calls of 1 MB
// each with a wrong key over the request channel. The shell's resident set
// is read from outside (rss_marks) after a warm-up (#102030) and after the
// 500 calls (#203040); the next genuine call is still answered.
async (t, args) => {
  const w = args.wire;
  const bridge = window[w.internals];
  const holdMs = 3000, count = 500, batch = 25;
  const body = JSON.stringify("x".repeat(1000 * 1000 - 2));

  const fakeKey = () => {
    const alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    let k = "";
    for (const b of crypto.getRandomValues(new Uint8Array(20))) k += alphabet[b % 85];
    return k;
  };
  const settled = [];
  function forged() {
    const headers = { "Content-Type": "application/json", [w.keyHeader]: fakeKey(),
                      [w.callbackHeader]: "1", [w.errorHeader]: "2" };
    const p = fetch(w.callOrigin + "/" + encodeURIComponent("plugin:window|toggle_maximize"),
                    { method: "POST", headers, body });
    return p.then(r => ({ status: r.status }), e => ({ failed: String(e) })).then(o => { settled.push(o); });
  }
  async function send(n) {
    for (let i = 0; i < n; i += batch) {
      const round = [];
      for (let j = 0; j < batch && i + j < n; ++j) round.push(forged());
      // A dropped request may never settle; the next round does not wait long for it.
      await Promise.race([Promise.all(round), t.sleep(2000)]);
    }
  }
  const mark = colourMarks(t, holdMs);

  await send(50);
  await mark("#102030");
  await send(count);
  await mark("#203040");
  mark.remove();

  t.check("no forged call was answered", settled.every(o => o.status === undefined),
          JSON.stringify(settled.filter(o => o.status !== undefined).slice(0, 3)));
  let next;
  try { await bridge.invoke("x"); } catch (e) { next = e; }
  t.equal("the next genuine call is answered", next, "Command x not found");
}

// Helpers that the e2e harness puts in scope of every test script.

// The page's call bridge, once checked to be there; null when it is not, and
// the script then has nothing to call.
function presentBridge(t, wire) {
  const bridge = window[wire.internals];
  t.check("the call bridge is present in the page", bridge && typeof bridge.invoke === "function",
          "window." + wire.internals + ".invoke is missing");
  return bridge && typeof bridge.invoke === "function" ? bridge : null;
}

// Marks a moment for a watcher outside the page (rss_marks): mark(colour)
// covers the whole page in that colour and holds still for holdMs;
// mark.remove() takes the cover away.
function colourMarks(t, holdMs) {
  const cover = document.createElement("div");
  cover.style.cssText = "position:fixed;inset:0;z-index:2147483647";
  async function mark(colour) {
    cover.style.background = colour;
    if (!cover.isConnected) document.body.appendChild(cover);
    await t.sleep(holdMs);
  }
  mark.remove = () => cover.remove();
  return mark;
}

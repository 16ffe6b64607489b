// The page's looks in the real window's web view: computed styles at rest
// and once selected, the transitions a selection and a recolour start, the
// 1000 x 700 layout, and the appear animation, which must scale each node
// about the drawing area's top-left corner in this engine too. Pointer
// hover needs a real pointer; the desktop tests look at that.
async (t, args) => {
  const canvas = document.getElementById("canvas");
  const svg = document.getElementById("svg");
  const origin = canvas.getBoundingClientRect();
  const style = (sel, names) => {
    const cs = getComputedStyle(document.querySelector(sel));
    return Object.fromEntries(names.map(n => [n, cs.getPropertyValue(n)]));
  };
  const settle = () => Promise.all(document.getAnimations().map(a => a.finished.catch(() => {})));
  // A click on an empty spot, as the page receives one, at a point of the
  // drawing area.
  const clickAt = (x, y) => svg.dispatchEvent(new MouseEvent("click", {
    bubbles: true, clientX: origin.left + x, clientY: origin.top + y }));
  const circleOf = id => document.querySelector(`[data-node-id="${id}"] circle`);
  const select = id => circleOf(id).dispatchEvent(new MouseEvent("click", { bubbles: true }));
  const transitions = el => el.getAnimations().filter(a => a instanceof CSSTransition)
    .map(a => [a.transitionProperty, a.effect.getTiming().duration, a.effect.getTiming().easing]).sort();
  const rect = sel => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  };

  const FONTS = 'Inter, "Segoe UI", -apple-system, BlinkMacSystemFont, sans-serif';
  const BLUE = "rgb(74, 144, 226)", WHITE = "rgb(255, 255, 255)", LINE = "rgb(225, 228, 232)";
  const GREY = "rgb(88, 96, 105)", INK = "rgb(36, 41, 46)", GOLD = "rgb(255, 215, 0)";
  const ALL = { "transition-property": "all", "transition-duration": "0.2s", "transition-timing-function": "ease" };

  t.equal("the toolbar is 1000 x 67 and the drawing area and its SVG fill the 633 px below",
          [rect(".toolbar"), rect("#canvas"), rect("#svg")],
          [[0, 0, 1000, 67], [0, 67, 1000, 633], [0, 67, 1000, 633]]);

  clickAt(300, 300);
  await settle();
  const resting = [
    [".toolbar", { "background-color": "rgb(245, 247, 250)", "border-bottom-color": LINE,
                   "box-shadow": "rgba(0, 0, 0, 0.05) 0px 2px 4px 0px", "z-index": "10" }],
    ["#addNodeBtn", { "background-color": BLUE, color: WHITE, "border-top-width": "0px",
                      "box-shadow": "rgba(74, 144, 226, 0.3) 0px 1px 3px 0px", "border-top-left-radius": "6px",
                      "font-size": "14px", "font-weight": "500", cursor: "pointer", "column-gap": "6px",
                      transform: "none", ...ALL }],
    [".btn-icon", { "font-size": "18px" }],
    [".color-picker-container label", { "font-size": "14px", "font-weight": "500", color: GREY, "font-family": FONTS }],
    ["#colorPicker", { opacity: "0.5", cursor: "not-allowed", "border-top-color": LINE, width: "40px",
                       height: "28px", ...ALL }],
    ["#selectionInfo", { color: GREY, "font-weight": "400", "border-top-color": LINE, "background-color": WHITE,
                         "min-width": "150px", "font-family": FONTS, "transition-duration": "0s" }],
    ["#canvas", { "background-color": WHITE, cursor: "crosshair", overflow: "hidden", position: "relative" }],
    [".node", { cursor: "pointer", opacity: "1", transform: "none", ...ALL }],
    [".node-circle", { fill: BLUE, stroke: WHITE, "stroke-width": "2px", filter: "none", transform: "none", ...ALL }],
    [".node-label", { "font-size": "12px", "font-weight": "500", "font-family": FONTS, fill: INK,
                      "text-anchor": "middle", "dominant-baseline": "middle", "pointer-events": "none",
                      "transition-duration": "0s" }],
  ];
  for (const [sel, expected] of resting)
    t.equal(sel + " at rest", style(sel, Object.keys(expected)), expected);

  // Selecting: the ring and the input's opacity fade over 200 ms, the
  // selection box switches at once.
  clickAt(600, 300);
  await settle();
  select(1);
  const input = document.getElementById("colorPicker");
  const started = { ring: transitions(circleOf(1)), input: transitions(input),
                    box: transitions(document.getElementById("selectionInfo")) };
  const boxAtOnce = style("#selectionInfo", ["color", "font-weight", "border-top-color", "background-color"]);
  await settle();
  t.equal("selecting fades the ring in over 200 ms", started.ring,
          [["stroke", 200, "ease"], ["stroke-width", 200, "ease"]]);
  t.check("selecting fades the colour input in over 200 ms",
          started.input.some(([p]) => p === "opacity") && started.input.every(([, d, e]) => d === 200 && e === "ease"),
          JSON.stringify(started.input));
  t.equal("the selection box switches at once", [started.box, boxAtOnce],
          [[], { color: INK, "font-weight": "500", "border-top-color": GOLD, "background-color": "rgb(255, 254, 240)" }]);
  t.equal("the selected circle wears the gold ring, the other the white stroke",
          [style(`[data-node-id="1"] circle`, ["stroke", "stroke-width"]),
           style(`[data-node-id="2"] circle`, ["stroke", "stroke-width"])],
          [{ stroke: GOLD, "stroke-width": "3px" }, { stroke: WHITE, "stroke-width": "2px" }]);
  t.equal("the enabled colour input is opaque with the pointer cursor", style("#colorPicker", ["opacity", "cursor"]),
          { opacity: "1", cursor: "pointer" });

  input.value = "#ff8800";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  t.equal("a recolour fades the fill over 200 ms", transitions(circleOf(1)), [["fill", 200, "ease"]]);
  await settle();
  t.equal("the recoloured fill", style(`[data-node-id="1"] circle`, ["fill"]), { fill: "rgb(255, 136, 0)" });

  const control = document.querySelector("label").control;
  t.check('the caption "Color:" is bound to the colour input', control === input,
          "its control is " + (control ? control.outerHTML : "none"));
  // Selecting everything takes the toolbar's texts but no node label.
  const selection = getSelection();
  selection.selectAllChildren(document.body);
  const all = selection.toString();
  selection.selectAllChildren(svg);
  const labels = selection.toString();
  selection.removeAllRanges();
  t.check("node labels cannot be selected as text", all.includes("Add Node") && labels.trim() === "",
          "all: " + JSON.stringify(all) + ", the drawing: " + JSON.stringify(labels));
  const texts = [];
  const walker = document.createTreeWalker(document.querySelector(".toolbar"), NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.data.trim()) texts.push(n.data.trim());
  t.equal("the toolbar's texts", texts, ["+", "Add Node", "Color:", "Selected: Node 1"]);

  // The appear animation, sampled: at eased progress p a node made at
  // (x, y) is drawn at (p x, p y) with radius 20 p, opacity p.
  const easeOut = tf => {
    const at = (a, b, u) => 3 * a * u * (1 - u) ** 2 + 3 * b * u * u * (1 - u) + u ** 3;
    let lo = 0, hi = 1;
    for (let i = 0; i < 50; i++) { const mid = (lo + hi) / 2; if (at(0, 0.58, mid) < tf) lo = mid; else hi = mid; }
    return at(0, 1, (lo + hi) / 2);
  };
  for (const [x, y] of [[40, 40], [960, 593]]) {
    clickAt(x, y);
    const g = svg.lastElementChild;
    const anims = g.getAnimations();
    t.equal(`the node made at (${x}, ${y}) runs nodeAppear once`,
            anims.map(a => [a.animationName, a.effect.getTiming().duration, a.effect.getTiming().iterations]),
            [["nodeAppear", 300, 1]]);
    if (anims.length !== 1) continue;
    anims[0].pause();
    const off = [];
    for (const ms of [0, 60, 150, 240]) {
      anims[0].currentTime = ms;
      const p = easeOut(ms / 300);
      const r = g.querySelector("circle").getBoundingClientRect();
      const got = [r.left + r.width / 2 - origin.left, r.top + r.height / 2 - origin.top, r.width,
                   Number(getComputedStyle(g).opacity)];
      const want = [p * x, p * y, p * 40, p];
      if (got.some((v, i) => Math.abs(v - want[i]) > (i === 3 ? 0.002 : 0.5)))
        off.push(`${ms} ms: ${got.map(v => v.toFixed(2))}, expected ${want.map(v => v.toFixed(2))}`);
    }
    anims[0].play();
    t.check(`the node made at (${x}, ${y}) grows from the drawing area's top-left corner, ease-out over 300 ms`,
            off.length === 0, off.join("; "));
    await settle();
    t.equal(`the node made at (${x}, ${y}) ends at its place with no transform`,
            [g.getAnimations().length, getComputedStyle(g).opacity, getComputedStyle(g).transform],
            [0, "1", "none"]);
  }
}

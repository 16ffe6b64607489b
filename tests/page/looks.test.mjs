// The page's looks in Chromium: the computed style of every element at rest
// and in each state the user meets (hovered, pressed, selected, disabled,
// enabled, appearing), the transitions each change starts, where things are
// drawn, which cursor shows where, and what is painted over what.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
    settle, clickCanvasAt, clickNode, canvasOrigin, pickColor, pageTests,
} from './harness.mjs';
import { decodePng } from './png.mjs';

const withPage = pageTests();

const FONTS = 'Inter, "Segoe UI", -apple-system, BlinkMacSystemFont, sans-serif';
const BLUE = 'rgb(74, 144, 226)';
const DARK_BLUE = 'rgb(53, 122, 189)';
const WHITE = 'rgb(255, 255, 255)';
const LINE = 'rgb(225, 228, 232)';
const GREY_TEXT = 'rgb(88, 96, 105)';
const INK = 'rgb(36, 41, 46)';
const GOLD = 'rgb(255, 215, 0)';

// One value for the four sides or corners of a box property: '%' stands for
// the side ("border-%-color") or the corner ("border-%-radius").
const sides = (pattern, value) => Object.fromEntries(
    ['top', 'right', 'bottom', 'left'].map((s) => [pattern.replace('%', s), value]));
const corners = (value) => Object.fromEntries(
    ['top-left', 'top-right', 'bottom-right', 'bottom-left'].map((c) => [`border-${c}-radius`, value]));
const padding = (vertical, horizontal) => ({
    'padding-top': vertical, 'padding-bottom': vertical,
    'padding-left': horizontal, 'padding-right': horizontal,
});
const border = (width, style, color) => ({
    ...sides('border-%-width', width), ...sides('border-%-style', style), ...sides('border-%-color', color),
});
const TRANSITION_ALL = {
    'transition-property': 'all', 'transition-duration': '0.2s',
    'transition-timing-function': 'ease', 'transition-delay': '0s',
};
const NO_TRANSITION = { 'transition-duration': '0s' };

// Computed values of `names` on the element `selector` finds; two names that
// are no CSS property read where the element is drawn and laid out.
function styleOf(page, selector, names) {
    return page.evaluate(([sel, list]) => {
        const el = document.querySelector(sel);
        const cs = getComputedStyle(el);
        return Object.fromEntries(list.map((n) => {
            if (n === 'rect.top') return [n, el.getBoundingClientRect().top];
            if (n === 'offsetTop') return [n, el.offsetTop];
            return [n, cs.getPropertyValue(n)];
        }));
    }, [selector, names]);
}

// Records every CSS transition that starts from now on, with its element,
// property, duration, easing and delay, as the page starts it: a slow
// machine cannot make the test read after a transition has ended.
function recordTransitions(page) {
    return page.evaluate(() => {
        window.startedTransitions = [];
        document.addEventListener('transitionrun', (e) => {
            const a = e.target.getAnimations()
                .find((x) => x instanceof CSSTransition && x.transitionProperty === e.propertyName);
            const t = a.effect.getTiming();
            window.startedTransitions.push({
                el: e.target, property: e.propertyName, duration: t.duration, easing: t.easing, delay: t.delay,
            });
        }, true);
    });
}

// The transitions recorded on an element since the last call (of any
// element): each once, in the order they started.
function takeTransitions(page, selectors) {
    return page.evaluate(async (sels) => {
        // transitionrun comes with the next frame after the change.
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const all = window.startedTransitions;
        window.startedTransitions = [];
        return sels.map((sel) => {
            const el = document.querySelector(sel);
            return all.filter((t) => t.el === el).map(({ el: _, ...t }) => t);
        });
    }, selectors);
}

function centreOf(page, selector) {
    return page.evaluate((sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector);
}

// A spot of the empty drawing area away from every node the tests make.
async function park(page) {
    const o = await canvasOrigin(page);
    await page.mouse.move(o.left + 990, o.top + 5);
}

// Makes a node with a real click, then takes the pointer off it.
async function makeNode(page, x, y) {
    await clickCanvasAt(page, x, y);
    await park(page);
    await settle(page);
}

// Selects a node as a click on its circle does, without moving the pointer.
function selectNode(page, id) {
    return page.evaluate((nodeId) => document.querySelector(`[data-node-id="${nodeId}"] circle`)
        .dispatchEvent(new MouseEvent('click', { bubbles: true })), id);
}

// The web view's own value of `property` for each kind of element, read in
// a document without style sheet.
async function ownStyles(context, kinds, property) {
    const blank = await context.newPage();
    try {
        await blank.setContent('<!DOCTYPE html><html><body></body></html>');
        return await blank.evaluate(([names, prop]) => Object.fromEntries(names.map((n) => {
            const el = document.body.appendChild(document.createElement(n));
            el.textContent = 'x';
            return [n, getComputedStyle(el).getPropertyValue(prop)];
        })), [kinds, property]);
    } finally {
        await blank.close();
    }
}

const circleOf = (id) => `[data-node-id="${id}"] circle`;
const labelOf = (id) => `[data-node-id="${id}"] text`;
const groupOf = (id) => `[data-node-id="${id}"]`;

describe('looks at rest', () => {
    // By area of the page; read with one node on the drawing area, nothing
    // selected and the pointer on an empty spot.
    const areas = {
        'the body and the toolbar': [
            ['body', {
                ...sides('margin-%', '0px'), ...padding('0px', '0px'), 'box-sizing': 'border-box',
                'font-family': FONTS, color: INK, overflow: 'hidden', display: 'flex',
                'flex-direction': 'column',
            }],
            ['.toolbar', {
                'background-color': 'rgb(245, 247, 250)', 'border-bottom-width': '1px',
                'border-bottom-style': 'solid', 'border-bottom-color': LINE, 'border-top-width': '0px',
                ...padding('12px', '20px'), display: 'flex', 'justify-content': 'space-between',
                'align-items': 'center', 'box-shadow': 'rgba(0, 0, 0, 0.05) 0px 2px 4px 0px',
                'z-index': '10', position: 'static', ...NO_TRANSITION,
            }],
            ['.toolbar-left', { display: 'flex', 'align-items': 'center', 'column-gap': '16px' }],
            ['.toolbar-right', { display: 'flex', 'align-items': 'center' }],
        ],
        'the button': [
            ['#addNodeBtn', {
                'background-color': BLUE, color: WHITE, ...sides('border-%-width', '0px'),
                ...sides('border-%-style', 'none'), ...padding('8px', '16px'), ...corners('6px'),
                'font-size': '14px', 'font-weight': '500', cursor: 'pointer', display: 'flex',
                'align-items': 'center', 'column-gap': '6px', ...TRANSITION_ALL,
                'box-shadow': 'rgba(74, 144, 226, 0.3) 0px 1px 3px 0px', transform: 'none',
                ...sides('margin-%', '0px'),
            }],
            ['.btn-icon', { 'font-size': '18px', 'line-height': '18px', color: WHITE, 'font-weight': '500' }],
        ],
        'the colour box and the selection box': [
            ['.color-picker-container', {
                display: 'flex', 'align-items': 'center', 'column-gap': '8px', ...padding('6px', '12px'),
                'background-color': WHITE, ...border('1px', 'solid', LINE), ...corners('6px'),
            }],
            ['.color-picker-container label', {
                'font-size': '14px', 'font-weight': '500', color: GREY_TEXT, 'font-family': FONTS,
            }],
            ['#colorPicker', {
                width: '40px', height: '28px', ...border('1px', 'solid', LINE), ...corners('4px'),
                ...padding('0px', '0px'), ...sides('margin-%', '0px'), opacity: '0.5',
                cursor: 'not-allowed', ...TRANSITION_ALL,
            }],
            ['#selectionInfo', {
                'font-size': '14px', color: GREY_TEXT, 'font-weight': '400', 'font-family': FONTS,
                ...padding('6px', '12px'), 'background-color': WHITE, ...border('1px', 'solid', LINE),
                ...corners('6px'), 'min-width': '150px', 'text-align': 'center', ...NO_TRANSITION,
            }],
        ],
        'the drawing area and a node': [
            ['#canvas', {
                'flex-grow': '1', 'flex-shrink': '1', 'flex-basis': '0%', 'background-color': WHITE,
                position: 'relative', top: '0px', left: '0px', 'z-index': 'auto', overflow: 'hidden',
                cursor: 'crosshair', ...sides('border-%-width', '0px'), ...padding('0px', '0px'),
                ...NO_TRANSITION,
            }],
            ['#svg', { cursor: 'crosshair', overflow: 'hidden' }],
            [groupOf(1), { cursor: 'pointer', ...TRANSITION_ALL, opacity: '1', transform: 'none' }],
            [circleOf(1), {
                fill: BLUE, stroke: WHITE, 'stroke-width': '2px', filter: 'none', transform: 'none',
                cursor: 'pointer', ...TRANSITION_ALL,
            }],
            [labelOf(1), {
                'font-size': '12px', 'font-weight': '500', 'font-family': FONTS, fill: INK,
                'text-anchor': 'middle', 'dominant-baseline': 'middle', 'pointer-events': 'none',
                'user-select': 'none', filter: 'none', transform: 'none', ...NO_TRANSITION,
            }],
        ],
    };
    for (const [area, rows] of Object.entries(areas)) {
        it(area, () => withPage(async (s) => {
            await makeNode(s.page, 300, 300);
            const got = {};
            const want = {};
            for (const [selector, expected] of rows) {
                got[selector] = await styleOf(s.page, selector, Object.keys(expected));
                want[selector] = expected;
            }
            assert.deepEqual(got, want);
        }));
    }

    it('the button keeps the web view\'s own font family, not the body\'s', () => withPage(async (s) => {
        const family = (await styleOf(s.page, '#addNodeBtn', ['font-family']))['font-family'];
        assert.notEqual(family, FONTS);
        assert.equal(family, (await ownStyles(s.context, ['button'], 'font-family')).button);
    }));
});

// Each step acts, then looks at elements: which transitions the step started
// on each (the properties named must be among them, and every one runs
// 200 ms on the ease curve without delay; [] says the change shows at once)
// and, once they have run, the element's computed style.
const BUTTON_REST = {
    'background-color': BLUE, 'box-shadow': 'rgba(74, 144, 226, 0.3) 0px 1px 3px 0px', transform: 'none',
};
const BUTTON_HOVER = {
    'background-color': DARK_BLUE, 'box-shadow': 'rgba(74, 144, 226, 0.4) 0px 2px 6px 0px',
    transform: 'matrix(1, 0, 0, 1, 0, -1)',
};
const BUTTON_PRESSED = {
    'background-color': DARK_BLUE, 'box-shadow': 'rgba(74, 144, 226, 0.3) 0px 1px 2px 0px',
    transform: 'matrix(1, 0, 0, 1, 0, 0)',
};
const BORDER_COLOURS = Object.keys(sides('border-%-color', ''));
const BOX_PLAIN = {
    color: GREY_TEXT, 'font-weight': '400', ...sides('border-%-color', LINE), 'background-color': WHITE,
};
const BOX_HIGHLIGHTED = {
    color: INK, 'font-weight': '500', ...sides('border-%-color', 'rgb(255, 215, 0)'),
    'background-color': 'rgb(255, 254, 240)',
};
const RING = { stroke: GOLD, 'stroke-width': '3px' };
const NO_RING = { stroke: WHITE, 'stroke-width': '2px' };
const HOVERED = { filter: 'brightness(1.1)', transform: 'matrix(1.05, 0, 0, 1.05, 0, 0)' };
const UNHOVERED = { filter: 'none', transform: 'none' };

const actions = {
    node: (page, x, y) => makeNode(page, x, y),
    hover: async (page, selector) => {
        const c = await centreOf(page, selector);
        await page.mouse.move(c.x, c.y);
    },
    park: (page) => park(page),
    down: (page) => page.mouse.down(),
    up: (page) => page.mouse.up(),
    select: (page, id) => selectNode(page, id),
    click: (page, x, y) => clickCanvasAt(page, x, y),
    pick: (page, value) => pickColor(page, value),
};

const scenarios = [
    {
        name: 'the button: hovered, pressed, let go, left',
        steps: [
            [['hover', '#addNodeBtn'],
                ['#addNodeBtn', ['background-color', 'box-shadow', 'transform'], BUTTON_HOVER]],
            [['down'], ['#addNodeBtn', ['box-shadow', 'transform'], BUTTON_PRESSED]],
            [['up'], ['#addNodeBtn', ['box-shadow', 'transform'], BUTTON_HOVER]],
            [['park'], ['#addNodeBtn', ['background-color', 'box-shadow', 'transform'], BUTTON_REST]],
        ],
    },
    {
        name: 'the colour input: no hover border while disabled; fades in, and hovers blue, once enabled',
        steps: [
            [['node', 300, 300]],
            [['hover', '#colorPicker'],
                ['#colorPicker', [], { ...sides('border-%-color', LINE), opacity: '0.5', cursor: 'not-allowed' }]],
            // Enabled under the pointer: the hover border comes with the fade.
            [['select', 1], ['#colorPicker', ['opacity', ...BORDER_COLOURS],
                { ...sides('border-%-color', BLUE), opacity: '1', cursor: 'pointer' }]],
            [['park'], ['#colorPicker', BORDER_COLOURS, { ...sides('border-%-color', LINE), opacity: '1' }]],
            [['hover', '#colorPicker'], ['#colorPicker', BORDER_COLOURS, sides('border-%-color', BLUE)]],
            [['click', 600, 400], ['#colorPicker', ['opacity'],
                { ...sides('border-%-color', LINE), opacity: '0.5', cursor: 'not-allowed' }]],
        ],
    },
    {
        name: 'nodes and the selection box: ring, hover, recolour, ring moved, selection cleared',
        steps: [
            [['node', 300, 300]],
            [['node', 600, 300]],
            [['select', 1],
                [circleOf(1), ['stroke', 'stroke-width'], { ...RING, fill: BLUE, ...UNHOVERED }],
                [circleOf(2), [], { ...NO_RING, ...UNHOVERED }],
                ['#selectionInfo', [], BOX_HIGHLIGHTED]],
            [['hover', circleOf(1)],
                [circleOf(1), ['filter', 'transform'], { ...RING, ...HOVERED }],
                [labelOf(1), [], UNHOVERED],
                [groupOf(1), [], { opacity: '1', transform: 'none' }]],
            [['pick', '#ff8800'], [circleOf(1), ['fill'], { fill: 'rgb(255, 136, 0)', ...RING, ...HOVERED }]],
            [['park'], [circleOf(1), ['filter', 'transform'], { ...RING, ...UNHOVERED }]],
            [['select', 2],
                [circleOf(1), ['stroke', 'stroke-width'], { ...NO_RING, fill: 'rgb(255, 136, 0)' }],
                [circleOf(2), ['stroke', 'stroke-width'], RING],
                ['#selectionInfo', [], BOX_HIGHLIGHTED]],
            [['click', 450, 500],
                [circleOf(2), ['stroke', 'stroke-width'], NO_RING],
                ['#selectionInfo', [], BOX_PLAIN]],
        ],
    },
];

describe('states and their transitions', () => {
    for (const { name, steps } of scenarios) {
        it(name, () => withPage(async (s) => {
            await recordTransitions(s.page);
            for (const [[action, ...args], ...looks] of steps) {
                const what = `after ${action} ${args.join(' ')}`;
                await takeTransitions(s.page, []);
                await actions[action](s.page, ...args);
                // What shows at once is read before the next frame.
                const atOnce = [];
                for (const [selector, properties, style] of looks) {
                    atOnce.push(properties.length === 0
                        ? await styleOf(s.page, selector, Object.keys(style)) : style);
                }
                const started = await takeTransitions(s.page, looks.map(([selector]) => selector));
                await settle(s.page);
                for (const [i, [selector, properties, style]] of looks.entries()) {
                    const running = started[i];
                    const names = running.map((t) => t.property);
                    if (properties.length === 0) {
                        assert.deepEqual(names, [], `${what}: ${selector} changes at once`);
                        assert.deepEqual(atOnce[i], style, `${what}: ${selector} at once`);
                    }
                    for (const p of properties) {
                        assert.ok(names.includes(p), `${what}: no transition of ${p} on ${selector} (${names})`);
                    }
                    for (const t of running) {
                        assert.deepEqual({ ...t, property: undefined },
                            { property: undefined, duration: 200, easing: 'ease', delay: 0 },
                            `${what}: transition of ${t.property} on ${selector}`);
                    }
                    assert.deepEqual(await styleOf(s.page, selector, Object.keys(style)), style,
                        `${what}: ${selector} once settled`);
                }
            }
        }));
    }

    it('the hover lift moves the button\'s painting by 1 px, not its place in the layout', () =>
        withPage(async (s) => {
            const names = ['rect.top', 'offsetTop'];
            const rest = await styleOf(s.page, '#addNodeBtn', names);
            const box = await styleOf(s.page, '.color-picker-container', names);
            await actions.hover(s.page, '#addNodeBtn');
            await settle(s.page);
            assert.deepEqual(await styleOf(s.page, '#addNodeBtn', names),
                { 'rect.top': rest['rect.top'] - 1, offsetTop: rest.offsetTop });
            assert.deepEqual(await styleOf(s.page, '.color-picker-container', names), box);
        }));
});

// CSS Easing Functions: the progress p at time fraction t of a cubic Bezier
// curve from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2).
function cubicBezier(x1, y1, x2, y2) {
    const coordinate = (a, b, u) => 3 * a * u * (1 - u) ** 2 + 3 * b * u * u * (1 - u) + u ** 3;
    return (t) => {
        let lo = 0;
        let hi = 1;
        for (let i = 0; i < 50; i++) {
            const mid = (lo + hi) / 2;
            if (coordinate(x1, x2, mid) < t) lo = mid; else hi = mid;
        }
        return coordinate(y1, y2, (lo + hi) / 2);
    };
}
const easeOut = cubicBezier(0, 0, 0.58, 1);

describe('appear animation', () => {
    // Near the top-left corner a node hardly travels; near the bottom-right
    // one it travels the whole diagonal.
    const spots = [[40, 40], [500, 316], [960, 593]];
    const times = [0, 60, 150, 240, 290];
    for (const [x, y] of spots) {
        it(`a node made at (${x}, ${y}) grows and fades in from the drawing area's top-left corner over 300 ms, ease-out`,
            () => withPage(async (s) => {
                await park(s.page);
                // Made and paused in one go, so that no slow round trip can
                // let the animation run out first; a real click would also
                // leave the pointer on the new node.
                const samples = await s.page.evaluate(([ms, at]) => {
                    const canvas = document.getElementById('canvas').getBoundingClientRect();
                    document.getElementById('svg').dispatchEvent(new MouseEvent('click', {
                        bubbles: true, clientX: canvas.left + at[0], clientY: canvas.top + at[1],
                    }));
                    const g = document.querySelector('.node');
                    const anims = g.getAnimations();
                    const place = (el) => {
                        const r = el.getBoundingClientRect();
                        return {
                            x: r.left + r.width / 2 - canvas.left, y: r.top + r.height / 2 - canvas.top,
                            width: r.width,
                        };
                    };
                    const out = {
                        animations: anims.map((a) => {
                            const t = a.effect.getTiming();
                            return [a.animationName, t.iterations, t.fill];
                        }),
                        at: [],
                    };
                    const a = anims[0];
                    a.pause();
                    for (const t of ms) {
                        a.currentTime = t;
                        out.at.push({
                            t,
                            opacity: Number(getComputedStyle(g).opacity),
                            circle: place(g.querySelector('circle')),
                            label: place(g.querySelector('text')),
                        });
                    }
                    a.play();
                    return out;
                }, [times, [x, y]]);
                assert.deepEqual(samples.animations, [['nodeAppear', 1, 'none']]);

                await settle(s.page);
                const end = await s.page.evaluate(() => {
                    const g = document.querySelector('.node');
                    const canvas = document.getElementById('canvas').getBoundingClientRect();
                    const r = g.querySelector('circle').getBoundingClientRect();
                    return {
                        running: g.getAnimations().length,
                        opacity: getComputedStyle(g).opacity,
                        transform: getComputedStyle(g).transform,
                        circle: { x: r.left + r.width / 2 - canvas.left, y: r.top + r.height / 2 - canvas.top, width: r.width },
                        labelWidth: g.querySelector('text').getBoundingClientRect().width,
                    };
                });
                assert.deepEqual({ ...end, circle: undefined, labelWidth: undefined },
                    { running: 0, opacity: '1', transform: 'none', circle: undefined, labelWidth: undefined });
                const near = (a, b, tolerance, what) =>
                    assert.ok(Math.abs(a - b) <= tolerance, `${what}: ${a}, expected ${b}`);
                near(end.circle.x, x, 0.01, 'centre x at the end');
                near(end.circle.y, y, 0.01, 'centre y at the end');
                near(end.circle.width, 40, 0.01, 'circle width at the end');

                for (const { t, opacity, circle, label } of samples.at) {
                    const p = easeOut(t / 300);
                    near(opacity, p, 0.002, `opacity at ${t} ms`);
                    near(circle.x, p * x, 0.5, `circle centre x at ${t} ms`);
                    near(circle.y, p * y, 0.5, `circle centre y at ${t} ms`);
                    near(circle.width, p * 40, 0.5, `circle width at ${t} ms`);
                    near(label.x, p * x, 0.5, `label centre x at ${t} ms`);
                    near(label.width, p * end.labelWidth, 0.5, `label width at ${t} ms`);
                }
            }));
    }

    it('does not run again while the group keeps its class: not on selection, hover or recolour', () =>
        withPage(async (s) => {
            await makeNode(s.page, 300, 300);
            await clickNode(s.page, 1);
            await pickColor(s.page, '#00aa11');
            assert.deepEqual(await s.page.evaluate(() =>
                document.querySelector('.node').getAnimations().map((a) => a.animationName ?? a.transitionProperty)), []);
        }));
});

describe('hover', () => {
    // Positions in the drawing area: its centre and near its corners, where a
    // circle scaled about anything but its own centre would slide away.
    const spots = [[500, 316], [30, 30], [970, 30], [30, 603], [970, 603]];
    for (const [x, y] of spots) {
        it(`a hovered circle at (${x}, ${y}) grows by 5% in place`, () => withPage(async (s) => {
            await clickCanvasAt(s.page, x, y);
            const o = await canvasOrigin(s.page);
            await settle(s.page);
            // Move off and back on so the hover state follows the pointer.
            await s.page.mouse.move(o.left + x + 60, o.top + y);
            await settle(s.page);
            await s.page.mouse.move(o.left + x, o.top + y);
            await settle(s.page);
            const box = await s.page.evaluate(() => {
                const r = document.querySelector('.node-circle').getBoundingClientRect();
                return { cx: r.left + r.width / 2, cy: r.top + r.height / 2, width: r.width };
            });
            assert.ok(Math.abs(box.cx - (o.left + x)) < 0.5, `centre x moved to ${box.cx}`);
            assert.ok(Math.abs(box.cy - (o.top + y)) < 0.5, `centre y moved to ${box.cy}`);
            assert.ok(Math.abs(box.width - 42) < 0.5, `width ${box.width}, not 1.05 x 40`);
        }));
    }
});

describe('cursors', () => {
    // What lies under a point decides the cursor there: the computed cursor
    // of the element hit. Points are fractions of an element's box ('end':
    // 2 px inside its right edge); node 100 has a label wider than its circle.
    // OWN is the web view's own cursor for that kind of element, where no
    // rule of the page sets one.
    const OWN = 'own';
    const C = circleOf(100);
    const L = labelOf(100);
    const spots = [
        // what, element, x, y, the element hit there, its cursor with the
        // colour input disabled, enabled
        ['the button', '#addNodeBtn', 0.5, 0.5, 'button', 'pointer', 'pointer'],
        ['the button\'s "+"', '.btn-icon', 0.5, 0.5, 'span', 'pointer', 'pointer'],
        ['the caption "Color:"', '.color-picker-container label', 0.5, 0.5, 'label', OWN, OWN],
        ['the colour box beside the input', '.color-picker-container', 0.03, 0.5, 'div', OWN, OWN],
        ['the toolbar between its groups', '.toolbar', 0.6, 0.1, 'div', OWN, OWN],
        ['the selection box', '#selectionInfo', 0.5, 0.5, 'span', OWN, OWN],
        ['the colour input', '#colorPicker', 0.5, 0.5, 'input', 'not-allowed', 'pointer'],
        ['an empty spot of the drawing area', '#canvas', 0.9, 0.9, 'svg', 'crosshair', 'crosshair'],
        ['a circle, clear of its label', C, 0.5, 0.15, 'circle', 'pointer', 'pointer'],
        ['a label over its own circle', L, 0.5, 0.5, 'circle', 'pointer', 'pointer'],
        ['a label where it overhangs its circle', L, 'end', 0.5, 'svg', 'crosshair', 'crosshair'],
    ];

    // [cursor, kind of element] at each spot.
    function cursors(page) {
        return page.evaluate((rows) => Object.fromEntries(rows.map(([what, sel, fx, fy]) => {
            const r = document.querySelector(sel).getBoundingClientRect();
            const x = fx === 'end' ? r.right - 2 : r.left + fx * r.width;
            const hit = document.elementFromPoint(x, r.top + fy * r.height);
            return [what, [getComputedStyle(hit).cursor, hit.localName]];
        })), spots);
    }

    it('each spot shows the cursor of what lies under it, with the colour input disabled and enabled', () =>
        withPage(async (s) => {
            // Three-digit labels are wider than a circle in any of the listed
            // families; the nodes before are made on one spot off to the side.
            await s.page.evaluate(() => {
                for (let i = 0; i < 99; i++) document.getElementById('addNodeBtn').click();
            });
            await makeNode(s.page, 300, 200);
            const disabled = await cursors(s.page);
            await selectNode(s.page, 100);
            await settle(s.page);
            const enabled = await cursors(s.page);
            const own = await ownStyles(s.context, [...new Set(spots.map((row) => row[4]))], 'cursor');
            const expected = (column) => Object.fromEntries(spots.map((row) =>
                [row[0], [row[column] === OWN ? own[row[4]] : row[column], row[4]]]));
            assert.deepEqual(disabled, expected(5));
            assert.deepEqual(enabled, expected(6));
        }));
});

function scrollState(page) {
    return page.evaluate(() => {
        const root = document.scrollingElement;
        window.scrollTo(300, 300);
        return {
            overflowX: root.scrollWidth - root.clientWidth,
            overflowY: root.scrollHeight - root.clientHeight,
            scrollBarWidth: window.innerWidth - document.documentElement.clientWidth,
            scrollBarHeight: window.innerHeight - document.documentElement.clientHeight,
            scrolled: [window.scrollX, window.scrollY],
        };
    });
}

describe('layout', () => {
    const sizes = [
        { width: 1000, height: 700 },
        { width: 800, height: 600 },
    ];
    for (const viewport of sizes) {
        it(`at ${viewport.width} x ${viewport.height}: one 67 px toolbar row, the drawing area fills the rest, nothing scrolls`,
            () => withPage(async (s) => {
                const boxes = await s.page.evaluate(() => {
                    const rect = (target) => {
                        const r = target.getBoundingClientRect();
                        return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right };
                    };
                    const of = (sel) => rect(document.querySelector(sel));
                    // The words of a text node, without the white space around them.
                    const words = (node) => {
                        const range = document.createRange();
                        const start = node.data.search(/\S/);
                        range.setStart(node, start);
                        range.setEnd(node, start + node.data.trim().length);
                        return rect(range);
                    };
                    const button = document.getElementById('addNodeBtn');
                    return {
                        toolbar: of('.toolbar'),
                        button: of('#addNodeBtn'),
                        plus: of('.btn-icon'),
                        addNode: words([...button.childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.data.trim())),
                        colorBox: of('.color-picker-container'),
                        caption: words(document.querySelector('label').firstChild),
                        input: of('#colorPicker'),
                        selection: of('#selectionInfo'),
                        canvas: of('#canvas'),
                        svg: of('#svg'),
                    };
                });
                const area = (b) => ({ left: b.left, top: b.top, width: b.width, height: b.height });
                assert.deepEqual(area(boxes.toolbar), { left: 0, top: 0, width: viewport.width, height: 67 });
                const drawing = { left: 0, top: 67, width: viewport.width, height: viewport.height - 67 };
                assert.deepEqual(area(boxes.canvas), drawing);
                assert.deepEqual(area(boxes.svg), drawing);

                // One row: all three items centred on the same line, the
                // selection box at the right padding edge.
                const middle = (b) => b.top + b.height / 2;
                for (const item of ['button', 'colorBox', 'selection']) {
                    assert.ok(Math.abs(middle(boxes[item]) - 33) < 1, `${item} off the row`);
                }
                assert.equal(boxes.selection.right, viewport.width - 20);
                assert.ok(boxes.selection.width >= 150, `selection box ${boxes.selection.width} px wide`);
                // Gaps along the row, from the left padding edge.
                const near = (a, b, what) => assert.ok(Math.abs(a - b) < 0.5, `${what}: ${a}, expected ${b}`);
                near(boxes.button.left, 20, 'button from the left edge');
                near(boxes.plus.left - boxes.button.left, 16, 'button padding before "+"');
                near(boxes.addNode.left - boxes.plus.right, 6, 'gap between "+" and "Add Node"');
                near(boxes.button.right - boxes.addNode.right, 16, 'button padding after "Add Node"');
                near(boxes.plus.height, 18, 'height of "+" (line height 1 at 18 px)');
                near(boxes.colorBox.left - boxes.button.right, 16, 'gap between the button and the colour box');
                near(boxes.caption.left - boxes.colorBox.left, 13, 'colour box border and padding before "Color:"');
                near(boxes.input.left - boxes.caption.right, 8, 'gap between "Color:" and the input');
                near(boxes.colorBox.right - boxes.input.right, 13, 'colour box padding and border after the input');
                assert.deepEqual([boxes.input.width, boxes.input.height, boxes.colorBox.height], [40, 28, 42]);

                // A node cut off at the bottom-right edge makes nothing scroll.
                await clickCanvasAt(s.page, viewport.width - 5, viewport.height - 67 - 5);
                await settle(s.page);
                assert.deepEqual(await scrollState(s.page), {
                    overflowX: 0, overflowY: 0, scrollBarWidth: 0, scrollBarHeight: 0, scrolled: [0, 0],
                });
            }, viewport));
    }
});

describe('stacking', () => {
    it('the toolbar\'s shadow lies over the top of the drawing area and over a node there', () =>
        withPage(async (s) => {
            // The node's top is cut off by the edge; its label lies lower.
            await makeNode(s.page, 500, 15);
            const o = await canvasOrigin(s.page);
            const shot = decodePng(await s.page.screenshot({
                clip: { x: 480, y: o.top, width: 21, height: 8 },
            }));
            const empty = (y) => shot.pixel(0, y);
            const node = (y) => shot.pixel(20, y);
            // Black at 5% opacity, 2 px down with a 4 px blur: darkest just
            // under the toolbar, gone a few pixels lower.
            assert.deepEqual(empty(7), [255, 255, 255], 'white below the shadow');
            assert.deepEqual(node(7), [74, 144, 226], 'the node\'s fill below the shadow');
            const [r, g, b] = empty(0);
            assert.ok(r === g && g === b && r >= 242 && r <= 251,
                `the drawing area's top row under the shadow: ${empty(0)}`);
            assert.ok(node(0).every((c, i) => c < node(7)[i] && c >= node(7)[i] * 0.95),
                `the node's top row under the shadow: ${node(0)}`);
        }));
});

describe('the caption and the colour input', () => {
    it('a click on "Color:" acts as a click on the input, and does nothing while it is disabled', () =>
        withPage(async (s) => {
            await makeNode(s.page, 300, 300);
            // Record clicks that reach the input; the chooser stays shut.
            await s.page.evaluate(() => {
                window.inputClicks = [];
                document.getElementById('colorPicker').addEventListener('click', (e) => {
                    window.inputClicks.push(e.target.id);
                    e.preventDefault();
                });
            });
            const caption = await centreOf(s.page, '.color-picker-container label');
            await s.page.mouse.click(caption.x, caption.y);
            assert.deepEqual(await s.page.evaluate(() => window.inputClicks), [], 'while disabled');
            await selectNode(s.page, 1);
            await s.page.mouse.click(caption.x, caption.y);
            assert.deepEqual(await s.page.evaluate(() => window.inputClicks), ['colorPicker'], 'once enabled');
        }));
});

describe('texts', () => {
    it('node labels cannot be selected as text', () => withPage(async (s) => {
        await makeNode(s.page, 300, 300);
        const selected = await s.page.evaluate(() => {
            const selection = getSelection();
            selection.selectAllChildren(document.body);
            const all = selection.toString();
            selection.selectAllChildren(document.getElementById('svg'));
            return { all: all.includes('Add Node'), drawing: selection.toString().trim() };
        });
        assert.deepEqual(selected, { all: true, drawing: '' });
    }));

    it('the visible texts are "+", "Add Node", "Color:" and "No node selected", each drawn', () =>
        withPage(async (s) => {
            const texts = await s.page.evaluate(() => {
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                const out = [];
                for (let n = walker.nextNode(); n; n = walker.nextNode()) {
                    if (!n.data.trim()) continue;
                    const range = document.createRange();
                    range.selectNodeContents(n);
                    const r = range.getBoundingClientRect();
                    out.push([n.parentElement.localName, n.data.trim(), r.width > 0 && r.height > 0]);
                }
                return out;
            });
            assert.deepEqual(texts, [
                ['span', '+', true],
                ['button', 'Add Node', true],
                ['label', 'Color:', true],
                ['span', 'No node selected', true],
            ]);
        }));
});

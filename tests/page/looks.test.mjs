// Layout and the looks that tell the user something: the toolbar row, the
// drawing area's size, the disabled input, the selection ring and box, and
// circles that grow in place under the pointer.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
    settle, clickCanvasAt, clickNode, canvasOrigin, pageTests,
} from './harness.mjs';

const withPage = pageTests();

function computed(page, selector, props) {
    return page.evaluate(([sel, names]) => {
        const cs = getComputedStyle(document.querySelector(sel));
        return Object.fromEntries(names.map((n) => [n, cs.getPropertyValue(n)]));
    }, [selector, props]);
}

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
                    const rect = (sel) => {
                        const r = document.querySelector(sel).getBoundingClientRect();
                        return { left: r.left, top: r.top, width: r.width, height: r.height };
                    };
                    return {
                        toolbar: rect('.toolbar'),
                        button: rect('#addNodeBtn'),
                        colorBox: rect('.color-picker-container'),
                        selection: rect('#selectionInfo'),
                        canvas: rect('#canvas'),
                        svg: rect('#svg'),
                    };
                });
                assert.deepEqual(boxes.toolbar, { left: 0, top: 0, width: viewport.width, height: 67 });
                const area = { left: 0, top: 67, width: viewport.width, height: viewport.height - 67 };
                assert.deepEqual(boxes.canvas, area);
                assert.deepEqual(boxes.svg, area);

                // One row: all three items centred on the same line, the
                // selection box at the right padding edge.
                const middle = (b) => b.top + b.height / 2;
                for (const item of ['button', 'colorBox', 'selection']) {
                    assert.ok(Math.abs(middle(boxes[item]) - 33) < 1, `${item} off the row`);
                }
                assert.equal(boxes.colorBox.height, 42);
                assert.ok(boxes.button.left + boxes.button.width < boxes.colorBox.left);
                assert.equal(boxes.selection.left + boxes.selection.width, viewport.width - 20);
                assert.ok(boxes.selection.width >= 150);

                // A node cut off at the bottom-right edge makes nothing scroll.
                await clickCanvasAt(s.page, viewport.width - 5, viewport.height - 67 - 5);
                await settle(s.page);
                assert.deepEqual(await scrollState(s.page), {
                    overflowX: 0, overflowY: 0, scrollBarWidth: 0, scrollBarHeight: 0, scrolled: [0, 0],
                });
            }, viewport));
    }
});

describe('states that carry meaning', () => {
    it('the colour input is dimmed with the not-allowed cursor while disabled, plain once enabled',
        () => withPage(async (s) => {
            const props = ['opacity', 'cursor'];
            assert.deepEqual(await computed(s.page, '#colorPicker', props),
                { opacity: '0.5', cursor: 'not-allowed' });
            await clickCanvasAt(s.page, 300, 300);
            await clickNode(s.page, 1);
            await settle(s.page);
            assert.deepEqual(await computed(s.page, '#colorPicker', props),
                { opacity: '1', cursor: 'pointer' });
        }));

    it('a selected circle wears the gold ring, hovered or not; others keep the white stroke',
        () => withPage(async (s) => {
            await clickCanvasAt(s.page, 300, 300);
            await clickCanvasAt(s.page, 600, 300);
            await clickNode(s.page, 1);
            const props = ['stroke', 'stroke-width'];
            const gold = { stroke: 'rgb(255, 215, 0)', 'stroke-width': '3px' };
            const white = { stroke: 'rgb(255, 255, 255)', 'stroke-width': '2px' };
            await settle(s.page);
            assert.deepEqual(await computed(s.page, '[data-node-id="1"] circle', props), gold);
            assert.deepEqual(await computed(s.page, '[data-node-id="2"] circle', props), white);
            await s.page.mouse.move(10, 400);
            await settle(s.page);
            assert.deepEqual(await computed(s.page, '[data-node-id="1"] circle', props), gold);
            await clickCanvasAt(s.page, 450, 500);
            await settle(s.page);
            assert.deepEqual(await computed(s.page, '[data-node-id="1"] circle', props), white);
        }));

    it('the selection box switches at once between plain and highlighted', () => withPage(async (s) => {
        const props = ['border-top-color', 'background-color', 'color', 'font-weight'];
        const plain = {
            'border-top-color': 'rgb(225, 228, 232)', 'background-color': 'rgb(255, 255, 255)',
            color: 'rgb(88, 96, 105)', 'font-weight': '400',
        };
        assert.deepEqual(await computed(s.page, '#selectionInfo', props), plain);
        await clickCanvasAt(s.page, 300, 300);
        await clickNode(s.page, 1);
        // No settling: the box has no transition.
        assert.deepEqual(await computed(s.page, '#selectionInfo', props), {
            'border-top-color': 'rgb(255, 215, 0)', 'background-color': 'rgb(255, 254, 240)',
            color: 'rgb(36, 41, 46)', 'font-weight': '500',
        });
        await clickCanvasAt(s.page, 600, 300);
        assert.deepEqual(await computed(s.page, '#selectionInfo', props), plain);
    }));

    it('labels take no pointer events and cannot be selected as text', () => withPage(async (s) => {
        await clickCanvasAt(s.page, 300, 300);
        assert.deepEqual(await computed(s.page, '.node-label', ['pointer-events', 'user-select']),
            { 'pointer-events': 'none', 'user-select': 'none' });
    }));

    it('a new node runs the 300 ms appear animation once and then stands at its place', () =>
        withPage(async (s) => {
            await clickCanvasAt(s.page, 300, 300);
            const running = await s.page.evaluate(() =>
                document.querySelector('.node').getAnimations().map((a) =>
                    [a.animationName, a.effect.getTiming().duration, a.effect.getTiming().iterations]));
            assert.deepEqual(running, [['nodeAppear', 300, 1]]);
            await settle(s.page);
            assert.deepEqual(await s.page.evaluate(() => {
                const g = document.querySelector('.node');
                return [g.getAnimations().length, getComputedStyle(g).opacity, getComputedStyle(g).transform];
            }), [0, '1', 'none']);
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

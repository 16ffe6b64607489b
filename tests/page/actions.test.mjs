// What the user can do on the page, and what the page then shows and logs.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
    settle, waitForLogs, clickCanvasAt, clickNode,
    pickColor, pageTests,
} from './harness.mjs';

const SVG_NS = 'http://www.w3.org/2000/svg';
const STARTUP = 'Plexa PoC initialized';

const withPage = pageTests();

// Everything the page shows about its nodes and the toolbar, plus the state
// record, so each case can be checked as a whole.
function observe(page) {
    return page.evaluate(() => {
        const attrs = (el) => [...el.attributes].map((a) => [a.name, a.value]);
        const box = document.getElementById('selectionInfo');
        const input = document.getElementById('colorPicker');
        return {
            nodes: [...document.getElementById('svg').children].map((g) => ({
                tag: g.localName,
                ns: g.namespaceURI,
                attrs: attrs(g),
                parts: [...g.children].map((el) => ({
                    tag: el.localName, ns: el.namespaceURI, attrs: attrs(el), text: el.textContent,
                })),
            })),
            box: { text: box.textContent, class: box.getAttribute('class') },
            input: { disabled: input.disabled, value: input.value },
            /* global state */
            state: {
                selectedNodeId: state.selectedNodeId,
                nodeCounter: state.nodeCounter,
                nodes: state.nodes.map((n) => ({ ...n })),
            },
        };
    });
}

// The observation that a list of [id, x, y, fill] and the selected id imply.
function expected(nodes, selected) {
    const sel = nodes.find(([id]) => id === selected);
    return {
        nodes: nodes.map(([id, x, y, fill]) => ({
            tag: 'g',
            ns: SVG_NS,
            attrs: [['class', 'node node-appear'], ['data-node-id', String(id)]],
            parts: [
                {
                    tag: 'circle', ns: SVG_NS, text: '',
                    attrs: [
                        ['class', id === selected ? 'node-circle selected' : 'node-circle'],
                        ['cx', String(x)], ['cy', String(y)], ['r', '20'], ['fill', fill],
                        ['stroke', 'white'], ['stroke-width', '2'],
                    ],
                },
                {
                    tag: 'text', ns: SVG_NS, text: `Node ${id}`,
                    attrs: [['class', 'node-label'], ['x', String(x)], ['y', String(y)]],
                },
            ],
        })),
        box: sel
            ? { text: `Selected: Node ${selected}`, class: 'selection-info has-selection' }
            : { text: 'No node selected', class: 'selection-info' },
        input: sel
            ? { disabled: false, value: sel[3].toLowerCase() }
            : { disabled: true, value: '#4a90e2' },
        state: {
            selectedNodeId: selected,
            nodeCounter: nodes.length,
            nodes: nodes.map(([id, x, y, color]) => ({ id, x, y, color, label: `Node ${id}` })),
        },
    };
}

const steps = {
    click: (s, x, y) => clickCanvasAt(s.page, x, y),
    node: (s, id) => clickNode(s.page, id),
    button: (s) => s.page.click('#addNodeBtn'),
    key: async (s, key) => {
        await s.page.focus('#addNodeBtn');
        await s.page.keyboard.press(key);
    },
    pick: (s, value) => pickColor(s.page, value),
    viewport: (s, width, height) => s.page.setViewportSize({ width, height }),
    picker: async (s, value) => {
        assert.equal(await s.page.inputValue('#colorPicker'), value, 'colour input mid-way');
    },
};

const B = '#4A90E2';
const cases = [
    {
        name: 'click on an empty spot makes Node 1 centred on the point, not selected',
        steps: [['click', 200, 150]],
        nodes: [[1, 200, 150, B]], selected: null,
        logs: ['Created Node 1 at (200, 150)'],
    },
    {
        name: 'click on an empty spot clears the selection before making its node',
        steps: [['click', 200, 150], ['node', 1], ['click', 600, 400]],
        nodes: [[1, 200, 150, B], [2, 600, 400, B]], selected: null,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1', 'Created Node 2 at (600, 400)'],
    },
    {
        name: 'input events with nothing selected are ignored; the next empty click resets the input',
        steps: [['click', 200, 150], ['pick', '#00FF00'], ['click', 600, 400]],
        nodes: [[1, 200, 150, B], [2, 600, 400, B]], selected: null,
        logs: ['Created Node 1 at (200, 150)', 'Created Node 2 at (600, 400)'],
    },
    {
        name: '"Add Node" by mouse makes a node at the centre of the drawing area',
        steps: [['button']],
        nodes: [[1, 500, 316.5, B]], selected: null,
        logs: ['Created Node 1 at (500, 317)'],
    },
    {
        name: '"Add Node" by Enter while the button has the focus',
        steps: [['key', 'Enter']],
        nodes: [[1, 500, 316.5, B]], selected: null,
        logs: ['Created Node 1 at (500, 317)'],
    },
    {
        name: '"Add Node" by Space while the button has the focus',
        steps: [['key', 'Space']],
        nodes: [[1, 500, 316.5, B]], selected: null,
        logs: ['Created Node 1 at (500, 317)'],
    },
    {
        name: '"Add Node" keeps the selection and its new node is not selected',
        steps: [['click', 200, 150], ['node', 1], ['button']],
        nodes: [[1, 200, 150, B], [2, 500, 316.5, B]], selected: 1,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1', 'Created Node 2 at (500, 317)'],
    },
    {
        name: '"Add Node" uses the size at the press; halves stay in the record and round up in the line',
        steps: [['button'], ['viewport', 801, 601], ['button']],
        nodes: [[1, 500, 316.5, B], [2, 400.5, 267, B]], selected: null,
        logs: ['Created Node 1 at (500, 317)', 'Created Node 2 at (401, 267)'],
    },
    {
        name: 'click on a circle selects its node and makes none',
        steps: [['click', 200, 150], ['node', 1]],
        nodes: [[1, 200, 150, B]], selected: 1,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1'],
    },
    {
        name: 'click on the selected node again writes the selection line again',
        steps: [['click', 200, 150], ['node', 1], ['node', 1]],
        nodes: [[1, 200, 150, B]], selected: 1,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1', 'Selected Node 1'],
    },
    {
        name: 'selecting another node moves the ring',
        steps: [['click', 200, 150], ['click', 600, 400], ['node', 1], ['node', 2]],
        nodes: [[1, 200, 150, B], [2, 600, 400, B]], selected: 2,
        logs: ['Created Node 1 at (200, 150)', 'Created Node 2 at (600, 400)',
            'Selected Node 1', 'Selected Node 2'],
    },
    {
        name: 'every input event recolours the selected node with the lower-case value',
        steps: [['click', 200, 150], ['node', 1], ['pick', '#FF8800'], ['pick', '#00aa11']],
        nodes: [[1, 200, 150, '#00aa11']], selected: 1,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1',
            'Changed Node 1 color to #ff8800', 'Changed Node 1 color to #00aa11'],
    },
    {
        name: 'selecting shows each node its own colour; recolour goes to the node selected then',
        steps: [
            ['click', 200, 150], ['click', 600, 400], ['node', 1], ['pick', '#FF0000'],
            ['node', 2], ['picker', '#4a90e2'], ['pick', '#0000ff'], ['node', 1],
        ],
        nodes: [[1, 200, 150, '#ff0000'], [2, 600, 400, '#0000ff']], selected: 1,
        logs: ['Created Node 1 at (200, 150)', 'Created Node 2 at (600, 400)', 'Selected Node 1',
            'Changed Node 1 color to #ff0000', 'Selected Node 2', 'Changed Node 2 color to #0000ff',
            'Selected Node 1'],
    },
    {
        name: 'recolouring is ignored once the selection is cleared',
        steps: [
            ['click', 200, 150], ['node', 1], ['click', 600, 400], ['pick', '#ff0000'],
            ['click', 700, 100],
        ],
        nodes: [[1, 200, 150, B], [2, 600, 400, B], [3, 700, 100, B]], selected: null,
        logs: ['Created Node 1 at (200, 150)', 'Selected Node 1', 'Created Node 2 at (600, 400)',
            'Created Node 3 at (700, 100)'],
    },
    {
        name: 'nodes on one spot: only the newest can be clicked',
        steps: [['button'], ['button'], ['node', 1]],
        nodes: [[1, 500, 316.5, B], [2, 500, 316.5, B]], selected: 2,
        logs: ['Created Node 1 at (500, 317)', 'Created Node 2 at (500, 317)', 'Selected Node 2'],
    },
    {
        name: 'overlapping circles: the newest takes the click, selecting brings none to the front',
        steps: [
            ['click', 300, 300], ['click', 330, 300], ['click', 315, 300],
            ['click', 293, 300], ['click', 315, 300],
        ],
        nodes: [[1, 300, 300, B], [2, 330, 300, B]], selected: 2,
        logs: ['Created Node 1 at (300, 300)', 'Created Node 2 at (330, 300)',
            'Selected Node 2', 'Selected Node 1', 'Selected Node 2'],
    },
    {
        name: 'ids and labels count up whichever way nodes are made',
        steps: [['click', 100, 100], ['button'], ['key', 'Enter'], ['click', 700, 500], ['key', 'Space']],
        nodes: [[1, 100, 100, B], [2, 500, 316.5, B], [3, 500, 316.5, B], [4, 700, 500, B],
            [5, 500, 316.5, B]],
        selected: null,
        logs: ['Created Node 1 at (100, 100)', 'Created Node 2 at (500, 317)',
            'Created Node 3 at (500, 317)', 'Created Node 4 at (700, 500)',
            'Created Node 5 at (500, 317)'],
    },
];

describe('user actions', () => {
    for (const c of cases) {
        it(c.name, () => withPage(async (s) => {
            for (const [op, ...args] of c.steps) {
                await steps[op](s, ...args);
            }
            await settle(s.page);
            const logs = [STARTUP, ...c.logs];
            assert.deepEqual(await waitForLogs(s, logs.length), logs);
            assert.deepEqual(await observe(s.page), expected(c.nodes, c.selected));
        }));
    }
});

describe('page at load', () => {
    it('shows the markup state: nothing selected, input disabled at the default, empty drawing', () =>
        withPage(async (s) => {
            assert.deepEqual(await waitForLogs(s, 1), [STARTUP]);
            assert.deepEqual(await observe(s.page), expected([], null));
            const svg = await s.page.evaluate(() => {
                const el = document.getElementById('svg');
                return {
                    elements: el.childElementCount,
                    comments: [...el.childNodes].filter((n) => n.nodeType === Node.COMMENT_NODE)
                        .map((n) => n.data.trim()),
                    viewBox: el.getAttribute('viewBox'),
                };
            });
            assert.deepEqual(svg, { elements: 0, comments: ['Nodes will be rendered here'], viewBox: null });
        }));

    it('is a standards-mode document whose head and script element are as the shell serves them', () =>
        withPage(async (s) => {
            const doc = await s.page.evaluate(() => ({
                mode: document.compatMode,
                lang: document.documentElement.lang,
                title: document.title,
                head: [...document.head.children].map((el) =>
                    [el.localName, ...[...el.attributes].map((a) => `${a.name}=${a.value}`)]),
                last: (() => {
                    const el = document.body.lastElementChild;
                    return [el.localName, ...[...el.attributes].map((a) => a.name)];
                })(),
                ids: ['addNodeBtn', 'colorPicker', 'selectionInfo', 'canvas', 'svg']
                    .map((id) => document.querySelectorAll(`#${id}`).length),
            }));
            assert.deepEqual(doc, {
                mode: 'CSS1Compat',
                lang: 'en',
                title: 'Plexa PoC - Graph Visualization',
                head: [
                    ['meta', 'charset=UTF-8'],
                    ['meta', 'name=viewport', 'content=width=device-width, initial-scale=1.0'],
                    ['meta', 'name=description', 'content=Plexa PoC - Simple Graph Visualization Demo'],
                    ['title'],
                    ['link', 'rel=stylesheet', 'href=styles.css'],
                ],
                last: ['script', 'src'],
                ids: [1, 1, 1, 1, 1],
            });
        }));
});

describe('labels', () => {
    it('a click on a label over its own circle selects that node', () => withPage(async (s) => {
        await clickCanvasAt(s.page, 400, 200);
        await settle(s.page);
        const target = await s.page.evaluate(() => {
            const r = document.querySelector('.node-label').getBoundingClientRect();
            return document.elementFromPoint(r.left + 3, r.top + r.height / 2).getAttribute('class');
        });
        assert.equal(target, 'node-circle');
        await clickNode(s.page, 1);
        assert.equal(await s.page.textContent('#selectionInfo'), 'Selected: Node 1');
    }));

    it('a click on the part of a label that overhangs its circle makes a new node', () =>
        withPage(async (s) => {
            // Three-digit labels are wider than a circle in any of the listed
            // families; the ones before are made off to the side.
            await s.page.evaluate(() => {
                for (let i = 0; i < 99; i++) document.getElementById('addNodeBtn').click();
            });
            await clickCanvasAt(s.page, 300, 200);
            await settle(s.page);
            const spot = await s.page.evaluate(() => {
                const canvasRect = document.getElementById('canvas').getBoundingClientRect();
                const label = document.querySelector('[data-node-id="100"] .node-label');
                const r = label.getBoundingClientRect();
                // Halfway between the circle's painted edge (radius 20 plus
                // half the stroke) and the end of the text.
                const halfWidth = r.width / 2;
                const x = Math.round(300 + (21 + halfWidth) / 2);
                return {
                    x, y: 200, halfWidth,
                    under: document.elementFromPoint(canvasRect.left + x, canvasRect.top + 200).id,
                };
            });
            assert.ok(spot.halfWidth > 23, `label too narrow to overhang: ${spot.halfWidth}`);
            assert.equal(spot.under, 'svg', 'the overhang lies over the empty drawing area');

            await clickCanvasAt(s.page, spot.x, spot.y);
            await settle(s.page);
            const logs = await waitForLogs(s, 102);
            assert.deepEqual(logs.slice(100), [
                'Created Node 100 at (300, 200)', `Created Node 101 at (${spot.x}, 200)`,
            ]);
            assert.equal(await s.page.textContent('#selectionInfo'), 'No node selected');
        }));
});

describe('requests', () => {
    it('the page loads the three files and nothing else while it is used', () => withPage(async (s) => {
        await clickCanvasAt(s.page, 200, 150);
        await clickNode(s.page, 1);
        await pickColor(s.page, '#123456');
        await s.page.click('#addNodeBtn');
        await s.page.mouse.move(500, 383);
        await settle(s.page);
        assert.deepEqual([...s.requests].sort(), [
            'http://app.localhost/', 'http://app.localhost/app.js', 'http://app.localhost/styles.css',
        ]);
    }));
});

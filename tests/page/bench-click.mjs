// Times the page's handling of one click at 1,000 and 5,000 nodes, in
// Chromium: a click on the empty area (clear selection + make a node) and a
// click on a circle (select it). Every selection walks all circles and the
// node list, so the cost is expected to grow with the node count; the ratio
// against the 1,000-node figure shows by how much.
//
//   node bench-click.mjs            (not part of the tests)
import { launchBrowser, openPage } from './harness.mjs';

const SIZES = [1000, 5000];
const SAMPLES = 21;
const CLICKS_PER_SAMPLE = 20; // performance.now() is coarse outside isolation

async function measure(browser, count) {
    const session = await openPage(browser);
    const { page } = session;
    try {
        return await page.evaluate(async ([n, samples, perSample]) => {
            const svgEl = document.getElementById('svg');
            const canvasEl = document.getElementById('canvas');
            const rect = canvasEl.getBoundingClientRect();
            // Spread the nodes over the drawing area but keep the left column
            // free, so that the empty-area clicks below hit nothing.
            for (let i = 0; i < n; i++) {
                createNode(60 + ((i * 37) % (rect.width - 80)), 20 + ((i * 53) % (rect.height - 40)));
            }
            await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));

            const click = (target, x, y) => target.dispatchEvent(new MouseEvent('click', {
                bubbles: true, cancelable: true, clientX: rect.left + x, clientY: rect.top + y,
            }));
            const last = svgEl.lastElementChild.querySelector('.node-circle');
            const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

            const run = (fn) => {
                const times = [];
                for (let s = 0; s < samples; s++) {
                    const t0 = performance.now();
                    for (let k = 0; k < perSample; k++) fn(k);
                    times.push((performance.now() - t0) / perSample);
                }
                return median(times);
            };
            // Warm up both paths once before timing.
            click(svgEl, 10, 10);
            click(last, Number(last.getAttribute('cx')), Number(last.getAttribute('cy')));
            const circleMs = run(() =>
                click(last, Number(last.getAttribute('cx')), Number(last.getAttribute('cy'))));
            const emptyMs = run((k) => click(svgEl, 10, 10 + (k % 20)));
            return { emptyMs, circleMs };
        }, [count, SAMPLES, CLICKS_PER_SAMPLE]);
    } finally {
        await session.context.close();
    }
}

const browser = await launchBrowser();
try {
    const results = [];
    for (const n of SIZES) {
        results.push({ n, ...(await measure(browser, n)) });
    }
    const base = results[0];
    console.log('nodes  empty-area click (ms)  circle click (ms)  ratio empty  ratio circle');
    for (const r of results) {
        console.log([
            String(r.n).padStart(5),
            r.emptyMs.toFixed(4).padStart(24),
            r.circleMs.toFixed(4).padStart(18),
            (r.emptyMs / base.emptyMs).toFixed(2).padStart(12),
            (r.circleMs / base.circleMs).toFixed(2).padStart(13),
        ].join(''));
    }
    console.log(`(median of ${SAMPLES} samples of ${CLICKS_PER_SAMPLE} dispatched clicks; ratios against ${base.n} nodes)`);
} finally {
    await browser.close();
}

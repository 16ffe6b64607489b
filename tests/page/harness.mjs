// Opens the page in Debian's Chromium, served from the real dist/ files the
// way the application's asset handler answers them.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const distDir = path.resolve(here, '../../dist');
export const ORIGIN = 'http://app.localhost';
export const PAGE_FILES = ['index.html', 'styles.css', 'app.js'];

const ASSETS = new Map([
    ['/', ['index.html', 'text/html']],
    ['/index.html', ['index.html', 'text/html']],
    ['/styles.css', ['styles.css', 'text/css']],
    ['/app.js', ['app.js', 'text/javascript']],
]);

// Playwright gives every launch a fresh temporary profile (and refuses a
// --user-data-dir argument), so the profile part of the flag set is its own.
export function launchBrowser() {
    return chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: [
            '--headless',
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });
}

// Loads the page in a fresh context and records what it does: console lines,
// script errors and every request it makes (anything but the three files is
// aborted and kept in `strays`).
export async function openPage(browser, viewport = { width: 1000, height: 700 }) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const session = { page, context, logs: [], errors: [], requests: [], strays: [] };

    page.on('console', (msg) => {
        if (msg.type() === 'log') {
            session.logs.push(msg.text());
        } else {
            session.errors.push(`console.${msg.type()}: ${msg.text()}`);
        }
    });
    page.on('pageerror', (err) => session.errors.push(`page error: ${err.message}`));
    page.on('request', (req) => session.requests.push(req.url()));

    await page.route('**/*', async (route) => {
        const url = new URL(route.request().url());
        const asset = url.origin === ORIGIN ? ASSETS.get(url.pathname) : undefined;
        if (!asset) {
            session.strays.push(url.href);
            await route.abort();
            return;
        }
        const [file, contentType] = asset;
        await route.fulfill({
            status: 200,
            contentType,
            body: await readFile(path.join(distDir, file)),
        });
    });

    await page.goto(`${ORIGIN}/`);
    return session;
}

// Waits until every running animation and transition (appear, hover, ring,
// fades) has ended, so the drawing stands still before it is clicked or read.
export function settle(page) {
    return page.evaluate(() =>
        Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
}

// Console lines travel asynchronously; wait until `count` lines are in.
export async function waitForLogs(session, count, timeoutMs = 2000) {
    const deadline = Date.now() + timeoutMs;
    while (session.logs.length < count && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
    // One round trip so that a stray extra line would be in as well.
    await session.page.evaluate(() => 0);
    return session.logs;
}

export async function canvasOrigin(page) {
    return page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
}

// Clicks a point given relative to the drawing area's top-left corner.
export async function clickCanvasAt(page, x, y) {
    await settle(page);
    const o = await canvasOrigin(page);
    await page.mouse.click(o.left + x, o.top + y);
}

// Clicks the centre of node `id`'s circle (where its label lies too).
export async function clickNode(page, id) {
    await settle(page);
    const c = await page.evaluate((nodeId) => {
        const circle = document.querySelector(`[data-node-id="${nodeId}"] circle`);
        return { x: Number(circle.getAttribute('cx')), y: Number(circle.getAttribute('cy')) };
    }, id);
    await clickCanvasAt(page, c.x, c.y);
}

// Raises input events on the colour input, as the chooser does while the user
// picks; the value is set first, as the browser does.
export function pickColor(page, value) {
    return page.evaluate((v) => {
        const input = document.getElementById('colorPicker');
        input.value = v;
        input.dispatchEvent(new Event('input', { bubbles: true }));
    }, value);
}

// One browser per test file; every test gets a fresh page in its own context
// and ends by checking that the page requested nothing but its three files
// and reported no error.
export function pageTests() {
    let browser;
    before(async () => { browser = await launchBrowser(); });
    after(async () => { await browser?.close(); });

    return async function withPage(fn, viewport) {
        const session = await openPage(browser, viewport);
        try {
            await fn(session);
            assert.deepEqual(session.strays, [], 'requests other than the page files');
            assert.deepEqual(session.errors, [], 'errors in the page');
        } finally {
            await session.context.close();
        }
    };
}

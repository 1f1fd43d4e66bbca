// What the browser tests share: a static server on 127.0.0.1 for the built site, headless
// Chromium (Debian's, found on PATH or in $CHROMIUM), and the native programs the page is
// compared with.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const siteDir = process.env.KALVOR_SITE || path.join(sourceDir, 'build/web/site');
export const nativeBin = process.env.KALVOR_NATIVE_BIN || path.join(sourceDir, 'build/release/bin');

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.mod': 'application/octet-stream', '.MOD': 'application/octet-stream',
};

// Serves `root` (and `extra`: name -> file) on 127.0.0.1 at a free port.
export async function serve(root, extra = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = extra[name] || path.join(root, path.normalize(name));
    if (!file.startsWith(root) && !extra[name]) { res.writeHead(403).end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404).end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* next */ }
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium, or set CHROMIUM)');
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kalvor-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--window-size=1024,768',
    // A page in a headless window counts as visible and keeps its timers at full rate.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true, defaultViewport: { width: 1024, height: 768 } });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// Runs a native program and gives its stdout. The page's machine has an empty DOS environment;
// the native run gets none either, so that nothing of the test's own (ULTRASND=, say) reaches the
// program.
export function native(program, args, options = {}) {
  return execFileSync(path.join(nativeBin, program), args, { maxBuffer: 1 << 28, env: {}, ...options });
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The native export the pages are held against: one whole `intro --render`. The test command
// makes it once for every test file and names it in KALVOR_NATIVE_EXPORT; a file run on its own
// makes its own, and removes it again.
export function nativeExport() {
  const given = process.env.KALVOR_NATIVE_EXPORT;
  if (given) return { dir: given, remove() {} };
  const dir = tempDir('kalvor-web-native-');
  native('intro', ['--render', dir], { stdio: ['ignore', 'ignore', 'pipe'] });
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const hostStats = (page) => page.evaluate(() => kalvor.host.stats());

// Where a click lands on the tick at `time` in the page's timeline bar (shown): the bar's track
// runs between margins of 8 units, a unit being 1/36 of the bar's height, as the bar draws it.
export async function timelineTickPoint(page, time, length) {
  const bar = await page.evaluate(() => {
    const c = document.getElementById('timeline');
    const r = c.getBoundingClientRect();
    return { left: r.left, bottom: r.bottom, height: c.height, pixels: c.width };
  });
  const unit = Math.max(1, Math.floor(bar.height / 36));
  const left = 8 * unit, right = bar.pixels - 8 * unit;
  return { x: bar.left + left + Math.floor((time / length) * (right - left)) + 0.5, y: bar.bottom - 4 };
}

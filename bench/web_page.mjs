// Benchmarks of the browser build in headless Chromium (figures, not pass/fail):
//   node bench/web_page.mjs [SECONDS]     (after ./build.sh web; uses tests/web's puppeteer-core)
// - load: page load to the program ready, and from the click to the first frame on the canvas
// - main thread: the page's thread busy per second of presentation (all its tasks, and the
//   script part of them), over SECONDS of real-time play (default 10)
// - size: kalvor.wasm and kalvor.js as served and compressed (gzip -9, brotli), without the module
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const harnessUrl = pathToFileURL(path.join(here, '../tests/web/harness.js')).href;
const { serve, launch, siteDir } = await import(harnessUrl);
const seconds = Number(process.argv[2] || 10);

const server = await serve(siteDir);
const browser = await launch();
const page = await browser.newPage();
const t0 = performance.now();
await page.goto(server.url + 'index.html');
await page.waitForFunction(() => window.kalvor?.state === 'ready', { polling: 5 });
const ready = performance.now();
await page.click('#start-button');
await page.waitForFunction(() => kalvor.host?.framesShown > 0, { polling: 5 });
const shown = performance.now();

await new Promise((r) => setTimeout(r, 2000));
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
const m0 = await metric();
await new Promise((r) => setTimeout(r, seconds * 1000));
const m1 = await metric();
const span = m1.Timestamp - m0.Timestamp;
await browser.close();
await server.close();

const size = (name) => {
  const bytes = fs.readFileSync(path.join(siteDir, name));
  return { raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length, brotli: zlib.brotliCompressSync(bytes).length };
};
const kib = (n) => (n / 1024).toFixed(0) + ' KiB';
const wasm = size('kalvor.wasm'), js = size('kalvor.js');
console.log(`load to ready            ${(ready - t0).toFixed(0)} ms`);
console.log(`click to first frame     ${(shown - ready).toFixed(0)} ms   (load to first frame ${(shown - t0).toFixed(0)} ms with an immediate click)`);
console.log(`main thread, all tasks   ${((100 * (m1.TaskDuration - m0.TaskDuration)) / span).toFixed(1)} % of a core over ${span.toFixed(1)} s`);
console.log(`main thread, script      ${((100 * (m1.ScriptDuration - m0.ScriptDuration)) / span).toFixed(1)} % of a core`);
console.log(`kalvor.wasm              ${kib(wasm.raw)} raw, ${kib(wasm.gzip)} gzip -9, ${kib(wasm.brotli)} brotli`);
console.log(`kalvor.js                ${kib(js.raw)} raw, ${kib(js.gzip)} gzip -9, ${kib(js.brotli)} brotli`);

// Seek latency of the browser build in headless Chromium (figures, not pass/fail):
//   node bench/web_seek.mjs      (after ./build.sh web; uses tests/web's puppeteer-core)
// For each scene start, the page playing: page time from a click on the scene's tick in the
// timeline to the first frame drawn at it (the run stopped, a fresh machine fast-forwarded on its
// own clock, the frame drawn at the next animation frame). Also the page's load to "ready", which
// includes the silent run that finds the scene starts.
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const harnessUrl = pathToFileURL(path.join(here, '../tests/web/harness.js')).href;
const { serve, launch, siteDir, timelineTickPoint } = await import(harnessUrl);

const server = await serve(siteDir);
const browser = await launch();
const page = await browser.newPage();
const t0 = performance.now();
await page.goto(server.url + 'index.html');
await page.waitForFunction(() => window.kalvor?.state === 'ready', { polling: 5 });
console.log(`load to ready (the scan included): ${(performance.now() - t0).toFixed(0)} ms`);
await page.click('#start-button');
await page.waitForFunction(() => kalvor.host.stats().audio?.started === true, { polling: 5 });
await page.evaluate(() => document.addEventListener('mousedown', () => { window.clickedMs = kalvor.host.now(); }, true));

const timeline = await page.evaluate(() => kalvor.host.timelineMarks());
for (const mark of timeline.marks) {
  await page.mouse.move(500, 300);
  await page.mouse.move(510, 300);
  await page.waitForFunction(() => kalvor.host.stats().timelineShown, { polling: 5 });
  const tick = await timelineTickPoint(page, mark.time, timeline.length);
  const runs = await page.evaluate(() => kalvor.host.runs.length);
  await page.mouse.click(tick.x, tick.y);
  await page.waitForFunction((n) => kalvor.host.runs.length > n && kalvor.host.runs.at(-1).firstShownMs !== undefined,
    { polling: 5, timeout: 20_000 }, runs);
  const r = await page.evaluate(() => ({ run: kalvor.host.runs.at(-1), clicked: window.clickedMs, marks: kalvor.host.markers }));
  const reached = r.run.fastForward ? r.marks.at(-1)?.label : 'start';
  console.log(`${mark.label.padEnd(9)} at ${mark.time.toFixed(1).padStart(6)} s: ${(r.run.firstShownMs - r.clicked).toFixed(0).padStart(4)} ms` +
    ` (fast-forward ${(r.run.arrivedMs - r.run.pageMs).toFixed(0)} ms)${reached === mark.label ? '' : `; the click reached ${reached}`}`);
  await new Promise((res) => setTimeout(res, 500));
}
await browser.close();
await server.close();

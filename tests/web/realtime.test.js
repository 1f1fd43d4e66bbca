// The presentation in real time in headless Chromium (its audio output is a fake device that
// takes samples on its own clock): nothing moves before the click; then frames at the retrace
// rate, the picture shown with the sound it goes with, the music at its speed, and the page's
// audio queue never empty while the card plays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serve, launch, nativeExport, siteDir, sleep, hostStats as stats } from './harness.js';
import { readMarkers } from './files.js';

const RETRACE_HZ = 25_175_000 / (800 * 449);  // the VGA's dot clock over the dots of one frame
const WATCH_SECONDS = 20;

let server, browser, exported;

before(async () => {
  // The scene markers of the first seconds, for the music positions at which scenes start.
  exported = nativeExport();
  server = await serve(siteDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  exported?.remove();
});


test('nothing plays or moves before the click; then 20 s at the retrace rate, the music at its speed, no underrun', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + 'index.html');
  await page.waitForFunction(() => window.kalvor?.state === 'ready');
  await sleep(1000);
  // The host is there (its silent run found the scene starts) but has shown and played nothing.
  const waiting = await page.evaluate(() => ({
    cover: !document.getElementById('start').hidden,
    label: document.getElementById('start-button').textContent,
    frames: kalvor.host.framesReceived,
    audio: kalvor.host.sound.context !== null,
  }));
  assert.deepEqual(waiting, { cover: true, label: 'Click to start', frames: 0, audio: false });

  await page.click('#start-button');
  await page.waitForFunction(() => kalvor.host?.framesShown > 0, { timeout: 10_000 });
  assert.equal(await page.$eval('#start', (e) => e.hidden), true);
  await page.waitForFunction(() => kalvor.host.stats().audio?.started === true, { timeout: 10_000 });
  const first = await stats(page);
  // Meanwhile: how far the frame on show is behind the newest, against how far the sound heard
  // is behind it (the page's queue and the output's latency).
  const behind = [];
  for (let i = 0; i < WATCH_SECONDS; i++) {
    await sleep(1000);
    const s = await stats(page);
    behind.push((s.lastFrameNumber - s.shownFrameNumber) / RETRACE_HZ - s.soundDelaySeconds);
  }
  const last = await stats(page);
  const markers = await page.evaluate(() => kalvor.host.markers);
  await page.close();

  const pageSeconds = (last.pageMs - first.pageMs) / 1000;
  const frameRate = (last.framesReceived - first.framesReceived) / pageSeconds;
  assert.ok(Math.abs(frameRate / RETRACE_HZ - 1) < 0.01, `frames at ${frameRate.toFixed(3)} Hz, retrace ${RETRACE_HZ.toFixed(3)} Hz`);
  assert.ok(last.framesShown - first.framesShown > pageSeconds * 30, 'the canvas was drawn at the page\'s frame rate');

  // The newest frames are a slice ahead of the last drawing, so the picture is that much and no
  // more behind the sound's delay, on the mean.
  const meanBehind = behind.reduce((x, y) => x + y, 0) / behind.length;
  assert.ok(meanBehind > -0.015 && meanBehind < 0.05, `picture held back by the sound's delay (${meanBehind.toFixed(3)} s off)`);

  const a = last.audio;
  assert.equal(a.started, true);
  assert.equal(a.contextRate, a.byteRate / (a.stereo ? 2 : 1), 'Web Audio runs at the card\'s rate');
  assert.equal(a.underruns, 0, 'underruns');
  assert.equal(a.dropped, 0, 'dropped bytes');
  const played = (a.consumed - first.audio.consumed) / a.byteRate;
  assert.ok(Math.abs(played / pageSeconds - 1) < 0.005, `${played.toFixed(3)} s of sound played in ${pageSeconds.toFixed(3)} s`);

  // The scenes start at the music positions of the native run, and as far apart in page time as
  // in machine time: the music moves at its own speed.
  const want = readMarkers(path.join(exported.dir, 'markers.tsv'));
  const seen = markers.map((m) => [m.label, m.order, m.row]);
  assert.deepEqual(seen, want.slice(0, markers.length).map((m) => [m.label, m.order, m.row]));
  const from = markers.find((m) => m.label === 'scene 4'), to = markers.find((m) => m.label === 'scene 7');
  assert.ok(from && to, 'scenes 4 to 7 were reached');
  const speed = (to.time - from.time) / ((to.pageMs - from.pageMs) / 1000);
  assert.ok(Math.abs(speed - 1) < 0.005, `music position at ${(speed * 100).toFixed(2)} % of its speed`);
});

test('a hidden tab pauses pictures and music together', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + 'index.html');
  await page.waitForFunction(() => window.kalvor?.state === 'ready');
  await page.click('#start-button');
  await page.waitForFunction(() => kalvor.host?.stats().audio?.started === true, { timeout: 10_000 });
  await sleep(2000);
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 5000 });
  const hidden = await stats(page);
  await sleep(3000);
  const stillHidden = await stats(page);
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden);
  await sleep(3000);
  const back = await stats(page);
  await other.close();
  await page.close();

  assert.ok(stillHidden.machineSeconds - hidden.machineSeconds < 0.1, 'the machine stood still while hidden');
  assert.ok(stillHidden.audio.consumed - hidden.audio.consumed < hidden.audio.byteRate * 0.1, 'the sound stood still too');
  assert.ok(back.machineSeconds - stillHidden.machineSeconds > 2.5, 'and both went on when the tab came back');
  assert.equal(back.audio.underruns, 0, 'underruns');
  assert.equal(back.audio.dropped, 0, 'dropped bytes');
  // Pictures and sound in step: the machine (whose frames are shown) is ahead of what the output
  // has played by the same amount before the pause and after it.
  const ahead = (s) => s.machineSeconds - s.audio.consumed / s.audio.byteRate;
  assert.ok(Math.abs(ahead(back) - ahead(hidden)) < 0.05,
    `pictures ahead of the sound by ${ahead(hidden).toFixed(3)} s before the pause, ${ahead(back).toFixed(3)} s after`);
});

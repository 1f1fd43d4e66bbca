// Watching the presentation like a video in the page, in real time in headless Chromium: a seek
// (start= in the address, the keys, a click on the timeline) shows exactly what a straight run
// shows there, frame for frame as the native export; Space holds the picture, the music position
// and the sound; `.` steps one frame; the timeline shows while the mouse moves and hides again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { serve, launch, nativeExport, siteDir, sleep, hostStats as stats, timelineTickPoint } from './harness.js';
import { exportedFrame, readMarkers } from './files.js';

const BAR_SHOWN_MS = 2500;
const SEEK_TIMEOUT_MS = 15_000;

let server, browser, exported, markers;

before(async () => {
  exported = nativeExport();
  markers = readMarkers(path.join(exported.dir, 'markers.tsv'));
  server = await serve(siteDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  exported?.remove();
});

const markerOf = (label) => markers.find((m) => m.label === label);

function nativeFrame(number) {
  return exportedFrame(exported.dir, number);
}

// The page ready for the click (its timeline scanned).
async function openPage(query = '') {
  const page = await browser.newPage();
  await page.goto(server.url + 'index.html' + (query ? '?' + query : ''));
  await page.waitForFunction(() => window.kalvor?.state === 'ready', { timeout: 60_000 });
  return page;
}

// The page after the click, its run going and its sound playing.
async function startedPage(query = '') {
  const page = await openPage(query);
  await page.click('#start-button');
  await page.waitForFunction(() => kalvor.host.stats().audio?.started === true, { timeout: 10_000 });
  return page;
}

// Waits until the run started by the last seek has shown its first frame; gives that run.
async function arrival(page, runsBefore) {
  await page.waitForFunction((n) => {
    const runs = kalvor.host.runs;
    return runs.length > n && runs[runs.length - 1].firstShown !== null;
  }, { timeout: SEEK_TIMEOUT_MS, polling: 10 }, runsBefore);
  return page.evaluate(() => kalvor.host.runs[kalvor.host.runs.length - 1]);
}

// The canvas's pixels as RGB, and the number of the frame the page says it shows.
async function canvasFrame(page) {
  const got = await page.evaluate(() => {
    const c = document.getElementById('frame');
    return {
      number: kalvor.host.stats().shownFrameNumber, width: c.width, height: c.height,
      rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data),
    };
  });
  const rgb = Buffer.alloc(got.width * got.height * 3);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
    rgb[i] = got.rgba[j]; rgb[i + 1] = got.rgba[j + 1]; rgb[i + 2] = got.rgba[j + 2];
  }
  return { number: got.number, width: got.width, height: got.height, rgb };
}

function assertNativeFrame(shown, what) {
  const want = nativeFrame(shown.number);
  assert.deepEqual([shown.width, shown.height], [want.width, want.height], what);
  assert.ok(shown.rgb.equals(want.rgb), `${what}: the canvas holds native frame ${shown.number}`);
}

async function press(page, key) {
  await page.keyboard.press(key);
}

async function pause(page) {
  await press(page, 'Space');
  await page.waitForFunction(() => kalvor.host.stats().shown.paused);
  // Held at the next retrace, and the output's last report in (it reports every 20 ms).
  await sleep(200);
}

// In real time the machine catches up with the page's clock where it falls behind (a slow
// animation frame), so frames after a point are the straight run's only as long as the page keeps
// up; the point's own first frame, reached on the machine's clock, always is. A pause during the
// fast-forward holds that frame, and it is compared pixel for pixel.
test('start= in the address goes to a scene, a music position or a time, exactly as the native run there', async () => {
  const cases = [
    { start: 'scene 9', arrives: (run) => assert.equal(run.arrivedFrame, markerOf('scene 9').frame + 1, 'one retrace after its marker') },
    { start: 'advert', arrives: (run) => assert.equal(run.arrivedFrame, markerOf('advert').frame + 1, 'one retrace after its marker') },
    // Scene 10 is cued at 8:0: the position reaches it at that scene's start at the latest.
    { start: '8:0', arrives: (run) => assert.ok(run.arrivedFrame > markerOf('scene 9').frame && run.arrivedFrame <= markerOf('scene 10').frame + 1, `at frame ${run.arrivedFrame}`) },
    { start: '62.5', arrives: (run) => assert.ok(run.arrivedTime >= 62.5 && run.arrivedTime < 62.5 + 1 / 70, `at ${run.arrivedTime} s`) },
  ];
  for (const c of cases) {
    const page = await openPage('start=' + encodeURIComponent(c.start));
    // Space in the same task as the click: the run has then only begun its fast-forward (it
    // steps aside after 25 ms of the ~100 these take), so the pause holds the point's frame.
    await page.evaluate(() => {
      document.getElementById('start-button').click();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: ' ' }));
    });
    const run = await arrival(page, 0);
    assert.equal(run.fastForward, true, c.start);
    c.arrives(run);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const shown = await canvasFrame(page);
    assert.equal(shown.number, run.arrivedFrame, `start=${c.start}: the point's first frame is held`);
    assertNativeFrame(shown, `start=${c.start}`);
    // The scenes passed over were marked at the native run's music positions.
    const seen = await page.evaluate(() => kalvor.host.markers.map((m) => [m.label, m.order, m.row]));
    assert.deepEqual(seen, markers.slice(0, seen.length).map((m) => [m.label, m.order, m.row]), c.start);
    // And from there it plays.
    await press(page, 'Space');
    await page.waitForFunction((n) => kalvor.host.stats().shownFrameNumber > n + 35, { timeout: 5000 }, run.arrivedFrame);
    await page.close();
  }
});

test('the keys go from scene start to scene start; paused, the point\'s first frame and a step are the native frames', async () => {
  const page = await startedPage();
  await sleep(1500);
  await pause(page);
  const heldAt = (await stats(page)).shown.seconds;
  // Paused, a seek shows the point's first frame and holds it: Right twice, from scene 4.
  const runs = (await stats(page)).runs.length;
  const from = markers.filter((m) => m.time <= heldAt).pop();
  const target = markers[markers.indexOf(from) + 2];
  await press(page, 'ArrowRight');
  await press(page, 'ArrowRight');
  const run = await arrival(page, runs);
  assert.equal(run.arrivedFrame, target.frame + 1, `Right twice from ${from.label} goes to ${target.label}`);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const shown = await canvasFrame(page);
  assert.equal(shown.number, target.frame + 1, 'the point\'s first frame is held');
  assertNativeFrame(shown, `${target.label} after Right`);
  assert.equal((await stats(page)).shown.paused, true, 'still paused');

  // '.' steps one frame, seen exactly as the native one.
  await press(page, 'Period');
  await page.waitForFunction((n) => kalvor.host.stats().shownFrameNumber === n, { timeout: 5000 }, target.frame + 2);
  assertNativeFrame(await canvasFrame(page), `a step after ${target.label}`);

  // Left within a scene's first two seconds goes to the scene before; Home to the start.
  let before = (await stats(page)).runs.length;
  await press(page, 'ArrowLeft');
  const back = await arrival(page, before);
  const previous = markers[markers.indexOf(target) - 1];
  assert.equal(back.arrivedFrame, previous.frame + 1, `Left from ${target.label}'s start goes to ${previous.label}`);
  before = (await stats(page)).runs.length;
  await press(page, 'Home');
  const home = await arrival(page, before);
  assert.deepEqual([home.fastForward, home.arrivedFrame], [false, 1], 'Home runs from the start');

  // Playing, Right goes to the next scene and plays on from its first frame, with its sound.
  await press(page, 'Space');
  await sleep(2500);  // into scene 4, which lasts until 7.9 s
  before = (await stats(page)).runs.length;
  await press(page, 'ArrowRight');
  const next = await arrival(page, before);
  assert.equal(next.arrivedFrame, markerOf('scene 5').frame + 1, 'Right from scene 4 goes to scene 5');
  await sleep(1000);
  const a = (await stats(page)).audio;
  assert.ok(a.started && a.consumed > a.byteRate * 0.5, 'the sound plays from the point on');
  assert.equal(a.underruns, 0, 'underruns');
  assert.equal(a.dropped, 0, 'dropped bytes');
  await page.close();
});

test('Space holds the picture, the music position and the sound, and the run resumes in step', async () => {
  const page = await startedPage();
  await sleep(3000);
  const playing = await stats(page);
  await pause(page);
  const held = await stats(page);
  await sleep(3000);
  const later = await stats(page);
  await press(page, 'Space');
  await sleep(3000);
  const resumed = await stats(page);
  await page.close();

  assert.deepEqual([later.shown.order, later.shown.row, later.shown.seconds], [held.shown.order, held.shown.row, held.shown.seconds],
    'the music position and the time on show stand still');
  assert.equal(later.machineSeconds, held.machineSeconds, 'the machine stands still');
  assert.equal(later.audio.consumed, held.audio.consumed, 'the output takes nothing while paused');
  assert.equal(later.shownFrameNumber, held.shownFrameNumber, 'the picture holds');
  assert.ok(resumed.machineSeconds - later.machineSeconds > 2.5, 'and all goes on after Space');
  assert.ok(resumed.shown.seconds > held.shown.seconds + 2.5, 'the position on show too');
  assert.equal(resumed.audio.underruns, 0, 'underruns');
  assert.equal(resumed.audio.dropped, 0, 'dropped bytes');
  const ahead = (s) => s.machineSeconds - s.audio.consumed / s.audio.byteRate;
  assert.ok(Math.abs(ahead(resumed) - ahead(playing)) < 0.05,
    `pictures ahead of the sound by ${ahead(playing).toFixed(3)} s before the pause, ${ahead(resumed).toFixed(3)} s after`);
});

test('the timeline shows on a mouse move, hides again, and a click on a scene\'s tick goes there', async () => {
  const page = await startedPage();
  await sleep(BAR_SHOWN_MS + 500);
  assert.equal((await stats(page)).timelineShown, false, 'no bar before the mouse moves');
  await page.mouse.move(500, 300);
  await page.mouse.move(520, 310);
  await page.waitForFunction(() => kalvor.host.stats().timelineShown, { timeout: 2000 });
  const bar = await page.evaluate(() => {
    const c = document.getElementById('timeline');
    const r = c.getBoundingClientRect();
    const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    for (let i = 0; i < rgba.length; i += 4) if (rgba[i] > 200 && rgba[i + 3] === 255) lit++;
    const picture = document.getElementById('frame').getBoundingClientRect();
    return { left: r.left, bottom: r.bottom, width: r.width, height: r.height, lit, picture: { left: picture.left, bottom: picture.bottom, width: picture.width } };
  });
  assert.deepEqual([bar.left, bar.bottom, bar.width], [bar.picture.left, bar.picture.bottom, bar.picture.width], 'over the bottom of the picture');
  assert.ok(bar.height > 0 && bar.height < 80, `a slim bar (${bar.height} px)`);
  assert.ok(bar.lit > 200, 'with text, ticks and the position drawn in it');

  // A click within the tick of scene 9 goes to its start.
  const timeline = await page.evaluate(() => kalvor.host.timelineMarks());
  assert.deepEqual(timeline.marks.map((m) => m.label), markers.map((m) => m.label), 'the timeline has the native run\'s scenes');
  const mark = timeline.marks.find((m) => m.label === 'scene 9');
  const tick = await timelineTickPoint(page, mark.time, timeline.length);
  const runs = (await stats(page)).runs.length;
  await page.mouse.click(tick.x, tick.y);
  const run = await arrival(page, runs);
  assert.equal(run.arrivedFrame, markerOf('scene 9').frame + 1, 'the click went to scene 9');

  await sleep(BAR_SHOWN_MS + 500);
  assert.equal((await stats(page)).timelineShown, false, 'the bar hides once the mouse rests');
  await page.close();
});

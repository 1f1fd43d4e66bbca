// The page's offline mode against the native export: the same program on the same machine must
// make the same frames, markers and PCM bytes; the player's trace must read the same; and the
// frame on the canvas at a scene marker must be the native frame's pixels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, native, nativeExport, siteDir } from './harness.js';
import { exportedFrame, readMarkers, readWav, sha256 } from './files.js';

const DEBIAN_MODULE = '/usr/share/games/tecnoballz/musics/area1-game.mod';
const RUN_TIMEOUT_MS = 240_000;

let server, browser, exported;

before(async () => {
  exported = nativeExport();
  server = await serve(siteDir, { 'mods/area1-game.mod': DEBIAN_MODULE });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  exported?.remove();
});

async function runPage(query) {
  const page = await browser.newPage();
  await page.goto(server.url + 'index.html?' + query);
  await page.waitForFunction(() => ['ended', 'failed'].includes(window.kalvor?.state), { timeout: RUN_TIMEOUT_MS, polling: 250 });
  const run = await page.evaluate(() => ({ state: kalvor.state, code: kalvor.code, message: kalvor.message, results: kalvor.results }));
  return { page, run };
}

function nativeFrame(number) {
  return exportedFrame(exported.dir, number);
}

test('an offline run in the page makes the markers, frames and PCM bytes of intro --render', async () => {
  const { page, run } = await runPage('mode=offline');
  await page.close();
  assert.equal(run.state, 'ended');
  assert.equal(run.code, 0);
  const r = run.results;

  const markers = readMarkers(path.join(exported.dir, 'markers.tsv'));
  assert.deepEqual(r.markers.map((m) => [m.frame, m.time.toFixed(6), m.label, m.order, m.row]),
    markers.map((m) => [m.frame, m.time.toFixed(6), m.label, m.order, m.row]));

  const frameFiles = fs.readdirSync(path.join(exported.dir, 'frames')).filter((f) => f.endsWith('.png'));
  assert.equal(r.frames, frameFiles.length, 'frames shown, end screen included');
  for (const m of markers) {
    for (const after of [1, 60]) {
      const n = m.frame + after;
      const want = nativeFrame(n);
      const got = r.frameHashes[n];
      assert.ok(got, `frame ${n} (${m.label} + ${after}) was hashed`);
      assert.deepEqual([got.width, got.height, got.sha256], [want.width, want.height, sha256(want.rgb)],
        `frame ${n}, ${after} after ${m.label}`);
    }
  }

  const wav = readWav(path.join(exported.dir, 'audio.wav'));
  assert.deepEqual([r.pcm.format.byteRate / (r.pcm.format.stereo ? 2 : 1), r.pcm.format.stereo ? 2 : 1],
    [wav.format.rate, wav.format.channels]);
  assert.equal(r.pcm.bytes, wav.pcm.length);
  assert.equal(r.pcm.sha256, sha256(wav.pcm));
});

test('the canvas at a scene marker holds the native frame', async () => {
  const markers = readMarkers(path.join(exported.dir, 'markers.tsv'));
  for (const label of ['scene 5', 'advert']) {
    const first = markers.find((m) => m.label === label).frame + 1;
    const { page, run } = await runPage(`mode=offline&stop=${first}`);
    assert.equal(run.state, 'ended');
    const shown = await page.evaluate(() => {
      const c = document.getElementById('frame');
      return { width: c.width, height: c.height, rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
    });
    fs.writeFileSync(path.join(exported.dir, `page-${label.replace(' ', '-')}.png`), await page.screenshot());
    await page.close();
    const want = nativeFrame(first);
    assert.deepEqual([shown.width, shown.height], [want.width, want.height]);
    const rgb = Buffer.alloc(want.rgb.length);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      rgb[i] = shown.rgba[j]; rgb[i + 1] = shown.rgba[j + 1]; rgb[i + 2] = shown.rgba[j + 2];
    }
    assert.ok(rgb.equals(want.rgb), `canvas pixels of frame ${first} (${label}) equal the native PNG`);
  }
});

test('the picture fills the largest 4:3 area of the window, centred', async () => {
  const cases = [
    { width: 1200, height: 600, box: [200, 0, 800, 600] },
    { width: 640, height: 900, box: [0, 210, 640, 480] },
    { width: 1024, height: 768, box: [0, 0, 1024, 768] },
  ];
  const { page } = await runPage('mode=offline&stop=100');
  for (const c of cases) {
    await page.setViewport({ width: c.width, height: c.height });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await page.$eval('#frame', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    assert.deepEqual(box, c.box, `${c.width}x${c.height}`);
  }
  await page.close();
});

test('the player page traces a module as player --trace does', async () => {
  const page = await browser.newPage();
  await page.goto(server.url + 'player.html');
  await page.waitForFunction(() => window.kalvor?.state === 'ready');
  for (const [url, file] of [['KALVOR.MOD', path.join(siteDir, 'KALVOR.MOD')], ['mods/area1-game.mod', DEBIAN_MODULE]]) {
    const want = native('player', ['--trace', file]).toString();
    const got = await page.evaluate((u) => kalvor.traceUrl(u), url);
    assert.equal(got.code, 0);
    assert.ok(want.split('\n').length > 1000, `${file} traces a song`);
    assert.equal(got.text, want, `trace of ${file}`);
  }
  await page.close();
});

test('options from the address are checked as the command line checks them', async () => {
  const cases = [
    { query: 'mode=offline&card=bogus', code: 2, message: /bad value for --card: "bogus"/ },
    { query: 'mode=offline&fps=0', code: 2, message: /bad value for --fps/ },
    { query: 'mode=offline&render=x', code: 2, message: /render is an option of the intro program/ },
    { query: 'mode=offline&card=none', code: 1, message: /card/ },
  ];
  for (const c of cases) {
    const { page, run } = await runPage(c.query);
    const shown = await page.$eval('#message', (e) => (e.hidden ? '' : e.textContent));
    await page.close();
    assert.equal(run.code, c.code, c.query);
    assert.match(run.message, c.message, c.query);
    assert.equal(shown, run.message, `${c.query}: the page shows the message`);
  }
});

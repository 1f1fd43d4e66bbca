// The player page: a module given to the page plays through the sound system's own player with
// its keys and a status line; a file that is no module gets the player's own message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, siteDir, tempDir } from './harness.js';

let server, browser, files;

before(async () => {
  files = tempDir('kalvor-web-player-');
  fs.writeFileSync(path.join(files, 'NOTES.MOD'), 'These are notes, not a module.\n'.repeat(100));
  server = await serve(siteDir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
  if (files) fs.rmSync(files, { recursive: true, force: true });
});

async function openPlayer() {
  const page = await browser.newPage();
  await page.goto(server.url + 'player.html');
  await page.waitForFunction(() => window.kalvor?.state === 'ready');
  return page;
}

const status = (page) => page.evaluate(() => kalvor.status);
const waitStatus = (page, test) => page.waitForFunction(test, { timeout: 10_000, polling: 50 });

test('a file that is no module gets the player\'s own message', async () => {
  const page = await openPlayer();
  await (await page.$('#pick')).uploadFile(path.join(files, 'NOTES.MOD'));
  await page.waitForFunction(() => kalvor.state === 'ended', { timeout: 10_000 });
  const shown = await page.evaluate(() => ({
    code: kalvor.code,
    output: document.getElementById('output').textContent,
    message: document.getElementById('message').textContent,
  }));
  await page.close();
  assert.equal(shown.code, 0, 'the player exits with 0 in every case');
  assert.match(shown.output, /MOD ERROR/);
  assert.match(shown.message, /NOTES\.MOD is not a module the sound system reads/);
});

test('a module plays with the player\'s keys and its position shown', async () => {
  const page = await openPlayer();
  await (await page.$('#pick')).uploadFile(path.join(siteDir, 'KALVOR.MOD'));
  await waitStatus(page, () => kalvor.status?.playState === 2 && kalvor.status.row > 4);
  const output = await page.$eval('#output', (e) => e.textContent);
  for (const line of ['+/- VOLUME', '1   PLAY SAMPLE', '9   INIT REPEAT', '0   MUSIC MODE']) assert.ok(output.includes(line), line);
  const line = await page.$eval('#status', (e) => e.textContent);
  assert.match(line, /KALVOR\.MOD\s+playing\norder 0\/22\s+row \d\d\s+speed \d+/);

  const keys = [
    { key: '+', field: 'volume', want: 0 },     // 255 + 1 wraps to 0
    { key: '-', field: 'volume', want: 255 },
    { key: '-', field: 'volume', want: 254 },
    { key: '0', field: 'mode', want: 1 },
    { key: '0', field: 'mode', want: 2 },
    { key: 'x', field: 'mode', want: 2 },       // any other key does nothing
    { key: '0', field: 'mode', want: 3 },
    { key: '0', field: 'mode', want: 0 },
  ];
  for (const k of keys) {
    await page.keyboard.type(k.key);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
    assert.equal((await status(page))[k.field], k.want, `after ${k.key}: ${k.field}`);
  }
  const before = await status(page);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 1500)));
  const later = await status(page);
  assert.ok(later.order * 64 + later.row > before.order * 64 + before.row, 'the position moves on');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => kalvor.state === 'ended', { timeout: 10_000 });
  assert.equal(await page.evaluate(() => kalvor.code), 0);
  await page.close();
});

// The presentation's page: a "click to start" screen (browsers let a page make sound only after
// the user has done something, and nothing should move before it), then the program in real
// time on the canvas with its sound. With ?mode=offline the page runs it without real time and
// keeps what an export would: the markers, hashes of the frames around each, and of the PCM.
'use strict';

// Frames whose hashes an offline run keeps: these after each marker (the scene's first frames).
const FRAMES_AFTER_MARKER = [1, 60];

const page = {
  state: 'loading',
  host: null,
  code: null,
  message: '',
  output: [],
  results: null,
};
window.kalvor = page;

function newHost(sound, handlers) {
  const host = new WebHostPage(Object.assign({
    box: document.getElementById('screen'),
    canvas: document.getElementById('frame'),
    workletUrl: 'audio_worklet.js',
    sound,
  }, handlers));
  Module.kalvorHost = host;
  page.host = host;
  return host;
}

async function runProgram(offline, stopAfterFrame) {
  page.state = 'running';
  const code = await callSuspending('web_run_intro', 'number', ['string', 'number', 'number'],
    [addressOptions(location.search), offline ? 1 : 0, stopAfterFrame]);
  page.code = code;
  page.message = Module.UTF8ToString(Module._web_last_message());
  showMessage(page.message);
  page.state = 'ended';
  return code;
}

async function runRealtime() {
  newHost(pageParameter('no-audio') === null, {});
  return runProgram(false, 0);
}

// Offline: every frame is looked at as it comes; those after a marker are copied and hashed.
async function runOffline(stopAfterFrame) {
  const wanted = new Map();
  const captured = [];
  const pcm = [];
  let frames = 0, pcmBytes = 0, pcmFormat = null;
  newHost(false, {
    onMarker: (m) => { for (const d of FRAMES_AFTER_MARKER) wanted.set(m.frame + d, m.label); },
    onFrame: (render, width, height, number) => {
      frames++;
      if (!wanted.has(number) && number !== stopAfterFrame) return;
      const pixels = render();
      const rgb = new Uint8Array(width * height * 3);
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        rgb[i] = pixels[j]; rgb[i + 1] = pixels[j + 1]; rgb[i + 2] = pixels[j + 2];
      }
      captured.push({ number, width, height, rgb });
    },
    onAudio: (bytes, byteRate, stereo) => {
      pcm.push(bytes.slice());
      pcmBytes += bytes.length;
      pcmFormat = { byteRate, stereo };
    },
  });
  const started = performance.now();
  const code = await runProgram(true, stopAfterFrame);
  const seconds = (performance.now() - started) / 1000;
  const all = new Uint8Array(pcmBytes);
  let at = 0;
  for (const chunk of pcm) { all.set(chunk, at); at += chunk.length; }
  const frameHashes = {};
  for (const f of captured) frameHashes[f.number] = { width: f.width, height: f.height, sha256: await sha256Hex(f.rgb) };
  page.results = {
    code, frames, seconds, markers: page.host.markers, frameHashes,
    pcm: { bytes: pcmBytes, format: pcmFormat, sha256: await sha256Hex(all) },
  };
  return code;
}

function writeModule(bytes) {
  if (!Module.FS.analyzePath('/kalvor').exists) Module.FS.mkdir('/kalvor');
  Module.FS.writeFile('/kalvor/KALVOR.MOD', new Uint8Array(bytes));
}

async function main() {
  addHelpOverlay();
  const offline = pageParameter('mode') === 'offline';
  const stop = Number(pageParameter('stop') || 0);
  const button = document.getElementById('start-button');
  const cover = document.getElementById('start');
  const screen = document.getElementById('screen');
  screen.addEventListener('dblclick', toggleFullscreen);
  listenForHostKeys(null);
  try {
    await loadProgram((text, isError) => page.output.push({ text, isError }));
    const music = await fetch('KALVOR.MOD');
    if (music.ok) writeModule(await music.arrayBuffer());
  } catch (e) {
    showMessage(String(e.message || e));
    page.state = 'failed';
    return;
  }
  page.state = 'ready';
  if (offline) {
    cover.hidden = true;
    await runOffline(stop);
    return;
  }
  button.disabled = false;
  button.textContent = 'Click to start';
  const start = () => {
    if (page.state !== 'ready') return;
    cover.hidden = true;
    runRealtime();
  };
  button.addEventListener('click', start);
  cover.addEventListener('click', start);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' || e.key === ' ') start();
  });
}

main();

// The presentation's page: a "click to start" screen (browsers let a page make sound only after
// the user has done something, and nothing should move before it), then the program in real
// time on the canvas with its sound. With ?mode=offline the page runs it without real time and
// keeps what an export would: the markers, hashes of the frames around each, and of the PCM.
//
// In real time the viewer's keys are the window's: Space pauses, `.` steps a frame while paused,
// Right / Left / Home go to scene starts, and the timeline shows on a mouse move or a key (a
// click on it seeks). Its scene starts come from a silent run while the page loads.
'use strict';

// The seek keys as the program's glue numbers them (web_seek_key).
const SEEK_KEYS = { ArrowRight: 0, ArrowLeft: 1, Home: 2 };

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

// The real-time run's host is made before the click, for the silent run that finds the scene
// starts; it shows nothing and makes no sound until the run begins.
async function scanTimeline() {
  newHost(pageParameter('no-audio') === null, { timeline: true });
  const code = await callSuspending('web_scan_intro', 'number', ['string'], [addressOptions(location.search)]);
  if (code !== 0) {
    page.message = Module.UTF8ToString(Module._web_last_message());
    showMessage(page.message);
  }
  return code;
}

async function runRealtime() {
  return runProgram(false, 0);
}

// The viewer's keys while the run goes; true when the key was taken.
function viewerKey(e) {
  if (page.state !== 'running' || !page.host) return false;
  page.host.timeline?.show();
  if (e.key === ' ') {
    page.host.pause(Module._web_pause(page.host.paused ? 0 : 1) !== 0);
  } else if (e.key === '.') {
    Module._web_step();
  } else if (e.key in SEEK_KEYS) {
    Module._web_seek_key(SEEK_KEYS[e.key]);
  } else {
    return false;
  }
  return true;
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
  listenForHostKeys(viewerKey);
  document.addEventListener('keydown', () => { if (page.state === 'running') page.host?.timeline?.show(); });
  document.addEventListener('mousemove', () => { if (page.state === 'running') page.host?.timeline?.show(); });
  try {
    await loadProgram((text, isError) => page.output.push({ text, isError }));
    const music = await fetch('KALVOR.MOD');
    if (music.ok) writeModule(await music.arrayBuffer());
  } catch (e) {
    showMessage(String(e.message || e));
    page.state = 'failed';
    return;
  }
  if (offline) {
    page.state = 'ready';
    cover.hidden = true;
    await runOffline(stop);
    return;
  }
  if (await scanTimeline() !== 0) {
    page.state = 'failed';
    return;
  }
  page.state = 'ready';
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

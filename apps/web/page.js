// What both pages share: loading the program, the options in the address, the help overlay and
// fullscreen.
'use strict';

// Address parameters that belong to the page itself rather than to the machine.
const PAGE_PARAMETERS = new Set(['mode', 'stop']);

// Short names the address may use for the command line's.
const ADDRESS_NAMES = { start: 'start-at' };

// The machine's options from the address, as "--name" and "value" lines for the program's own
// option table: ?card=mono&fps=50&no-ems&start=scene+9 gives --card mono --fps 50 --no-ems
// --start-at "scene 9".
function addressOptions(search) {
  const lines = [];
  for (const [name, value] of new URLSearchParams(search)) {
    if (PAGE_PARAMETERS.has(name)) continue;
    lines.push('--' + (ADDRESS_NAMES[name] || name));
    if (value !== '') lines.push(value);
  }
  return lines.join('\n');
}

function pageParameter(name) {
  return new URLSearchParams(location.search).get(name);
}

// Loads kalvor.js once; resolves when the program can be called.
function loadProgram(output) {
  return new Promise((resolve, reject) => {
    window.Module = {
      kalvorHost: null,
      print: (text) => output(text.replace(/\r$/, ''), false),
      printErr: (text) => output(text.replace(/\r$/, ''), true),
      onRuntimeInitialized: () => resolve(window.Module),
      onAbort: (what) => reject(new Error('the program stopped: ' + what)),
    };
    const script = document.createElement('script');
    script.src = 'kalvor.js';
    script.onerror = () => reject(new Error('kalvor.js could not be loaded'));
    document.body.appendChild(script);
  });
}

// Calls an entry of the program that may suspend; resolves with its result when it returns.
function callSuspending(name, returnType, argTypes, args) {
  return Module.ccall(name, returnType, argTypes, args, { async: true });
}

function showMessage(text) {
  const box = document.getElementById('message');
  if (!box) return;
  box.textContent = text;
  box.hidden = !text;
}

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}

function toggleHelp(show) {
  const help = document.getElementById('help');
  help.hidden = show === undefined ? !help.hidden : !show;
}

// Host keys: F toggles fullscreen, ? the help, Esc closes the help. `onOtherKey` gets the rest.
function listenForHostKeys(onOtherKey) {
  document.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const help = document.getElementById('help');
    if (e.key === '?') toggleHelp();
    else if (e.key === 'Escape' && help && !help.hidden) toggleHelp(false);
    else if ((e.key === 'f' || e.key === 'F') && document.getElementById('screen')) toggleFullscreen();
    else if (onOtherKey && onOtherKey(e)) { /* taken */ } else return;
    e.preventDefault();
  });
  const helpButton = document.getElementById('help-button');
  if (helpButton) helpButton.addEventListener('click', () => toggleHelp());
  const fullscreenButton = document.getElementById('fullscreen-button');
  if (fullscreenButton) fullscreenButton.addEventListener('click', toggleFullscreen);
}

// SHA-256 of bytes, as hex.
async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The help and about overlay, the same on both pages.
function addHelpOverlay() {
  const help = document.createElement('div');
  help.id = 'help';
  help.className = 'overlay';
  help.hidden = true;
  help.innerHTML = `
    <h2>Kalvor: a KRYLO production</h2>
    <p>A demo-party intro for a 386-class PC with a VGA and a Sound Blaster-class card, running on
    the project's own virtual PC, compiled for the browser: the same program and the same machine as
    the native build, frame for frame and byte for byte.</p>
    <h3>Credits</h3>
    <ul><li>code: TORVEN</li><li>graphics: ELSKA</li><li>music: HALDOR</li></ul>
    <h3>Keys</h3>
    <p><code>Space</code>: pause / resume &middot; <code>.</code>: one frame on, while paused &middot;
    <code>&rarr;</code> / <code>&larr;</code>: the next scene / the start of this one (or of the one
    before, in its first two seconds) &middot; <code>Home</code>: from the start. Moving the mouse, or
    any key, shows the timeline (the scene, the time, the music's order and row, a tick at each scene
    start); a click on it goes there: to a scene's start near its tick, else to the time under it.</p>
    <p><code>F</code> or double-click: fullscreen &middot; <code>?</code>: this help &middot;
    <code>Esc</code>: close it. In the <a href="player.html">module player</a>: <code>+</code>/<code>-</code>
    volume, <code>1</code> effect sample, <code>9</code> song repeats, <code>0</code> music mode,
    <code>Esc</code> quits.</p>
    <h3>Options in the address</h3>
    <p><code>?card=none|mono|stereo</code>, <code>card-port=HEX</code>, <code>card-irq=N</code>,
    <code>card-dma=N</code>: the sound card the machine has; <code>no-ems</code>: no expanded memory;
    <code>fps=N</code>: pace every loop not tied to the retrace at N frames a second, in whole
    retraces (default: each loop's own); <code>no-audio</code>:
    silent, the timing kept; <code>start=WHERE</code>: start at a scene (<code>scene 9</code>,
    <code>advert</code>), a music position <code>ORDER:ROW</code> (<code>8:0</code>) or machine seconds
    (<code>62.5</code>); <code>mode=offline</code>: run without real time, as fast as the page can.
    For example <a href="index.html?card=mono">?card=mono</a> or
    <a href="index.html?start=scene+9">?start=scene+9</a>.</p>
    <h3>Source and font</h3>
    <p>Source licence: MIT (the <code>LICENSE</code> file beside the source). The title lettering
    and the vector objects are drawn from DejaVu fonts (Bitstream Vera licence) when the assets are
    built.</p>
    <p>Text-mode font: the VGA 8x16 font of Debian's <code>console-setup-linux</code>
    (<code>Uni2-VGA16</code> with <code>FullGreek-VGA16</code>), public domain; the source font is by
    Dmitry Bolkhovityanov, under an MIT-style notice.</p>`;
  document.body.appendChild(help);
}

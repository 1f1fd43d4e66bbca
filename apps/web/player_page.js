// The player's page: the files the user drops (or picks) go into the program's file system, the
// first module among them is played by the sound system's own player, keys go to it, and its
// state is shown once a tenth of a second. Its own messages ("MOD ERROR", the key help) appear
// as it prints them.
'use strict';

const PLAYER_DIRECTORY = '/player';
const STATUS_FIELDS = 10;
const PLAY_STATES = ['idle', 'primed', 'playing', 'song ended', 'paused'];
const MUSIC_MODES = ['music and effects', 'effects off', 'music paused', 'both off'];

const player = { state: 'loading', name: null, code: null, output: [], status: null, host: null };
window.kalvor = player;

function print(text, isError) {
  player.output.push({ text, isError });
  const line = document.createElement('div');
  line.textContent = text;
  if (isError) line.className = 'error';
  document.getElementById('output').appendChild(line);
}

function readStatus() {
  const buffer = Module._malloc(STATUS_FIELDS * 4);
  Module._web_player_status(buffer);
  const v = Array.from(Module.HEAP32.subarray(buffer >> 2, (buffer >> 2) + STATUS_FIELDS));
  Module._free(buffer);
  const [playState, order, row, speed, tickDivisor, volume, mode, songLength, channels, effects] = v;
  return { playState, order, row, speed, tickDivisor, volume, mode, songLength, channels, effects };
}

function showStatus() {
  const s = readStatus();
  player.status = s;
  const row = String(s.row).padStart(2, '0');
  document.getElementById('status').textContent =
    `${player.name}  ${PLAY_STATES[s.playState] || s.playState}\n` +
    `order ${s.order}/${s.songLength}  row ${row}  speed ${s.speed}  tick divisor ${s.tickDivisor}\n` +
    `volume ${s.volume}  mode ${s.mode} (${MUSIC_MODES[s.mode & 3]})  ${s.channels} channels  ` +
    `effect samples ${s.effects}`;
}

function resetDirectory() {
  const FS = Module.FS;
  if (FS.analyzePath(PLAYER_DIRECTORY).exists) {
    for (const name of FS.readdir(PLAYER_DIRECTORY)) if (name !== '.' && name !== '..') FS.unlink(PLAYER_DIRECTORY + '/' + name);
  } else {
    FS.mkdir(PLAYER_DIRECTORY);
  }
}

// The names as DOS sees them: the player takes a plain name, so a dropped file keeps its own.
async function play(files) {
  const list = Array.from(files);
  const module = list.find((f) => /\.mod$/i.test(f.name)) || list[0];
  if (!module) return;
  if (player.state === 'playing') {
    Module._web_stop();
    await player.finished;
  }
  resetDirectory();
  for (const f of list) Module.FS.writeFile(PLAYER_DIRECTORY + '/' + f.name, new Uint8Array(await f.arrayBuffer()));
  document.getElementById('output').textContent = '';
  showMessage('');
  player.name = module.name;
  player.state = 'playing';
  player.host = new WebHostPage({
    workletUrl: 'audio_worklet.js', sound: pageParameter('no-audio') === null,
  });
  Module.kalvorHost = player.host;
  const timer = setInterval(showStatus, 100);
  player.finished = callSuspending('web_run_player', 'number', ['string', 'string', 'string'],
    [addressOptions(location.search), PLAYER_DIRECTORY, module.name]).then((code) => {
    clearInterval(timer);
    showStatus();
    player.code = code;
    if (player.host.sound) player.host.sound.close();
    player.state = 'ended';
    showMessage(Module.UTF8ToString(Module._web_last_message()));
    return code;
  });
}

async function main() {
  addHelpOverlay();
  const drop = document.getElementById('drop');
  const pick = document.getElementById('pick');
  listenForHostKeys((e) => {
    if (player.state !== 'playing') return false;
    const ascii = e.key === 'Escape' ? 27 : e.key.length === 1 ? e.key.charCodeAt(0) : 0;
    if (ascii <= 0 || ascii >= 0x80) return false;
    Module._web_key(ascii);
    return true;
  });
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    play(e.dataTransfer.files);
  });
  pick.addEventListener('change', () => play(pick.files));
  try {
    await loadProgram(print);
    // The site's effect sample, for the 1 key when the module comes without one.
    const sample = await fetch('SAMPLE1.SAM');
    if (sample.ok) {
      Module.FS.mkdir('/kalvor');
      Module.FS.writeFile('/kalvor/SAMPLE1.SAM', new Uint8Array(await sample.arrayBuffer()));
    }
  } catch (e) {
    showMessage(String(e.message || e));
    player.state = 'failed';
    return;
  }
  player.state = 'ready';
}

// For the page's tests and for links: play a module fetched from the site.
player.playUrl = async (url) => {
  const response = await fetch(url);
  const name = url.split('/').pop();
  await play([new File([await response.arrayBuffer()], name)]);
};

// The trace of a module fetched from the site, as `player --trace` prints it.
player.traceUrl = async (url, ticks) => {
  const response = await fetch(url);
  const name = url.split('/').pop();
  resetDirectory();
  Module.FS.writeFile(PLAYER_DIRECTORY + '/' + name, new Uint8Array(await response.arrayBuffer()));
  const code = Module.ccall('web_trace', 'number', ['string', 'string', 'string', 'number', 'string'],
    [addressOptions(location.search), PLAYER_DIRECTORY, name, ticks || 0, '/trace.tsv']);
  return { code, text: Module.FS.readFile('/trace.tsv', { encoding: 'utf8' }) };
};

main();

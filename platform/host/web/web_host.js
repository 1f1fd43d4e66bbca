// The page's half of the browser host: it shows the machine's frames on a canvas, plays the
// card's bytes through Web Audio at the card's rate, keeps the page's clock (which stands still
// while the tab is hidden) and wakes the suspended run. It knows nothing of the program.
//
// A hidden tab pauses the run: the browser stops animation frames there, so the machine sleeps
// and its clock holds, and the audio output is suspended with its queue as it is. Coming back,
// pictures and music go on together from where they stopped, as a paused video does; catching
// up instead would either drop the music played meanwhile or play it late.
//
// The viewer's own pause (Space) holds the machine at its next retrace (web_host.cpp) while the
// output fades out and keeps its queue; a seek empties the output, which the card fills again
// from the point on. The timeline bar is drawn by the host (the native window's bar) and laid
// over the bottom of the picture while the mouse moves or a key is pressed.
'use strict';

// The output starts taking bytes a little above the level the machine's clock steers the queue
// to (web_host.cpp, 60 ms), and the queue holds at most two seconds: far more than a slice.
const AUDIO_START_MS = 70;
const AUDIO_CAPACITY_MS = 2000;
const AUDIO_REPORT_MS = 20;
// The timeline bar stays up this long after the last mouse move or key, as in the window.
const BAR_SHOWN_MS = 2500;

class CardAudioOutput {
  constructor(workletUrl) {
    this.workletUrl = workletUrl;
    this.context = null;
    this.node = null;
    this.byteRate = 0;
    this.stereo = false;
    this.pending = [];
    this.pushed = 0;
    this.consumed = 0;
    this.started = false;
    this.underruns = 0;
    this.dropped = 0;
    this.levelSum = 0;
    this.levelSamples = 0;
    this.lowestMs = Infinity;
    this.highestMs = 0;
    this.suspended = false;
    this.paused = false;
    this.generation = 0;
  }

  levelBytes() { return this.pushed - this.consumed; }
  levelMs() { return this.byteRate ? (this.levelBytes() * 1000) / this.byteRate : 0; }

  // The bytes are gathered and sent to the output once per slice of the run (flush), not as
  // the card plays them: a message per piece would cost the page's thread more than the copy.
  push(bytes, byteRate, stereo) {
    if (byteRate !== this.byteRate || stereo !== this.stereo) this.open(byteRate, stereo);
    this.pushed += bytes.length;
    this.pending.push(bytes.slice());
  }

  flush() {
    if (!this.node || this.pending.length === 0) return;
    let length = 0;
    for (const chunk of this.pending) length += chunk.length;
    const all = new Uint8Array(length);
    let at = 0;
    for (const chunk of this.pending) {
      all.set(chunk, at);
      at += chunk.length;
    }
    this.pending = [];
    this.node.port.postMessage(all, [all.buffer]);
  }

  // A context at the card's own rate (the browser converts to its device); made when the card
  // first plays, after the click that let the page make sound.
  open(byteRate, stereo) {
    this.close();
    this.byteRate = byteRate;
    this.stereo = stereo;
    const channels = stereo ? 2 : 1;
    const sampleRate = byteRate / channels;
    const context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
    this.context = context;
    context.audioWorklet.addModule(this.workletUrl).then(() => {
      if (this.context !== context) return;
      const node = new AudioWorkletNode(context, 'card-bytes-player', {
        numberOfInputs: 0,
        outputChannelCount: [2],
        processorOptions: {
          stereo,
          startBytes: Math.round((byteRate * AUDIO_START_MS) / 1000 / channels) * channels,
          capacityBytes: Math.round((byteRate * AUDIO_CAPACITY_MS) / 1000),
          reportFrames: Math.round((sampleRate * AUDIO_REPORT_MS) / 1000),
        },
      });
      node.port.onmessage = (e) => this.report(e.data);
      node.connect(context.destination);
      this.node = node;
      node.port.postMessage({ pause: this.paused, reset: this.generation });
      this.flush();
      if (!this.suspended) context.resume();
    });
  }

  report(r) {
    if (r.generation !== this.generation) return;  // from before the last reset
    this.consumed = r.consumed;
    this.started = r.started;
    this.underruns = r.underruns;
    this.dropped = r.dropped;
    if (!r.started) return;
    const ms = this.levelMs();
    this.levelSum += ms;
    this.levelSamples++;
    this.lowestMs = Math.min(this.lowestMs, ms);
    this.highestMs = Math.max(this.highestMs, ms);
  }

  // The mean level since the last call, or -1 when the output took nothing meanwhile.
  takeMeanLevelMs() {
    if (this.levelSamples === 0) return -1;
    const mean = this.levelSum / this.levelSamples;
    this.levelSum = 0;
    this.levelSamples = 0;
    return mean;
  }

  state() {
    if (this.pushed === 0) return 0;
    if (this.started) return 3;
    return this.levelMs() >= AUDIO_START_MS ? 2 : 1;
  }

  // A seek: what is queued belongs to the run before it. The output starts again, from empty.
  restart() {
    this.generation++;
    this.pending = [];
    this.pushed = this.consumed = 0;
    this.started = false;
    this.levelSum = this.levelSamples = 0;
    if (this.node) this.node.port.postMessage({ reset: this.generation });
  }

  // The viewer's pause: faded out, the queue kept.
  pause(on) {
    this.paused = on;
    if (this.node) this.node.port.postMessage({ pause: on });
  }

  suspend() {
    this.suspended = true;
    if (this.context) this.context.suspend();
  }

  resume() {
    this.suspended = false;
    if (this.context) this.context.resume();
  }

  close() {
    if (this.context) this.context.close();
    this.context = null;
    this.node = null;
    this.pending = [];
    this.pushed = this.consumed = 0;
    this.started = false;
  }
}

// The frame canvas holds the frame in its own pixels (border included), and the browser scales
// it to the largest 4:3 rectangle of its box, centred, the rest black. The scaling is sharp (no
// blurred pixels, image-rendering: pixelated) and happens where the browser composes the page,
// not on the page's own thread, which stays free for the machine: drawing the scaled picture
// from the page (in a canvas or through WebGL) costs that thread several times more.
class FramePresenter {
  constructor(box, canvas) {
    this.box = box;
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.image = null;
    window.addEventListener('resize', () => this.place());
    this.place();
  }

  place() {
    const w = this.box.clientWidth, h = this.box.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    // Whole device pixels, so that the edges stay as sharp as the inside.
    let aw = w, ah = (w * 3) / 4;
    if (ah > h) {
      ah = h;
      aw = (h * 4) / 3;
    }
    aw = Math.floor(aw * ratio) / ratio;
    ah = Math.floor(ah * ratio) / ratio;
    const style = this.canvas.style;
    style.width = aw + 'px';
    style.height = ah + 'px';
    style.left = Math.floor(((w - aw) / 2) * ratio) / ratio + 'px';
    style.top = Math.floor(((h - ah) / 2) * ratio) / ratio + 'px';
  }

  put(pixels, width, height) {
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      this.image = null;
    }
    if (!this.image) this.image = this.context.createImageData(width, height);
    this.image.data.set(pixels);
    this.context.putImageData(this.image, 0, 0);
  }
}

// The timeline bar over the bottom of the picture: a canvas in device pixels whose RGBA the host
// draws (kalvor_host_timeline_bar), its dark background letting the picture show through. It
// shows for a while after show() and answers clicks meanwhile.
class TimelineOverlay {
  constructor(box, frameCanvas) {
    this.frameCanvas = frameCanvas;
    this.canvas = document.createElement('canvas');
    this.canvas.id = 'timeline';
    this.canvas.hidden = true;
    box.appendChild(this.canvas);
    this.context = this.canvas.getContext('2d');
    this.until = 0;
    this.canvas.addEventListener('click', (e) => this.click(e));
    this.canvas.addEventListener('dblclick', (e) => e.stopPropagation());
  }

  show() { this.until = performance.now() + BAR_SHOWN_MS; }
  shown() { return !this.canvas.hidden; }

  update() {
    const visible = performance.now() < this.until;
    if (!visible) {
      // Touch the page's style only when the bar goes: a style change each frame makes the
      // browser recompute the whole page's style each frame.
      if (!this.canvas.hidden) {
        this.canvas.hidden = true;
        document.body.style.removeProperty('--timeline-height');
      }
      return;
    }
    const picture = this.frameCanvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(picture.width * ratio);
    const height = Module._kalvor_host_timeline_bar_height(Math.round(picture.height * ratio));
    const rgba = Module._kalvor_host_timeline_bar(width, height);
    if (!rgba || width <= 0) return;
    if (this.canvas.width !== width || this.canvas.height !== height) {
      this.canvas.width = width;
      this.canvas.height = height;
      this.image = this.context.createImageData(width, height);
    }
    this.image.data.set(Module.HEAPU8.subarray(rgba, rgba + width * height * 4));
    this.context.putImageData(this.image, 0, 0);
    const style = this.canvas.style;
    style.left = picture.left + 'px';
    style.width = picture.width + 'px';
    style.height = height / ratio + 'px';
    style.top = picture.bottom - height / ratio + 'px';
    this.canvas.hidden = false;
    document.body.style.setProperty('--timeline-height', height / ratio + 'px');
  }

  click(e) {
    if (!this.shown()) return;
    const r = this.canvas.getBoundingClientRect();
    const x = Math.floor(((e.clientX - r.left) * this.canvas.width) / r.width);
    Module._web_seek_click(x, this.canvas.width, this.canvas.height);
    this.show();
  }
}

class WebHostPage {
  // options: box (the element the picture fills), canvas (the frame canvas in it), workletUrl, sound
  // (false: no audio output; the clock then runs alone), timeline (true: the timeline bar),
  // onFrame(pixels(), w, h, number, time), onAudio(bytes), onMarker(marker).
  constructor(options) {
    this.options = options;
    this.presenter = options.canvas ? new FramePresenter(options.box, options.canvas) : null;
    this.timeline = options.canvas && options.timeline ? new TimelineOverlay(options.box, options.canvas) : null;
    this.sound = options.sound !== false ? new CardAudioOutput(options.workletUrl) : null;
    this.hiddenMs = 0;
    this.hiddenSince = document.hidden ? performance.now() : null;
    this.dirty = false;
    this.shownNumber = 0;
    this.framesReceived = 0;
    this.framesShown = 0;
    this.lastFrameNumber = 0;
    this.lastFrameTime = 0;
    this.markers = [];
    this.paused = false;
    // Each run of a machine: { fastForward, pageMs, arrivedFrame, arrivedTime, arrivedMs,
    // firstShown, firstShownMs } (page times in ms; the first frame drawn after its arrival).
    this.runs = [];
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => {
      const wake = this.nextTask;
      this.nextTask = null;
      if (wake) wake();
    };
    this.onVisibility = () => this.visibilityChanged();
    document.addEventListener('visibilitychange', this.onVisibility);
  }

  now() {
    const t = performance.now();
    return t - this.hiddenMs - (this.hiddenSince !== null ? t - this.hiddenSince : 0);
  }

  visibilityChanged() {
    if (document.hidden && this.hiddenSince === null) {
      this.hiddenSince = performance.now();
      if (this.sound) this.sound.suspend();
    } else if (!document.hidden && this.hiddenSince !== null) {
      this.hiddenMs += performance.now() - this.hiddenSince;
      this.hiddenSince = null;
      if (this.sound) this.sound.resume();
    }
  }

  // onFrame gets a function that renders the frame's pixels when called, so that frames
  // nobody looks at cost nothing.
  frame(width, height, number, time) {
    this.framesReceived++;
    this.lastFrameNumber = number;
    this.lastFrameTime = time;
    this.dirty = true;
    if (this.options.onFrame) this.options.onFrame(() => this.pixels(), width, height, number, time);
  }

  // The pixels of the frame that goes with the sound heard now (`delaySeconds` behind the
  // newest), or of the newest: { pixels, width, height, number }.
  rendered(delaySeconds) {
    const out = Module._malloc(12);
    const ptr = Module._kalvor_host_rendered_frame(delaySeconds, out);
    const [width, height, number] = Module.HEAP32.subarray(out >> 2, (out >> 2) + 3);
    Module._free(out);
    return { pixels: Module.HEAPU8.subarray(ptr, ptr + width * height * 4), width, height, number };
  }

  pixels() { return this.rendered(0).pixels; }

  // What the page's audio queue holds and the output has not yet played: the sound heard now
  // was made that long before the newest frame.
  soundDelaySeconds() {
    const s = this.sound;
    if (!s || !s.started) return 0;
    const output = s.context ? (s.context.baseLatency || 0) + (s.context.outputLatency || 0) : 0;
    return s.levelMs() / 1000 + output;
  }

  draw() {
    if (!this.dirty || !this.presenter) return;
    const f = this.rendered(this.soundDelaySeconds());
    // Until the sound catches up with a newer frame, draw again at the next animation frame.
    this.dirty = f.number !== this.lastFrameNumber;
    if (f.number === this.shownNumber) return;
    this.shownNumber = f.number;
    this.presenter.put(f.pixels, f.width, f.height);
    this.framesShown++;
    // Until a fast-forward arrives, the picture of the run before stays up.
    const run = this.runs[this.runs.length - 1];
    if (run && run.arrivedFrame !== null && run.firstShown === null) Object.assign(run, { firstShown: f.number, firstShownMs: this.now() });
  }

  audio(bytes, byteRate, stereo) {
    if (this.options.onAudio) this.options.onAudio(bytes, byteRate, stereo);
    if (this.sound) this.sound.push(bytes, byteRate, stereo);
  }

  marker(time, frame, label, order, row) {
    const m = { frame, time, label, order, row, pageMs: this.now() };
    this.markers.push(m);
    if (this.options.onMarker) this.options.onMarker(m);
  }

  // A fresh machine's run begins: its markers are the page's from now on.
  runStarted(fastForward) {
    this.markers = [];
    this.runs.push({ fastForward, arrivedFrame: null, arrivedTime: null, firstShown: null, pageMs: this.now() });
  }

  // The first retrace shown of this run: the output starts again from empty, and the picture
  // from this frame.
  arrived(number, time) {
    const run = this.runs[this.runs.length - 1];
    if (run) Object.assign(run, { arrivedFrame: number, arrivedTime: time, arrivedMs: this.now() });
    if (this.sound) this.sound.restart();
    this.shownNumber = 0;
  }

  // The viewer's pause, as the host has taken it: the sound fades out and keeps its queue.
  pause(on) {
    this.paused = on;
    if (this.sound) this.sound.pause(on);
  }

  // Without an audio output the clock runs alone: the queue reads as always playing and never
  // steers it.
  audioMeanLevelMs() { return this.sound ? this.sound.takeMeanLevelMs() : -1; }
  audioState() { return this.sound ? this.sound.state() : 0; }

  wait(nextAnimationFrame, wakeUp) {
    if (this.sound) this.sound.flush();
    if (nextAnimationFrame) {
      requestAnimationFrame(() => {
        this.draw();
        if (this.timeline) this.timeline.update();
        wakeUp();
      });
    } else {
      this.draw();
      if (this.timeline) this.timeline.update();
      this.nextTask = wakeUp;
      this.channel.port2.postMessage(0);
    }
  }

  // The run is over (called from the host as it goes): the last frame stays up.
  finish() {
    this.draw();
    document.removeEventListener('visibilitychange', this.onVisibility);
  }

  // What the timeline says of the frame shown: machine seconds, music order and row, paused.
  shownState() {
    const out = Module._malloc(16);
    Module._kalvor_host_shown_state(out);
    const [ms, order, row, paused] = Module.HEAP32.subarray(out >> 2, (out >> 2) + 4);
    Module._free(out);
    return { seconds: ms / 1000, order, row, paused: paused !== 0 };
  }

  // The scene starts and the length of the run: { length, marks: [{ label, time }] }, seconds.
  timelineMarks() {
    return JSON.parse(Module.UTF8ToString(Module._kalvor_host_timeline_json()));
  }

  stats() {
    const s = this.sound;
    return {
      shown: this.shownState(),
      timelineShown: this.timeline ? this.timeline.shown() : false,
      runs: this.runs,
      framesReceived: this.framesReceived,
      framesShown: this.framesShown,
      lastFrameNumber: this.lastFrameNumber,
      shownFrameNumber: this.shownNumber,
      soundDelaySeconds: this.soundDelaySeconds(),
      machineSeconds: this.lastFrameTime,
      pageMs: this.now(),
      audio: s ? {
        byteRate: s.byteRate, stereo: s.stereo, started: s.started, pushed: s.pushed, consumed: s.consumed,
        underruns: s.underruns, dropped: s.dropped, levelMs: s.levelMs(),
        lowestMs: s.lowestMs === Infinity ? null : s.lowestMs, highestMs: s.highestMs,
        contextRate: s.context ? s.context.sampleRate : 0,
      } : null,
    };
  }
}

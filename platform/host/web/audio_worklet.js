// The audio output's side of the page's audio queue: it takes the card's bytes (unsigned 8-bit,
// interleaved when stereo) in the order they come, plays them at the card's own rate, and says
// every few milliseconds how many it has taken. It starts taking once the queue holds its start
// level, and counts an underrun when it found too little and more bytes came after that (when
// the card stops, at the music's end, the queue drains by design).
//
// Pausing fades the sound out over a few milliseconds instead of cutting the wave wherever it
// stands, then plays silence and takes nothing, so the queue keeps its bytes for the resume,
// which fades them in again. A reset (a seek) empties the queue: the output starts again once it
// holds its start level; reports name the reset they follow, so the page can tell old from new.
const PAUSE_FADE_SECONDS = 0.004;
class CardBytesPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.channels = o.stereo ? 2 : 1;
    this.startBytes = o.startBytes;
    this.capacityBytes = o.capacityBytes;
    this.reportEvery = o.reportFrames;
    this.emptyQueue();
    this.underruns = 0;
    this.dropped = 0;
    this.sinceReport = 0;
    this.generation = 0;
    this.pausing = false;
    this.gain = 1;
    this.fadeStep = 1 / (PAUSE_FADE_SECONDS * sampleRate);
    this.port.onmessage = (e) => (e.data instanceof Uint8Array ? this.take(e.data) : this.control(e.data));
  }

  control(c) {
    if ('pause' in c) this.pausing = c.pause;
    if ('reset' in c) {
      this.generation = c.reset;
      this.emptyQueue();
    }
  }

  // No bytes held or played yet: the state at the start and after a reset (a seek's new run).
  emptyQueue() {
    this.chunks = [];
    this.readOffset = 0;
    this.queued = 0;
    this.consumed = 0;
    this.started = false;
    this.shortTake = false;
  }

  take(bytes) {
    if (this.shortTake) {
      this.underruns++;
      this.shortTake = false;
    }
    const room = this.capacityBytes - this.queued;
    if (bytes.length > room) {
      this.dropped += bytes.length - room;
      bytes = bytes.subarray(0, Math.max(0, room));
    }
    if (bytes.length === 0) return;
    this.chunks.push(bytes);
    this.queued += bytes.length;
  }

  nextByte() {
    const chunk = this.chunks[0];
    const b = chunk[this.readOffset++];
    if (this.readOffset === chunk.length) {
      this.chunks.shift();
      this.readOffset = 0;
    }
    return b;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    if (!this.started && this.queued >= this.startBytes) this.started = true;
    if (this.pausing && !this.started) this.gain = 0;  // nothing heard yet: nothing to fade out
    const silent = this.pausing && this.gain <= 0;
    if (silent) {
      for (let c = 0; c < out.length; c++) out[c].fill(0);
    } else if (this.started) {
      const want = frames * this.channels;
      const have = Math.min(want, this.queued - (this.queued % this.channels));
      const got = have / this.channels;
      for (let i = 0; i < got; i++) {
        for (let c = 0; c < this.channels; c++) out[c][i] = (this.nextByte() - 128) / 128;
      }
      if (this.channels === 1) for (let c = 1; c < out.length; c++) out[c].set(out[0]);
      for (let c = 0; c < out.length; c++) out[c].fill(0, got);
      this.queued -= have;
      this.consumed += have;
      if (have < want) this.shortTake = true;
      if (this.pausing || this.gain < 1) this.fade(out, got);
    }
    this.sinceReport += frames;
    if (this.sinceReport >= this.reportEvery) {
      this.sinceReport = 0;
      this.port.postMessage({ generation: this.generation, consumed: this.consumed, started: this.started,
        underruns: this.underruns, dropped: this.dropped });
    }
    return true;
  }

  // One gain step per sample frame: down while pausing, else up.
  fade(out, frames) {
    for (let i = 0; i < frames; i++) {
      this.gain = Math.min(1, Math.max(0, this.gain + (this.pausing ? -this.fadeStep : this.fadeStep)));
      for (let c = 0; c < out.length; c++) out[c][i] *= this.gain;
    }
  }
}

registerProcessor('card-bytes-player', CardBytesPlayer);

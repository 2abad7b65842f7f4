// The page's audio output, on the browser's audio thread: an
// AudioWorkletProcessor ("tethrix-sound") that plays the game's stream from
// a queue of its own, so that a busy page thread does not stop the sound.
// The page's thread runs the game's mixer ahead of it and posts blocks of
// 16-bit stereo frames over the node's port, each numbered in the stream
// (frame 0 is the stream's first): { type: "frames", at, samples }, which
// replace whatever was queued from frame `at` on (a clip that the game just
// started is mixed into frames already queued). A block that comes after
// the worklet has played past its `at` plays from the next frame output, the
// stream shifted on by the difference: no frame of it is lost.
//
// Every REPORT_QUANTA render quanta the worklet posts { type: "report",
// played, frame, underruns, late, onsets, silent, least }: the stream frames
// played (in the page's numbering), the context frame that follows them, how
// many quanta came short of queued frames since the first block (underruns),
// how many blocks came late, the context frames at which sound began after
// silence (the first non-zero sample after SILENCE_FRAMES zero frames), and
// whether it is silent now, and the fewest frames queued at the start of a
// quantum since the last report. While the page taps it ({ type: "tap", on }) it
// posts the frames it played, { type: "tapped", samples }, in buffers of
// TAP_FRAMES. { type: "end" }: no more blocks come; a queue run dry is no
// underrun any more.
"use strict";

const RING_FRAMES = 32768; // frames the queue holds, 0.68 s at 48 kHz
const REPORT_QUANTA = 4; // render quanta between two reports, 10.7 ms at 48 kHz
const SILENCE_FRAMES = 4800; // zero frames after which the next sound is an onset, 100 ms
const TAP_FRAMES = 2048; // frames per tapped buffer, as the desktop's device buffers
const SAMPLE_SCALE = 1 / 32768; // 16-bit sample to Web Audio's -1..1

class TethrixSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Int16Array(RING_FRAMES * 2);
    this.read = 0; // frames taken from the ring, in the worklet's own count
    this.write = 0; // frames put into it
    this.shift = 0; // the worklet's count minus the page's stream numbering
    this.fed = false; // a block has come: from now on a dry queue is an underrun
    this.ended = false;
    this.underruns = 0;
    this.late = 0;
    this.zeros = SILENCE_FRAMES; // zero frames in a row, silent from the start
    this.onsets = [];
    this.quanta = 0;
    this.least = RING_FRAMES; // fewest frames queued at a quantum's start since the last report
    this.tap = null; // Int16Array of TAP_FRAMES frames while tapped
    this.tapped = 0; // frames in it
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === "frames") {
      let at = message.at + this.shift;
      if (at < this.read) {
        this.late += 1;
        this.shift += this.read - at;
        at = this.read;
      }
      // A block from further ahead than the queue would leave a gap: it
      // follows on at once instead (the page never sends one).
      at = Math.min(at, this.write);
      const samples = message.samples;
      const frames = Math.min(samples.length / 2, this.read + RING_FRAMES - at);
      for (let i = 0; i < frames; i++) {
        const slot = ((at + i) % RING_FRAMES) * 2;
        this.ring[slot] = samples[2 * i];
        this.ring[slot + 1] = samples[2 * i + 1];
      }
      this.write = at + frames;
      this.fed = true;
    } else if (message.type === "tap") {
      this.tap = message.on ? new Int16Array(TAP_FRAMES * 2) : null;
      this.tapped = 0;
    } else if (message.type === "end") {
      this.ended = true;
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || outputs[0][0];
    const frames = left.length;
    this.least = Math.min(this.least, this.write - this.read);
    let short = false;
    for (let i = 0; i < frames; i++) {
      let l = 0;
      let r = 0;
      if (this.read < this.write) {
        const slot = (this.read % RING_FRAMES) * 2;
        l = this.ring[slot];
        r = this.ring[slot + 1];
        this.read += 1;
      } else {
        short = true;
      }
      left[i] = l * SAMPLE_SCALE;
      right[i] = r * SAMPLE_SCALE;
      if (l === 0 && r === 0) {
        this.zeros += 1;
      } else {
        if (this.zeros >= SILENCE_FRAMES) {
          this.onsets.push(currentFrame + i);
        }
        this.zeros = 0;
      }
      if (this.tap) {
        this.tap[2 * this.tapped] = l;
        this.tap[2 * this.tapped + 1] = r;
        this.tapped += 1;
        if (this.tapped === TAP_FRAMES) {
          this.port.postMessage({ type: "tapped", samples: this.tap }, [this.tap.buffer]);
          this.tap = new Int16Array(TAP_FRAMES * 2);
          this.tapped = 0;
        }
      }
    }
    if (short && this.fed && !this.ended) {
      this.underruns += 1;
    }
    this.quanta += 1;
    if (this.quanta % REPORT_QUANTA === 0) {
      this.port.postMessage({
        type: "report",
        played: this.read - this.shift,
        frame: currentFrame + frames,
        underruns: this.underruns,
        late: this.late,
        onsets: this.onsets,
        silent: this.zeros >= SILENCE_FRAMES,
        least: this.least,
      });
      this.onsets = [];
      this.least = RING_FRAMES;
    }
    return true;
  }
}

registerProcessor("tethrix-sound", TethrixSound);

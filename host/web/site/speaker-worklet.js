// The speaker's audio worklet: plays the chunks of samples the game hands
// it, in order, and silence whenever none is waiting.
'use strict';

class Speaker extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.at = 0;  // position in the first chunk
    this.port.onmessage = e => {
      const chunk = e.data;
      if (chunk instanceof Float32Array && chunk.length > 0) this.chunks.push(chunk);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - i, chunk.length - this.at);
      out.set(chunk.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      if (this.at >= chunk.length) {
        this.chunks.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    return true;
  }
}

registerProcessor('speaker', Speaker);

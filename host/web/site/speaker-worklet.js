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
      let at = this.at;
      const end = Math.min(chunk.length, at + out.length - i);
      while (at < end) out[i++] = chunk[at++];
      if (at >= chunk.length) {
        this.chunks.shift();
        at = 0;
      }
      this.at = at;
    }
    while (i < out.length) out[i++] = 0;
    return true;
  }
}

registerProcessor('speaker', Speaker);

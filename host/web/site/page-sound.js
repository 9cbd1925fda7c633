// The speaker: an AudioWorklet playing the chunks the game renders (at the
// player's volume: the host scales them). It may start only after a key or a touch; the page says
// so until then. The worklet's script is handed over as a Blob of its own,
// so it loads whatever type the site's server gives .js files.

const kRate = 48000;
// The audio device's buffer asked for, in seconds: a little more than the
// smallest, which wakes the audio threads half as often (a quarter of the
// sound's cost) for some 40 ms more delay.
const kOutputBuffer = 0.02;

// The worklet's module as a Blob URL of JavaScript.
export async function workletUrl(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const text = await response.text();
  return URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
}

// `unlocked()` is told once the sound has started.
export function createSound({ unlocked: told }) {
  let audio = null;
  let unlocked = false;
  let queuedUntil = 0;
  let restTimer = 0;
  let held = false;

  function start() {
    if (!window.AudioContext) return;
    if (!audio) {
      const ctx = new AudioContext({ sampleRate: kRate, latencyHint: kOutputBuffer });
      audio = { ctx, node: null, pending: [] };
      ctx.onstatechange = () => {
        if (ctx.state === 'running' && !unlocked) {
          unlocked = true;
          told();
        }
      };
      workletUrl('speaker-worklet.js').then(url => ctx.audioWorklet.addModule(url)).then(() => {
        audio.node = new AudioWorkletNode(ctx, 'speaker', { numberOfInputs: 0, outputChannelCount: [1] });
        audio.node.connect(ctx.destination);
        for (const chunk of audio.pending) audio.node.port.postMessage(chunk, [chunk.buffer]);
        audio.pending = [];
      }).catch(e => console.warn('wumple: no sound:', e.message));
      ctx.onstatechange();
    }
    if (!unlocked && !held && audio.ctx.state === 'suspended') audio.ctx.resume().catch(() => {});
  }

  function running() {
    return unlocked;
  }
  function queued() {
    return audio ? Math.max(0, queuedUntil - audio.ctx.currentTime) : 0;
  }
  function play(samples) {
    if (!samples.length || !audio) return;
    const ctx = audio.ctx;
    if (restTimer) {
      clearTimeout(restTimer);
      restTimer = 0;
    }
    if (ctx.state === 'suspended' && !held) ctx.resume().catch(() => {});
    queuedUntil = Math.max(queuedUntil, ctx.currentTime) + samples.length / kRate;
    if (audio.node) audio.node.port.postMessage(samples, [samples.buffer]);
    else audio.pending.push(samples);
  }
  // Quiet: the audio stops a little after what was queued has played, and
  // starts again with the next note.
  function rest() {
    if (restTimer || !audio) return;
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (queued() === 0 && audio.ctx.state === 'running') audio.ctx.suspend().catch(() => {});
    }, 1000 + queued() * 1000);
  }
  // Paused: what is queued waits where it is.
  function hold(on) {
    held = on;
    if (!audio) return;
    if (on) audio.ctx.suspend().catch(() => {});
    else if (queued() > 0) audio.ctx.resume().catch(() => {});
  }

  return { start, running, queued, play, rest, hold };
}

// The workshop's worker (a module worker): a level kit of its own, on the
// session's files as the page sends them with every request, so that
// drawing a slot's first frame, checking an opened file or solving never
// holds up the page. The page keeps one worker for the pictures and checks
// and one for the solver, and ends the solver's to stop a search. The
// messages are protocol.js's.
import { loadWorkshopKit } from './kit.js';

const ready = loadWorkshopKit().then(kit => {
  kit.start();
  return kit;
});

// The session's files: [level, text] for the first slot that reads each.
function take(kit, files) {
  for (const [level, text] of files) kit.open(level, text);
}

self.onmessage = async event => {
  const kit = await ready;
  const { id, kind, level, files } = event.data;
  take(kit, files);
  const began = performance.now();
  if (kind === 'picture') {
    const { rgba, error } = kit.picture(level);
    const message = { id, kind, level, rgba, error, ms: performance.now() - began };
    self.postMessage(message, rgba ? [rgba.buffer] : []);
  } else if (kind === 'cover') {
    const cover = kit.cover(level);
    self.postMessage({ id, kind, level, cover }, cover ? [cover.buffer] : []);
  } else if (kind === 'check') {
    // A file as it would read in `level`, the slot's own file put back after.
    const own = kit.text(level);
    kit.open(level, event.data.text);
    const { check } = kit.slot(level);
    kit.open(level, own);
    self.postMessage({ id, kind, level, findings: check.findings.length, ok: check.ok });
  } else if (kind === 'solve') {
    // A level at a time, as wumple-level solve goes: the page hears of each.
    kit.solveBegin(level, event.data.free);
    const times = [];
    for (;;) {
      const next = kit.solveNextLevel();
      self.postMessage({ id, kind: 'progress', level, solving: next, times: times.slice() });
      const t = performance.now();
      const more = kit.solveStep();
      times.push({ level: next, ms: performance.now() - t });
      if (!more) break;
    }
    self.postMessage({ id, kind: 'solved', level, result: kit.solveResult(), times, ms: performance.now() - began });
  }
};

// Solving the slot in view in the solver's worker, what the panel says of
// it (the way found, or why there is none, and every level on the way),
// and the route played back on both views.
import { $ } from './dom.js';
import { startSolve } from './protocol.js';
import { fileOf, kit, state } from './session.js';
import { drawBoth, routeFrame } from './views.js';

let solving = null;  // { level, stop }
const solved = {};   // level -> { version, answer, free }
// What a solve of `level` depends on: the files of the slots up to it.
const solveKey = level => Array.from({ length: level + 1 }, (_, l) => kit.text(l)).join('\0');

export function solve(level = state.level, free = $('free').checked) {
  stopSolve();
  const version = solveKey(level);
  $('solve').disabled = true;
  $('cancel').hidden = false;
  status(`Solving level ${level}…`, '');
  const search = startSolve(level, free, m => {
    const done = m.times.map(t => t.ms).reduce((a, b) => a + b, 0);
    status(m.solving < level
      ? `Playing level ${m.solving} on the way, as the campaign reaches level ${level}… (${(done / 1000).toFixed(1)} s)`
      : `Searching level ${level}… (${(done / 1000).toFixed(1)} s so far)`, '');
  });
  solving = { level, stop: search.stop };
  return search.finished.then(m => {
    solving = null;
    $('solve').disabled = false;
    $('cancel').hidden = true;
    solved[level] = { version, answer: m, free };
    if (level === state.level) showSolveFor(level, true);
    return m.result.output;
  });
}
export function stopSolve() {
  if (!solving) return;
  solving.stop();
  solving = null;
  $('solve').disabled = false;
  $('cancel').hidden = true;
  status('Stopped.', '');
}
function status(text, kind) {
  $('solve-status').textContent = text;
  $('solve-status').className = 'note ' + kind;
}
// A route found before the last change is shown as such.
export function markSolveStale() {
  if (solved[state.level] && !solving) showSolveFor(state.level);
}
export function replay() {
  const s = solved[state.level];
  if (s) showRoute(state.level, s.answer.result.route);
}
export function showSolveFor(level, fresh = false) {
  const s = solved[level];
  $('solve-result').hidden = true;
  stopRoute();
  if (solving) return;
  if (!s) {
    status('Solve finds the shortest way, as a person plays it: a key at most every third frame.', '');
    return;
  }
  const r = s.answer.result;
  const last = r.levels[r.levels.length - 1];
  const stale = s.version !== solveKey(level);
  const seconds = (s.answer.ms / 1000).toFixed(2);
  if (!r.complete) {
    // "level N (FILE): why", as wumple-level solve says it.
    const m = /^level (\d+) \(([^)]*)\): (.*)$/.exec(r.failure) || [null, String(level), fileOf(level), r.failure];
    const where = Number(m[1]);
    const why = m[3] === 'no way'
      ? (where === level ? 'there is no way to the pellet.' : `level ${where} (${m[2]}), before this one, has no way: the campaign never gets here.`)
      : `the game stops at level ${where} (${m[2]}): ${m[3]}.`;
    status(`No way: ${why} (${seconds} s${stale ? '; the board has changed since' : ''})`, 'none');
    return;
  }
  status(`A way to the pellet${s.free ? ' (a key in any frame)' : ''}: found in ${seconds} s` +
    (stale ? '; the board has changed since, solve again' : ''), stale ? '' : 'found');
  $('solve-result').hidden = false;
  $('replay').disabled = stale;
  $('route-line').textContent = `Pellet in frame ${last.frames} (${(last.frames / 30).toFixed(2)} s of play), ${last.keys} keys.`;
  $('route-keys').textContent = 'Keys: ' + last.summary;
  $('script').textContent = r.output;
  const table = $('levels');
  table.innerHTML = '<tr><th>level</th><th>file</th><th>frames</th><th>keys</th><th>states</th><th>frames tried</th><th>ms</th></tr>';
  for (const l of r.levels) {
    const ms = s.answer.times.find(t => t.level === l.level);
    const tr = document.createElement('tr');
    for (const v of [l.level, l.file, l.frames, l.keys, l.states, l.framesTried, ms ? ms.ms.toFixed(0) : '']) {
      const td = document.createElement('td');
      td.textContent = v;
      tr.appendChild(td);
    }
    table.appendChild(tr);
  }
  if (fresh && !stale) showRoute(level, r.route);
}

function showRoute(level, route) {
  stopRoute();
  if (!route) return;
  state.route = { level, ...route, began: performance.now() };
  const step = () => {
    if (!state.route) return;
    drawBoth();
    if (routeFrame(state.route) <= state.route.track.length + 30) state.route.timer = requestAnimationFrame(step);
  };
  step();
}
export function stopRoute() {
  if (!state.route) return;
  cancelAnimationFrame(state.route.timer);
  state.route = null;
  $('route-frame').textContent = '';
  drawBoth();
}

// Whether a campaign run reaches `level`: null when every level before it
// has a way (found by the solver's worker, or known from a solve since the
// last change), or why not, as wumple-level solve says it.
export async function whyNotReached(level) {
  if (level === 0) return null;
  const current = l => solved[l] && !solved[l].free && solved[l].version === solveKey(l) ? solved[l].answer.result : null;
  // A way to this level's pellet passes every level before it.
  if (current(level) && current(level).complete) return null;
  const result = current(level - 1) || (await startSolve(level - 1, false, () => {}).finished).result;
  return result.complete ? null : result.failure;
}

// The session: the level kit holding the sixteen slots' files, the page's
// shared state (the slot in view, the tile and tool chosen, the pointer's
// tile), and the undo history of each file. The session and its history
// are kept in the browser's storage, so that a reload loses neither; the
// history is bounded (steps a file, and characters in all).
import { toast } from './dom.js';

const kSessionStore = 'wumple.workshop.session';
const kHistoryStore = 'wumple.workshop.history';
const kStepsAFile = 100;
const kHistoryCharacters = 1 << 20;

export let kit = null;
export let catalogue = null;
export let colours = null;
// The campaign's files, each with the slots that read it.
export const files = [];

export const state = {
  level: 0,
  brush: '6',
  ground: '0',        // what the right button paints
  mode: 'paint',
  slot: null,         // kit.slot(level): { items, endMarker, check }
  covers: {},         // level -> Uint8Array of the pixels the scenery covers
  history: {},        // file name -> { past: [], future: [] }
  stroke: null,       // the stroke under way: { before, item }
  rect: null,         // { from, to } tiles of a rectangle being dragged
  clip: null,         // the rows of items copied
  hover: null,        // the tile under the pointer
  flash: null,        // { tile, until }
  picture: null,      // { level, rgba } as last drawn
  route: null,        // the route being shown: { level, start, track, keys, began }
};

export function begin(theKit) {
  kit = theKit;
  catalogue = kit.catalogue();
  colours = kit.colours();
  for (let level = 0; level < 16; ++level) {
    const f = files.find(f => f.name === catalogue[level].file);
    if (f) f.slots.push(level);
    else files.push({ name: catalogue[level].file, slots: [level] });
  }
}

export const fileOf = level => catalogue[level].file;
export const campaignFile = name => files.find(f => f.name.toLowerCase() === name.toLowerCase()) || null;
export const sessionFiles = () => files.map(f => [f.slots[0], kit.text(f.slots[0])]);
export const textOf = (level = state.level) => kit.text(level);
export const edited = f => kit.text(f.slots[0]) !== kit.campaignText(f.slots[0]);

// Whatever follows a change of the files or of the slot in view.
const listeners = [];
export const whenChanged = f => listeners.push(f);
export function changed() {
  state.slot = kit.slot(state.level);
  for (const f of listeners) f();
  keepSession();
}

function historyOf(level) {
  const name = fileOf(level);
  return state.history[name] || (state.history[name] = { past: [], future: [] });
}
// `before` becomes the newest step back of the slot's file.
export function record(level, before) {
  const h = historyOf(level);
  h.past.push(before);
  if (h.past.length > kStepsAFile) h.past.splice(0, h.past.length - kStepsAFile);
  h.future = [];
}

// Sets the text of a slot's file; `remember` keeps the text before for undo.
export function setText(level, text, remember = true) {
  const before = kit.text(level);
  if (before === text) return;
  if (remember) record(level, before);
  kit.open(level, text);
  changed();
}

function step(from, to) {
  const h = historyOf(state.level);
  if (!h[from].length) return;
  h[to].push(textOf());
  kit.open(state.level, h[from].pop());
  changed();
}
export const undo = () => step('past', 'future');
export const redo = () => step('future', 'past');

// The history as kept: the newest steps first, until the characters run
// out.
function boundedHistory() {
  const steps = [];
  for (const [name, h] of Object.entries(state.history)) {
    h.past.forEach((text, i) => steps.push({ name, list: 'past', i, age: h.past.length - i, text }));
    h.future.forEach((text, i) => steps.push({ name, list: 'future', i, age: h.future.length - i, text }));
  }
  steps.sort((a, b) => a.age - b.age);
  const kept = {};
  let left = kHistoryCharacters;
  for (const s of steps) {
    left -= s.text.length;
    if (left < 0) break;
    const h = kept[s.name] || (kept[s.name] = { past: [], future: [] });
    h[s.list][s.i] = s.text;
  }
  // The steps left out are the oldest of each list: what is kept runs on
  // from the newest without a hole.
  for (const h of Object.values(kept)) for (const list of ['past', 'future']) h[list] = h[list].filter(t => t !== undefined);
  return kept;
}

let keepTimer = 0;
export function keepSession() {
  clearTimeout(keepTimer);
  keepTimer = setTimeout(keepNow, 250);
}
export function keepNow() {
  clearTimeout(keepTimer);
  const texts = {};
  for (const f of files) if (edited(f)) texts[f.name] = kit.text(f.slots[0]);
  try {
    localStorage.setItem(kSessionStore, JSON.stringify({ level: state.level, files: texts }));
  } catch (e) {
    toast('The session could not be kept in the browser: ' + e.message);
    return;
  }
  try {
    localStorage.setItem(kHistoryStore, JSON.stringify(boundedHistory()));
  } catch {
    localStorage.removeItem(kHistoryStore);
  }
}
window.addEventListener('pagehide', () => kit && keepNow());

function stored(key) {
  try {
    return JSON.parse(localStorage.getItem(key) || 'null');
  } catch {
    return null;
  }
}
// The session as last kept; returns the slot that was in view.
export function restoreSession() {
  const session = stored(kSessionStore);
  const history = stored(kHistoryStore) || {};
  for (const [name, h] of Object.entries(history)) {
    const f = campaignFile(name);
    if (f && Array.isArray(h.past) && Array.isArray(h.future)) state.history[f.name] = { past: h.past.map(String), future: h.future.map(String) };
  }
  if (!session) return 0;
  for (const [name, text] of Object.entries(session.files || {})) {
    const f = campaignFile(name);
    if (f) kit.open(f.slots[0], text);
  }
  return session.level >= 0 && session.level < 16 ? session.level : 0;
}

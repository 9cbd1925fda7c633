// The page's side of the game, its first module (index.html has load.js
// load it), put together from its modules: turns and sleeps
// (page-turns.js), inputs (page-input.js), the picture (page-picture.js),
// the speaker (page-sound.js), what the browser keeps (page-storage.js),
// the settings panel (page-panel.js), the runs (page-runs.js), the site
// kept for play without the network (page-offline.js) and a shared
// campaign (shared-campaign.js). The game's C++ calls the page through two
// globals, and only these: window.WumplePage (host/web/page.cpp) and
// window.WumpleRuns (host/web/page_runs.cpp), both set here; emscripten's
// window.Module is the game's runtime, set up here too. For tests the page
// offers window.wumple: screen(), shots and done; `?script=NAME` plays a
// script served beside the page. `?workshop=N` plays the level workshop's
// boards from level N: its files (kept by the workshop page under
// "wumple.workshop.play") stand in for the game folder, nothing is kept,
// and the workshop page hears of the end (with `&start=played`, the level
// as a campaign run reaches it). A shared campaign (index.html#campaign=...,
// read by shared-campaign.js before the game starts) plays its boards over
// the game's own files in the same way, keeping nothing.
import { createInput } from './page-input.js';
import { keepOffline } from './page-offline.js';
import { createPanel } from './page-panel.js';
import { createPicture, saveDataUrl, shotName, shownScreen, toDataUrl } from './page-picture.js';
import { createRuns } from './page-runs.js';
import { createSound } from './page-sound.js';
import { createStorage } from './page-storage.js';
import { createTurns } from './page-turns.js';
import { sharedCampaign } from './shared-campaign.js';

keepOffline();

const params = new URLSearchParams(location.search);
const scriptName = params.get('script');
const workshopLevel = params.get('workshop');
// The shared campaign's files, [{ name, text }], when the page plays one.
const shared = () => (workshopLevel === null && sharedCampaign) || null;
const $ = id => document.getElementById(id);
const stage = $('stage');
const canvas = $('picture');
const touchPanel = $('touch');
const ended = $('ended');
const note = $('note');

// ---- One line on the page: what the page has to say of itself.

let noteTimer = 0;
function say(text) {
  note.textContent = text;
  note.hidden = false;
  clearTimeout(noteTimer);
  noteTimer = setTimeout(() => { note.hidden = true; }, 10000);
}

// ---- The parts.

// The game is running (its shown screen can be asked for), is paused.
let running = false;
let paused = false;
let input = null;
const turns = createTurns(() => input.pending());
const picture = createPicture({
  stage, canvas, touchPanel, wake: turns.wake,
  pageButtons: { fullscreen: $('fullscreen'), workshop: $('to-workshop'), settings: $('settings'), mute: $('mute-button') },
});
const sound = createSound({ unlocked: () => { $('notice').classList.add('gone'); turns.wake(); } });
if (!window.AudioContext) $('notice').classList.add('gone');
const storage = createStorage({ say });
input = createInput({
  wake: turns.wake,
  activity: () => sound.start(),
  playing: () => running && !paused,
  toggleFullscreen: picture.toggleFullscreen,
  touchPanel, canvas,
  showTouch: picture.showTouch,
  padBefore: storage.padBefore,
  padSeen: storage.padSeen,
});

// The page's own buttons: they do their thing and leave the keys to the game.
function pageButton(button, what) {
  button.addEventListener('click', () => {
    button.blur();
    what();
  });
}
pageButton($('fullscreen'), picture.toggleFullscreen);
pageButton($('mute-button'), () => input.action('mute'));
pageButton($('volume-down'), () => input.action('volume-down'));
pageButton($('volume-up'), () => input.action('volume-up'));
$('again').addEventListener('click', () => location.reload());

// With a mouse the page's buttons show while the mouse moves, and keep off
// the picture otherwise.
let mouseTimer = 0;
window.addEventListener('mousemove', () => {
  document.body.classList.add('mouse');
  clearTimeout(mouseTimer);
  mouseTimer = setTimeout(() => document.body.classList.remove('mouse'), 2500);
});

createPanel({
  panel: $('panel'),
  opener: $('settings'),
  text: () => storage.settingsText(),
  keep: text => storage.keepSettings(text),
  withValue: (text, name, value) => {
    const Module = window.Module;
    const t = Module.allocateUTF8(text), n = Module.allocateUTF8(name), v = Module.allocateUTF8(value);
    const out = Module._wumple_settings_with(t, n, v);
    const result = Module.UTF8ToString(out);
    for (const p of [t, n, v, out]) Module._free(p);
    return result;
  },
  changed: () => input.settingsChanged(),
});

// ---- Shots, the shown screen, and the end of the game.

const shots = {};
function keepShot(name, rgba, width, height) {
  shots[name] = toDataUrl(rgba, width, height);
}
let lastScreen = null;
function screen() {
  if (!running) return lastScreen;
  return shownScreen(window.Module) || lastScreen;
}
// The shown screen in the colours the player sees (`kind` names the
// palette when it is not the game's own).
function saveScreenShot(kind) {
  const url = (running && shownScreen(window.Module, true)) || lastScreen;
  if (!url) return '';
  const name = shotName(new Date(), kind);
  saveDataUrl(url, name);
  return name;
}

let settle;
const done = new Promise(resolve => { settle = resolve; });
function gameEnded(status) {
  lastScreen = screen();
  running = false;
  // The page's first control: one Tab reaches "Play again".
  ended.hidden = false;
  settle(status);
  if (workshopLevel !== null && parent !== window) parent.postMessage({ workshopPlayEnded: status }, location.origin);
}

window.wumple = { screen, shots, done };

// ---- What the game calls (the bridge to the game's C++, see the top).

// A shared campaign's runs are not kept over the shipped campaign's.
const runs = createRuns({ keepRuns: () => !shared() });
window.WumpleRuns = runs;

window.WumplePage = {
  sleep: turns.sleep,
  takeKeyEvent: () => input.takeKeyEvent(),
  pictureSize: picture.pictureSize,
  resizeCanvas: picture.resizeCanvas,
  putRows: picture.putRows,
  audioRunning: sound.running,
  audioQueued: sound.queued,
  playSamples: sound.play,
  audioRest: sound.rest,
  holdAudio: sound.hold,
  setTitle: title => { document.title = title; },
  setPaused: p => { paused = p; },
  toggleFullscreen: picture.toggleFullscreen,
  saveScreenShot,
  settingsText: () => storage.settingsText(),
  keepSettings: text => storage.keepSettings(text),
  keepShot,
  restoreFolder: dir => {
    if (workshopLevel !== null) storage.restoreWorkshop(window.Module.FS, dir);
    else if (shared()) for (const { name, text } of shared()) window.Module.FS.writeFile(`${dir}/${name}`, Uint8Array.from(text, c => c.charCodeAt(0)));
    else storage.restoreFolder(window.Module.FS, dir);
  },
  keepFolder: dir => {
    if (workshopLevel === null && !shared()) storage.keepFolder(window.Module.FS, dir);
  },
  gameEnded,
};
window.addEventListener('pagehide', () => {
  if (workshopLevel === null && !shared() && running) storage.keepFolderNow(window.Module.FS);
});

// ---- Starting the game: the script first, when one is asked for.

async function start() {
  const Module = window.Module;
  running = true;
  if (!scriptName) {
    const asPlayed = params.get('start') === 'played' ? ['--as-played'] : [];
    // The whole game, after the recording a shared link or an opened file
    // holds, if any (page-runs.js).
    Module.callMain(workshopLevel !== null ? ['--level', workshopLevel, ...asPlayed]
      : await runs.startArguments());
    return;
  }
  try {
    const r = await fetch(scriptName);
    if (!r.ok) throw new Error(`There is no script "${scriptName}" beside the page (${r.status}).`);
    Module.FS.writeFile('/script.txt', await r.text());
  } catch (e) {
    running = false;
    say(e.message);
    console.warn('wumple:', e.message);
    settle(2);
    return;
  }
  Module.callMain(['--script', '/script.txt']);
}

window.Module = {
  canvas,
  noInitialRun: true,
  print: text => console.log(text),
  printErr: text => console.warn(text),
  onRuntimeInitialized: start,
};

picture.layout();
sound.start();
// The game itself, once the page's side is ready for it.
const game = document.createElement('script');
game.src = 'wumple.js';
document.body.appendChild(game);

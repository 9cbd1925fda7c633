// "Play it": the game's own page, in a frame over the workshop, on the
// session's files from the slot in view (index.html?workshop=N; the files
// are kept for it under "wumple.workshop.play"). When the game ends, or
// the maker comes back, the frame goes and the keyboard is the
// workshop's again at once.
import { $ } from './dom.js';
import { files, kit, state } from './session.js';
import { stopRoute } from './solving.js';
import { grid } from './views.js';

const kPlayStore = 'wumple.workshop.play';

export function playIt() {
  stopRoute();
  const texts = {};
  for (const f of files) texts[f.name] = kit.text(f.slots[0]);
  localStorage.setItem(kPlayStore, JSON.stringify(texts));
  const frame = document.createElement('iframe');
  frame.id = 'play-frame';
  frame.title = 'The board in play';
  frame.allow = 'fullscreen; autoplay';
  frame.onload = () => frame.contentWindow.focus();
  frame.src = 'index.html?workshop=' + state.level;
  $('play-frame-box').replaceChildren(frame);
  $('play-overlay').hidden = false;
}
export const playing = () => !$('play-overlay').hidden;

export function stopPlay() {
  // The frame goes with the focus in it; the board takes the keys.
  $('play-frame-box').replaceChildren();
  $('play-overlay').hidden = true;
  window.focus();
  grid.focus({ preventScroll: true });
}
window.addEventListener('message', e => {
  if (e.origin === location.origin && e.data && 'workshopPlayEnded' in e.data) stopPlay();
});

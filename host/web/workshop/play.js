// "Play it": the game's own page, in a frame over the workshop, on the
// session's files from the slot in view (index.html?workshop=N; the files
// are kept for it under "wumple.workshop.play"), started as a campaign run
// reaches the level (the levels before played by their routes, when each
// has one) or from the boards before it as drawn; the overlay says which.
// When the game ends, or
// the maker comes back, the frame goes and the keyboard is the
// workshop's again at once.
import { $ } from './dom.js';
import { files, kit, state } from './session.js';
import { stopRoute, whyNotReached } from './solving.js';
import { grid } from './views.js';

const kPlayStore = 'wumple.workshop.play';

export async function playIt() {
  if (playing()) return;
  stopRoute();
  const level = state.level;
  const texts = {};
  for (const f of files) texts[f.name] = kit.text(f.slots[0]);
  localStorage.setItem(kPlayStore, JSON.stringify(texts));
  $('play-frame-box').replaceChildren();
  $('play-overlay').hidden = false;
  // The start asked for, and the one a run can give.
  let played = $('play-start').value === 'played' && level > 0;
  let said;
  if (played) {
    $('play-start-note').textContent = `Finding the routes of levels 0 to ${level - 1}…`;
    const why = await whyNotReached(level);
    if (why) {
      played = false;
      said = `Level ${level} from the boards before it as drawn, as no campaign run reaches it: ${why}.`;
    } else {
      said = `Level ${level} as the campaign reaches it: levels 0 to ${level - 1} played by their routes first.`;
    }
  } else {
    said = level === 0 ? 'Level 0, as the campaign begins.' : `Level ${level} from the boards before it as drawn (as the first frame here shows it).`;
  }
  if (!playing()) return;
  $('play-start-note').textContent = said;
  const frame = document.createElement('iframe');
  frame.id = 'play-frame';
  frame.title = 'The board in play';
  frame.allow = 'fullscreen; autoplay';
  frame.onload = () => frame.contentWindow.focus();
  frame.src = `index.html?workshop=${level}` + (played ? '&start=played' : '');
  $('play-frame-box').replaceChildren(frame);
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

// Going to a slot: the views, the checks, the picture and the solve panel
// of the slot now in view.
import { changed, state } from './session.js';
import { showSolveFor, stopRoute } from './solving.js';
import { requestCover, showSlotTitle } from './views.js';

export function selectSlot(level) {
  if (level !== state.level) stopRoute();
  state.level = level;
  state.rect = null;
  showSlotTitle();
  changed();
  requestCover(level);
  showSolveFor(level);
}

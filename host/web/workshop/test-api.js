// The workshop's test API, window.workshop: open(level, text),
// levelFile(), picture(), check(), solve(), shareLink(), campaignLink(),
// campaignZip() and gridPoint(x, y), the screen pixel's place on the page.
import { campaignZip } from './files.js';
import { campaignLink, shareLink } from './links.js';
import { ask } from './protocol.js';
import { kit, setText, state } from './session.js';
import { selectSlot } from './slots.js';
import { solve } from './solving.js';
import { gridPoint, pngOf } from './views.js';

export function offerTestApi(ready) {
  window.workshop = {
    ready,
    get level() {
      return state.level;
    },
    // A level file's text for slot `level` (the slot is then the one shown).
    open(level, text) {
      selectSlot(level);
      setText(level, text);
    },
    // The board as the file it saves.
    levelFile: (level = state.level) => kit.text(level),
    // The first frame of play without stars, as a PNG data URL (null when
    // the game stops before it).
    picture: (level = state.level) => ask('picture', level).then(a => (a.rgba ? pngOf(a.rgba) : null)),
    // The findings as wumple-level check prints them.
    check: (level = state.level) => kit.slot(level).check.report,
    // The route as a wumple-headless script, or "no way" (the slot is then
    // the one shown, with the route).
    solve(level = state.level, { free = false } = {}) {
      if (level !== state.level) selectSlot(level);
      return solve(level, free);
    },
    shareLink,
    // The "Share campaign" link: the game's page with every changed board.
    campaignLink,
    campaignZip,
    gridPoint,
  };
}

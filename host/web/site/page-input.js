// The page's inputs as events for the game's host: keys as physical key
// codes (the browser's own repeats dropped; the host makes the typematic
// repeat), the on-screen buttons, clicks on the picture, the gamepads of
// the Gamepad API, the page losing the keyboard or being hidden, and the
// page's own buttons asking for one of the window's actions. What each one
// does is the host's (the same bindings and repeat as the window's).

// The event kinds, as host/web/page.h numbers them.
export const Kind = {
  down: 1, up: 2, blur: 3, click: 4, padButton: 5, padStick: 6, padGone: 7, settings: 8, action: 9,
};

// Modifier bits, as host/web/page.h numbers them.
export const kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16;

export function modifiersOf(e) {
  let m = 0;
  if (e.shiftKey) m |= kShift;
  if (e.ctrlKey) m |= kCtrl;
  if (e.altKey) m |= kAlt;
  if (e.getModifierState && e.getModifierState('CapsLock')) m |= kCapsLock;
  if (e.getModifierState && e.getModifierState('NumLock')) m |= kNumLock;
  return m;
}

// Whether a key event belongs to one of the page's own controls (a
// button, a link or a field that has the focus) rather than to the game.
function forControl(e) {
  const t = e.target;
  return Boolean(t && t.closest && t !== document.body && t.closest('button, a, input, textarea, select, #panel'));
}

// The modifier keys other than Shift (which is a key to the game): told to
// the host (a held key repeats with the modifiers held now) and left to
// the browser as well.
const kModifierCodes = new Set(['ControlLeft', 'ControlRight', 'MetaLeft', 'MetaRight', 'AltLeft', 'AltRight']);

// What the page does with a key going down: 'fullscreen' (F11, Alt+Enter,
// toggled by the page, which the browser lets only its own handler do),
// 'page' (the page's or the browser's: its shortcuts under Ctrl or Meta,
// Tab while the game is not played, keys for a focused control),
// 'modifier' (the host hears of it, the browser keeps it) or 'game'.
export function keyDownGoesTo(e, playing) {
  if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) return 'fullscreen';
  if (forControl(e)) return 'page';
  if (kModifierCodes.has(e.code)) return 'modifier';
  if (e.ctrlKey || e.metaKey) return 'page';
  // F5 reloads the page, as a player expects of a page (its saves are on F7).
  if (e.code === 'F5') return 'page';
  if (e.code === 'Tab' && !playing()) return 'page';
  return 'game';
}

// The standard gamepad's left stick past this is worth telling the host.
const kStickStep = 0.05;
// How often a connected gamepad is looked at, in milliseconds.
const kPadLook = 16;
// How long the keyboard is still before the page listens for gamepads
// again, in milliseconds.
const kPadQuiet = 3000;

// `wake` ends the game's sleep; `activity` is told of every key, touch and
// click (the sound may start then); `playing()` says whether the game is
// being played (not ended, not paused); `toggleFullscreen` switches;
// `padBefore()` says whether a gamepad was used on an earlier visit, and
// `padSeen()` that one is used now.
export function createInput({
  wake, activity, playing, toggleFullscreen, touchPanel, canvas, showTouch, padBefore = () => false, padSeen = () => {},
}) {
  const events = [];
  function push(e) {
    events.push(e);
    wake();
  }
  function takeKeyEvent() {
    return events.shift() || null;
  }
  function pending() {
    return events.length > 0;
  }

  window.addEventListener('keydown', e => {
    activity();
    switch (keyDownGoesTo(e, playing)) {
      case 'fullscreen':
        e.preventDefault();
        if (!e.repeat) toggleFullscreen();
        return;
      case 'page':
        return;
      case 'modifier':
        if (!e.repeat) push({ kind: Kind.down, code: e.code, modifiers: modifiersOf(e) });
        return;
      default:
        // Arrows and Space never scroll the page; the browser's repeats are
        // not the game's.
        e.preventDefault();
        if (!e.repeat) push({ kind: Kind.down, code: e.code, modifiers: modifiersOf(e) });
        keyboardPlays();
    }
  });
  // A key's release always reaches the host, whatever is held with it, so
  // that no key goes on repeating.
  window.addEventListener('keyup', e => {
    if (!forControl(e) && !e.ctrlKey && !e.metaKey && !kModifierCodes.has(e.code)) e.preventDefault();
    push({ kind: Kind.up, code: e.code, modifiers: modifiersOf(e) });
  });
  window.addEventListener('blur', () => push({ kind: Kind.blur }));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') push({ kind: Kind.blur });
  });

  // The on-screen buttons appear at the first touch and send the keys they
  // stand for, held as long as the finger stays.
  window.addEventListener('touchstart', () => {
    activity();
    showTouch();
  }, { passive: true, capture: true });
  window.addEventListener('pointerdown', e => {
    activity();
    if (e.pointerType === 'touch') showTouch();
  }, { capture: true });
  for (const button of touchPanel.querySelectorAll('button[data-code]')) {
    const code = button.dataset.code;
    let held = false;
    const release = () => {
      if (!held) return;
      held = false;
      button.classList.remove('held');
      push({ kind: Kind.up, code, modifiers: 0 });
    };
    button.addEventListener('pointerdown', e => {
      e.preventDefault();
      if (held) return;
      held = true;
      button.classList.add('held');
      push({ kind: Kind.down, code, modifiers: 0 });
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('pointerleave', release);
    button.addEventListener('contextmenu', e => e.preventDefault());
  }
  // A click or a touch on the picture goes on from a pause.
  canvas.addEventListener('pointerdown', () => push({ kind: Kind.click }));

  // Gamepads: their buttons and left stick, looked at while one is there.
  let padTimer = 0;
  const padState = new Map();  // gamepad index -> { buttons, x, y }
  function lookAtPads() {
    const pads = navigator.getGamepads ? Array.from(navigator.getGamepads()) : [];
    let any = false;
    for (const pad of pads) {
      if (!pad || pad.mapping !== 'standard') continue;
      any = true;
      const seen = padState.get(pad.index) || { buttons: [], x: 0, y: 0 };
      pad.buttons.forEach((b, i) => {
        if (Boolean(seen.buttons[i]) !== b.pressed) {
          seen.buttons[i] = b.pressed;
          push({ kind: Kind.padButton, index: i, modifiers: b.pressed ? 1 : 0 });
        }
      });
      const [x = 0, y = 0] = pad.axes;
      if (Math.abs(x - seen.x) >= kStickStep || Math.abs(y - seen.y) >= kStickStep) {
        seen.x = x;
        seen.y = y;
        push({ kind: Kind.padStick, x, y });
      }
      padState.set(pad.index, seen);
    }
    if (!any && padTimer) {
      clearInterval(padTimer);
      padTimer = 0;
    }
  }
  // A page that listens for gamepads has the browser look at them sixty
  // times a second, which costs more than the idle title itself. So the
  // page listens only while a pad may be picked up: from the player's first
  // key, touch or click (at once when a gamepad was used on an earlier
  // visit, `padBefore`), but not while the keyboard plays. A key of the
  // game from the keyboard, with no pad come in this visit, ends the
  // listening until the keyboard has been still for kPadQuiet ms.
  let listening = false, padCame = false, quietTimer = 0;
  function padConnected() {
    padCame = true;
    padSeen();
    if (!padTimer) padTimer = setInterval(lookAtPads, kPadLook);
  }
  function padDisconnected(e) {
    padState.delete(e.gamepad.index);
    push({ kind: Kind.padGone });
  }
  function listenForPads() {
    if (listening) return;
    listening = true;
    window.addEventListener('gamepadconnected', padConnected);
    window.addEventListener('gamepaddisconnected', padDisconnected);
    // Pads already there answer at their next button.
    if (navigator.getGamepads && Array.from(navigator.getGamepads()).some(p => p)) {
      padCame = true;
      padTimer = padTimer || setInterval(lookAtPads, kPadLook);
    }
  }
  function keyboardPlays() {
    if (padCame) return;
    clearTimeout(quietTimer);
    quietTimer = setTimeout(listenForPads, kPadQuiet);
    if (!listening) return;
    listening = false;
    window.removeEventListener('gamepadconnected', padConnected);
    window.removeEventListener('gamepaddisconnected', padDisconnected);
  }
  if (padBefore()) listenForPads();
  for (const type of ['keydown', 'pointerdown', 'touchstart']) {
    window.addEventListener(type, listenForPads, { capture: true, once: true, passive: true });
  }

  // One of the window's own actions (mute, volume-up, ...), by name.
  function action(name) {
    push({ kind: Kind.action, code: name });
  }
  function settingsChanged() {
    push({ kind: Kind.settings });
  }

  return { takeKeyEvent, pending, action, settingsChanged };
}

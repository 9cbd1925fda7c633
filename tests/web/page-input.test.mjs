// The page's key routing on its own, in node without a browser: which keys
// are the game's, the page's or the browser's, and a key's release always
// reaching the host whatever modifier is held (a release dropped under Ctrl
// left the key repeating for good).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Kind, keyDownGoesTo } from '../../host/web/site/page-input.js';

const key = (code, mods = {}) => ({ code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });

test('keys go to the game, the page or the browser', () => {
  const cases = [
    [key('KeyP'), true, 'game'],
    [key('ArrowDown'), true, 'game'],
    [key('Space'), true, 'game'],
    [key('Pause'), true, 'game'],
    [key('F12'), true, 'game'],
    [key('Tab'), true, 'game'],
    [key('Tab'), false, 'page'],
    [key('KeyR', { ctrlKey: true }), true, 'page'],
    [key('KeyW', { metaKey: true }), true, 'page'],
    [key('ControlLeft', { ctrlKey: true }), true, 'modifier'],
    [key('AltLeft', { altKey: true }), true, 'modifier'],
    [key('ShiftLeft', { shiftKey: true }), true, 'game'],
    [key('F11'), true, 'fullscreen'],
    [key('Enter', { altKey: true }), true, 'fullscreen'],
    [key('NumpadEnter', { altKey: true }), false, 'fullscreen'],
  ];
  for (const [e, playing, goes] of cases) {
    assert.equal(keyDownGoesTo(e, () => playing), goes, `${JSON.stringify(e)} while ${playing ? '' : 'not '}playing`);
  }
});

test('a key\'s release reaches the host whatever modifier is held', async () => {
  // Just enough of a browser for the inputs to listen.
  const handlers = {};
  const target = { addEventListener: (type, f) => { (handlers[type] = handlers[type] || []).push(f); } };
  globalThis.window = target;
  globalThis.document = { ...target, body: {}, visibilityState: 'visible' };
  globalThis.navigator = {};
  const { createInput } = await import('../../host/web/site/page-input.js');
  const input = createInput({
    wake: () => {}, activity: () => {}, playing: () => true, toggleFullscreen: () => {}, showTouch: () => {},
    touchPanel: { querySelectorAll: () => [] }, canvas: target,
  });
  const fire = (type, code, mods) => {
    const e = { ...key(code, mods), target: globalThis.document.body, preventDefault() {} };
    for (const f of handlers[type]) f(e);
  };
  fire('keydown', 'KeyO');
  fire('keydown', 'ControlLeft', { ctrlKey: true });
  fire('keyup', 'KeyO', { ctrlKey: true });
  fire('keyup', 'ControlLeft');
  fire('keydown', 'KeyP', { metaKey: true });
  fire('keyup', 'KeyP', { metaKey: true });
  const taken = [];
  for (let e; (e = input.takeKeyEvent());) taken.push([e.kind, e.code]);
  assert.deepEqual(taken, [
    [Kind.down, 'KeyO'], [Kind.down, 'ControlLeft'], [Kind.up, 'KeyO'], [Kind.up, 'ControlLeft'], [Kind.up, 'KeyP'],
  ]);
});

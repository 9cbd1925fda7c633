// What a player expects of the game page, in headless Chromium: pausing by
// the Pause key and by the page being hidden stops the level clock; the
// keyboard reaches "Play again" with Tab and starts a new game with Enter;
// the tab's title names the level; stored state the page cannot use is set
// aside with a line on the page and the game starts; storage that is
// blocked or full leaves the game playing and says so; a site whose .js
// files are served untyped still plays, sound worklet included; a missing
// ?script= says so on the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { comparePictures, ended, freshPage, launch, runNative, scratch, serve, site, waitForScreen } from './support.mjs';

let server, browser, title, instructions;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'wumple.wasm')), `no web build in ${site}`);
  server = await serve([site, scratch('wumple-web-none-')]);
  browser = await launch();
  const native = runNative('polls 2\nshot title.png\nkey 2\npolls 1\nshot instructions.png\nquit\n');
  title = native.png('title.png');
  instructions = native.png('instructions.png');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function open(url, { prepare, prepareArg } = {}) {
  const { context, page, errors } = await freshPage(browser, { width: 1024, height: 768 });
  if (prepare) await page.evaluateOnNewDocument(prepare, prepareArg);
  await page.goto(url);
  // The page's modules are loaded by its script after the page itself.
  await page.waitForFunction(() => window.wumple);
  return { page, errors, close: () => context.close() };
}

const shown = page => page.evaluate(() => window.wumple && window.wumple.screen());
const sleep = ms => new Promise(r => setTimeout(r, ms));

// The stand-in gamepad (`window.pad`, a test's own) comes in and its west
// button is pressed and let go.
async function padWest(page) {
  await page.evaluate(() => {
    window.padThere = true;
    const e = new Event('gamepadconnected');
    e.gamepad = window.pad;
    window.dispatchEvent(e);
  });
  await sleep(100);
  await page.evaluate(() => { window.pad.buttons[2] = { pressed: true, value: 1 }; });
  await sleep(100);
  await page.evaluate(() => { window.pad.buttons[2] = { pressed: false, value: 0 }; });
}
const note = page => page.$eval('#note', e => (e.hidden ? '' : e.textContent));

// Whether the shown screen changes within `ms` (the level clock ticks
// once a second in play).
async function changesWithin(page, ms) {
  const before = await shown(page);
  const until = Date.now() + ms;
  while (Date.now() < until) {
    await sleep(100);
    if ((await comparePictures(page, await shown(page), before)).differing !== 0) return true;
  }
  return false;
}

describe('pause', () => {
  const cases = [
    { how: 'the Pause key', pause: page => page.keyboard.press('Pause') },
    {
      how: 'the page being hidden',
      pause: page => page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }),
    },
  ];
  for (const { how, pause } of cases) {
    test(`${how} stops the level clock; the title says so; a key goes on`, async () => {
      const { page, errors, close } = await open(server.url);
      assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
      await page.keyboard.press('1');
      await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
      await sleep(1500);  // the board drawn
      assert.ok(await changesWithin(page, 1500), 'the level clock runs');
      await pause(page);
      await page.waitForFunction(() => /paused/.test(document.title), { timeout: 3000 });
      await sleep(200);
      assert.equal(await changesWithin(page, 2500), false, 'the level clock stands still while paused');
      // Dimmed, with the host's words over it, in the canvas only.
      // The host's words over the picture, in the canvas only (the game's
      // screens hold no pure white).
      const white = await page.evaluate(() => {
        const c = document.getElementById('picture');
        const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < px.length; i += 4) if (px[i] === 255 && px[i + 1] === 255 && px[i + 2] === 255) ++n;
        return n;
      });
      assert.ok(white > 0, 'the words over the picture');
      if (how === 'the page being hidden') {
        await page.evaluate(() => {
          Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
        });
      }
      await page.keyboard.press('x');
      await page.waitForFunction(() => !/paused/.test(document.title), { timeout: 3000 });
      assert.ok(await changesWithin(page, 1500), 'the level clock runs again');
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe('the window\'s own things on the page', () => {
  test('F12 saves the shown screen at its own size as a PNG', async () => {
    const { page, close } = await open(server.url, {
      prepare: () => {
        window.saved = [];
        HTMLAnchorElement.prototype.click = function () { window.saved.push({ name: this.download, url: this.href }); };
      },
    });
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.keyboard.press('F12');
    await page.waitForFunction(() => window.saved.length === 1, { timeout: 3000 });
    const saved = await page.evaluate(() => window.saved[0]);
    assert.match(saved.name, /^wumple-\d{8}-\d{6}\.png$/);
    const c = await comparePictures(page, saved.url, title);
    assert.deepEqual([c.width, c.height, c.differing], [640, 350, 0]);
    await close();
  });

  test('F1 to F3 and the page\'s sound buttons set the sound, remembered in the page\'s settings', async () => {
    const { page, close } = await open(server.url);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    const setting = name => page.evaluate(n => {
      const lines = (localStorage.getItem('wumple.settings') || '').split('\n').filter(l => l.startsWith(n + ' = '));
      return lines.length ? lines[lines.length - 1].slice(n.length + 3) : null;
    }, name);
    assert.equal(await setting('volume'), '100');
    await page.keyboard.press('F2');
    await page.keyboard.press('F2');
    await page.waitForFunction(() => /volume = 80/.test(localStorage.getItem('wumple.settings')), { timeout: 3000 });
    await page.keyboard.press('F1');
    await page.waitForFunction(() => /mute = yes/.test(localStorage.getItem('wumple.settings')), { timeout: 3000 });
    await page.mouse.move(500, 300);
    await page.mouse.move(510, 310);
    await page.click('#mute-button');
    await page.click('#volume-up');
    await page.waitForFunction(() => /volume = 90/.test(localStorage.getItem('wumple.settings')), { timeout: 3000 });
    assert.equal(await setting('mute'), 'no');
    await page.reload();
    await page.waitForFunction(() => window.wumple);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    assert.equal(await setting('volume'), '90', 'kept across a visit');
    await close();
  });

  test('the settings panel: its volume, and bindings written as in the desktop\'s settings file, used at once',
    async () => {
      const { page, close } = await open(server.url);
      assert.equal((await waitForScreen(page, title)).differing, 0);
      await page.mouse.move(500, 300);
      await page.mouse.move(510, 310);
      await page.click('#settings');
      await page.$eval('#volume', e => {
        e.value = '30';
        e.dispatchEvent(new Event('change'));
      });
      assert.match(await page.$eval('#settings-text', e => e.value), /^volume = 30$/m);
      await page.$eval('#settings-text', e => { e.value += '\nkey x = 2\n'; });
      await page.click('#settings-apply');
      await page.click('#settings-close');
      const kept = await page.evaluate(() => localStorage.getItem('wumple.settings'));
      assert.match(kept, /^volume = 30$/m);
      assert.match(kept, /^key x = 2$/m);
      await page.keyboard.press('x');
      assert.equal((await waitForScreen(page, instructions, 5)).differing, 0, 'x is bound to the menu\'s 2');
      await close();
    });

  test('a gamepad through the Gamepad API, with the default bindings: west is the menu\'s 1', async () => {
    const { page, close } = await open(server.url, {
      prepare: () => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
        window.pad = { index: 0, mapping: 'standard', connected: true, buttons, axes: [0, 0, 0, 0] };
        navigator.getGamepads = () => (window.padThere ? [window.pad] : [null]);
      },
    });
    const west = () => padWest(page);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    // The page listens for pads from the first click (or key, or touch).
    await page.mouse.click(5, 5);
    await west();
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    // And at once on the next visit, a pad having been used.
    await page.reload();
    await page.waitForFunction(() => window.wumple);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await west();
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    await close();
  });

  test('while the keyboard plays, the page does not listen for gamepads (the browser would look at them sixty '
    + 'times a second); once the keyboard is still, it does again', async () => {
    const { page, close } = await open(server.url, {
      prepare: () => {
        const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
        window.pad = { index: 0, mapping: 'standard', connected: true, buttons, axes: [0, 0, 0, 0] };
        navigator.getGamepads = () => (window.padThere ? [window.pad] : [null]);
        // Which gamepad listeners the page has, as the browser counts them.
        window.padListeners = 0;
        const add = window.addEventListener, remove = window.removeEventListener;
        window.addEventListener = function (type, ...rest) {
          if (type === 'gamepadconnected') ++window.padListeners;
          return add.call(this, type, ...rest);
        };
        window.removeEventListener = function (type, ...rest) {
          if (type === 'gamepadconnected') --window.padListeners;
          return remove.call(this, type, ...rest);
        };
      },
    });
    assert.equal((await waitForScreen(page, title)).differing, 0);
    assert.equal(await page.evaluate(() => window.padListeners), 0, 'nobody has touched the page yet');
    // A key of the game at the title (one the menu does nothing with).
    await page.keyboard.press('z');
    assert.equal(await page.evaluate(() => window.padListeners), 0, 'the keyboard plays');
    await sleep(1500);
    await page.keyboard.press('z');
    await sleep(2000);
    assert.equal(await page.evaluate(() => window.padListeners), 0, 'a key 2 s ago');
    await page.waitForFunction(() => window.padListeners === 1, { timeout: 3000 });
    // Listening again, a pad's west button is the menu's 1.
    await padWest(page);
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    // A pad come in, the keyboard no longer ends the listening.
    await page.keyboard.press('p');
    assert.equal(await page.evaluate(() => window.padListeners), 1);
    await close();
  });
});

describe('the keyboard and the page\'s own controls', () => {
  test('after "5) Exit", Tab reaches "Play again", and the footer\'s links shown as they take the focus; Enter '
    + 'starts a new game', async () => {
    const { page, close } = await open(server.url);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.keyboard.press('5');
    assert.equal(await ended(page, 10), 0);
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return { where: e.id || e.getAttribute('href'), seen: getComputedStyle(e.closest('#about') || e).opacity };
    });
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    const reached = [];
    for (let i = 0; i < 16; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await focused());
    }
    for (const where of ['LICENSE.txt', 'NOTICES.txt']) {
      const link = reached.find(r => r.where === where);
      assert.ok(link, `${where} by Tab: ${JSON.stringify(reached)}`);
      assert.equal(link.seen, '1', `${where} shown while it has the focus`);
    }
    while (await page.evaluate(() => document.activeElement.id) !== 'again') await page.keyboard.press('Tab');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    assert.equal((await waitForScreen(page, title)).differing, 0, 'a new game at the title');
    await close();
  });

  test('arrows and Space never scroll the page; the workshop link and fullscreen are reachable by Tab when paused',
    async () => {
      const { page, close } = await open(server.url);
      assert.equal((await waitForScreen(page, title)).differing, 0);
      for (const key of ['ArrowDown', 'Space', 'PageDown']) await page.keyboard.press(key);
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0]);
      await page.keyboard.press('Pause');
      await page.waitForFunction(() => /paused/.test(document.title), { timeout: 3000 });
      const reached = [];
      for (let i = 0; i < 8; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => document.activeElement.id));
      }
      for (const id of ['to-workshop', 'fullscreen', 'settings', 'mute-button']) assert.ok(reached.includes(id), `${id}: ${reached}`);
      await close();
    });
});

describe('what the page keeps', () => {
  // Each stored key in turn, damaged in the ways a browser's storage can
  // be: the game starts at its title, the page says one line, and what it
  // could not use is set aside.
  const damaged = [
    ['wumple.folder', 'null'],
    ['wumple.folder', '5'],
    ['wumple.folder', '["l1.txt"]'],
    ['wumple.folder', '{"sub/x.iso": "x"}'],
    ['wumple.folder', '{"..": "x"}'],
    ['wumple.folder', '{"": "x"}'],
    ['wumple.folder', '{"ran.iso": 7}'],
    ['wumple.folder', '{"ran.iso": "\\u0100"}'],
    ['wumple.folder', '{"ran.iso": "xx'],
    ['wumple.settings', 'volume = 50\u0000'],
    ['wumple.gamepad', '{"yes": 1}'],
  ];
  for (const [key, value] of damaged) {
    test(`${key} = ${JSON.stringify(value)}: set aside, and the game starts`, async () => {
      const { page, errors, close } = await open(server.url, {
        prepare: ([k, v]) => { if (!sessionStorage.getItem('set')) { sessionStorage.setItem('set', 1); localStorage.setItem(k, v); } },
        prepareArg: [key, value],
      });
      assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
      assert.match(await note(page), /could not be used and was set aside/);
      assert.equal(await page.evaluate(k => localStorage.getItem(k + '.set-aside'), key), value);
      assert.deepEqual(errors, []);
      // The next visit starts without a word.
      await page.reload();
      assert.equal((await waitForScreen(page, title)).differing, 0, 'the title again');
      assert.equal(await note(page), '');
      await close();
    });
  }

  test('the workshop\'s play with damaged boards: set aside, and the game starts', async () => {
    const { page, close } = await open(server.url + '?workshop=0', {
      prepare: () => localStorage.setItem('wumple.workshop.play', '{"../l0.txt": "x"}'),
    });
    await page.waitForFunction(() => document.getElementById('note').textContent !== '', { timeout: 10000 });
    assert.match(await note(page), /workshop's boards could not be used/);
    await close();
  });

  const failing = [
    {
      what: 'blocked',
      prepare: () => Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('no', 'SecurityError'); } }),
      says: /keeps nothing for this page/,
    },
    {
      what: 'full',
      prepare: () => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; },
      says: /full or blocked/,
    },
  ];
  for (const { what, prepare, says } of failing) {
    test(`storage ${what}: the game plays on and the page says once what is not kept`, async () => {
      const { page, errors, close } = await open(server.url, { prepare });
      assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
      assert.match(await note(page), says);
      await page.keyboard.press('2');
      assert.equal((await waitForScreen(page, instructions, 5)).differing, 0, 'the instructions follow');
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe('a shared campaign on the page', () => {
  // A campaign link holding one board (the shipped le1.iso, as a maker
  // might share it unchanged), made by the page's own module.
  const campaignLink = page => page.evaluate(async () => {
    const { campaignFragment } = await import('./campaign-link.js');
    const text = window.Module.FS.readFile('/game/le1.iso', { encoding: 'utf8' });
    return `${location.origin}/index.html#${await campaignFragment([{ name: 'le1.iso', text }])}`;
  });
  const keptRuns = page => page.evaluate(() => Object.keys(localStorage).filter(k => k.startsWith('wumple.runs/'))
    .sort().map(k => `${k} ${localStorage.getItem(k).length}`));

  // The runs kept in the browser are the shipped campaign's: a shared
  // campaign neither offers to go on with them nor writes over them.
  test('the shipped campaign\'s run is not offered on a shared campaign, and its runs leave it as it was', async () => {
    const { page, errors, close } = await open(server.url);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.keyboard.press('1');
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    await sleep(1500);  // the run sealed
    await page.goto(await campaignLink(page));
    await page.waitForFunction(() => window.wumple && document.getElementById('shared-campaign'));
    // What the shipped campaign's page left in the storage as it was left.
    const kept = await keptRuns(page);
    assert.ok(kept.some(k => k.startsWith('wumple.runs/resume ')), `a run to go on with is kept: ${kept}`);
    assert.equal((await waitForScreen(page, title)).differing, 0, 'the shared campaign\'s title');
    await sleep(1500);
    assert.equal(await page.$eval('#resume', e => e.hidden), true, 'no offer to go on');
    await page.keyboard.press('F9');
    await sleep(1000);
    assert.equal((await waitForScreen(page, title)).differing, 0, 'F9 left it at the title');
    await page.keyboard.press('1');
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    await page.keyboard.press('F7');
    await sleep(1500);
    assert.deepEqual(await keptRuns(page), kept, 'the kept runs as they were');

    await page.goto(server.url);
    await page.waitForFunction(() => !document.getElementById('resume').hidden, { timeout: 10000 });
    assert.deepEqual(errors, []);
    await close();
  });

  // The workshop's "Share campaign" with nothing changed gives such a link.
  test('a shared campaign link that changes no board says it is the shipped campaign, and the run left is offered', async () => {
    const { page, errors, close } = await open(server.url);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.keyboard.press('1');
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    await sleep(1500);  // the run sealed
    const link = await page.evaluate(async () => {
      const { campaignFragment } = await import('./campaign-link.js');
      return `${location.origin}/index.html#${await campaignFragment([])}`;
    });
    await page.goto(link);
    await page.waitForFunction(() => window.wumple && document.getElementById('shared-campaign'));
    assert.equal(await page.$eval('#shared-campaign', p => p.textContent),
      'This shared campaign changes no boards: it is the shipped campaign.');
    await page.waitForFunction(() => !document.getElementById('resume').hidden, { timeout: 10000 });
    assert.deepEqual(errors, []);
    await close();
  });

  // The session's words and the shared campaign's line, on a wide page and
  // on a phone's, where they wrap: one under the other.
  test('the page\'s lines over the picture never cover one another', async () => {
    const { page, errors, close } = await open(server.url);
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.goto(await campaignLink(page));
    await page.waitForFunction(() => window.wumple && document.getElementById('shared-campaign'));
    assert.equal((await waitForScreen(page, title)).differing, 0);
    await page.keyboard.press('1');
    await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
    const lines = () => page.evaluate(() => [...document.getElementById('lines').children]
      .filter(e => !e.hidden && e.getClientRects().length)
      .map(e => { const r = e.getBoundingClientRect(); return { id: e.id, top: r.top, bottom: r.bottom }; }));
    for (const viewport of [{ width: 1024, height: 768 }, { width: 390, height: 844 }]) {
      await page.setViewport(viewport);
      await page.keyboard.press('F7');
      await page.waitForFunction(() => !document.getElementById('runs-message').hidden, { timeout: 5000 });
      const shownLines = await lines();
      assert.deepEqual(shownLines.map(l => l.id).sort(), ['runs-message', 'shared-campaign'], JSON.stringify(shownLines));
      const [a, b] = shownLines;
      assert.ok(a.bottom <= b.top || b.bottom <= a.top, `${viewport.width} px: ${JSON.stringify(shownLines)}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('the site as hosts serve it', () => {
  test('.js served as application/octet-stream: the page plays and its sound worklet loads', async () => {
    const untyped = await serve([site], { untyped: true });
    try {
      const { page, errors, close } = await open(untyped.url, {
        prepare: () => {
          window.toWorklet = 0;
          const post = MessagePort.prototype.postMessage;
          MessagePort.prototype.postMessage = function (message, ...rest) {
            if (message instanceof Float32Array) ++window.toWorklet;
            return post.call(this, message, ...rest);
          };
        },
      });
      assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
      await page.keyboard.press('1');
      await sleep(2500);
      await page.keyboard.press('Space');  // a jump sounds
      await page.waitForFunction(() => window.toWorklet > 0, { timeout: 5000 });
      assert.deepEqual(errors, []);
      await close();
    } finally {
      await untyped.close();
    }
  });

  test('?script= naming no script says so on the page', async () => {
    const { page, close } = await open(server.url + '?script=no-such-script.txt');
    assert.equal(await ended(page, 20), 2);
    assert.match(await note(page), /no script "no-such-script.txt"/);
    await close();
  });
});

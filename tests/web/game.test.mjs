// The game in headless Chromium against the native wumple-headless: the
// same pictures pixel for pixel (scripts on the virtual clock, and real key
// presses and touches on the real one), the same speaker samples, the game
// folder kept across a reload, and the end of the game.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  comparePictures, data, demo, ended, freshPage, launch, runNative, scratch, serve, site, waitForScreen,
} from './support.mjs';

let server, browser, scripts;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'wumple.wasm')), `no web build in ${site}`);
  scripts = scratch('wumple-web-scripts-');
  server = await serve([site, scripts]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// A fresh page (its own storage) at `query`, 1024x768 unless `device` is
// given; `prepare` runs in the page before its own script.
async function open(query, { device, prepare, prepareArg } = {}) {
  const { context, page, errors } = await freshPage(browser);
  if (device) await page.emulate(device);
  else await page.setViewport({ width: 1024, height: 768 });
  if (prepare) await page.evaluateOnNewDocument(prepare, prepareArg);
  await page.goto(server.url + query);
  // The page's modules are loaded by its script after the page itself.
  await page.waitForFunction(() => window.wumple);
  return { page, errors, close: () => context.close() };
}

function writeScript(name, text) {
  fs.writeFileSync(path.join(scripts, name), text);
  return name;
}

async function assertSame(page, shown, expected, what) {
  const c = await comparePictures(page, shown, expected);
  assert.equal(c.differing, 0, `${what}: ${c.differing} pixels differ, first at ${JSON.stringify(c.first)}`);
}

// The campaign demo with a shot at the first frame of every level: the
// first poll after each level's heading.
function demoWithShots() {
  const out = [];
  let level = null;
  for (const line of fs.readFileSync(demo, 'utf8').split('\n')) {
    out.push(line);
    const heading = /^# level (\d+) /.exec(line);
    if (heading) level = heading[1].padStart(2, '0');
    else if (level !== null && /^polls /.test(line)) {
      out.push(`shot level${level}.png`);
      level = null;
    }
  }
  return out.join('\n');
}

// The keys of level 0's route in the demo, each with its frame counted
// from the level's first frame.
function levelZeroRoute() {
  const lines = fs.readFileSync(demo, 'utf8').split('\n');
  const start = lines.findIndex(l => l.startsWith('# level 0 '));
  const keys = [];
  let frame = null;
  for (const line of lines.slice(start + 1)) {
    if (line.startsWith('# level ')) break;
    const polls = /^polls (\d+)/.exec(line);
    const key = /^key (\S+)/.exec(line);
    if (polls) frame = frame === null ? 0 : frame + Number(polls[1]);
    if (key) keys.push({ key: key[1], frame });
  }
  return keys;
}

describe('scripts on the virtual clock', () => {
  test('the title and the instructions are the native pictures; the status comes through', async () => {
    const script = 'polls 2\nshot title.png\nkey 2\npolls 1\nshot instructions.png\nquit\n';
    const native = runNative(script);
    assert.equal(native.status, 0);
    const { page, errors, close } = await open('?script=' + writeScript('title.txt', script));
    assert.equal(await ended(page), 0);
    const shots = await page.evaluate(() => window.wumple.shots);
    assert.deepEqual(Object.keys(shots).sort(), ['instructions.png', 'title.png']);
    await assertSame(page, shots['title.png'], native.png('title.png'), 'title');
    await assertSame(page, shots['instructions.png'], native.png('instructions.png'), 'instructions');
    // The shown screen at its own size is the last one, after the end too.
    await assertSame(page, await page.evaluate(() => window.wumple.screen()), native.png('instructions.png'), 'screen()');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the whole campaign demo: every level\'s first frame as the native game draws it, and a clean end', async () => {
    const script = demoWithShots();
    const native = runNative(script);
    assert.equal(native.status, 0);
    const { page, errors, close } = await open('?script=' + writeScript('campaign.txt', script));
    assert.equal(await ended(page, 240), 0, 'the campaign ends with the outside program, cleanly');
    const shots = await page.evaluate(() => window.wumple.shots);
    assert.equal(Object.keys(shots).length, 16);
    for (const name of Object.keys(shots).sort()) await assertSame(page, shots[name], native.png(name), name);
    assert.equal(await page.$eval('#ended', e => e.hidden), false, 'the page says the game has ended');
    assert.deepEqual(errors, []);
    await close();
  });

  test('a missing level file: the failure screen of the native game, status 1', async () => {
    const script = 'polls 2\nkey 1\npolls 50\nquit\n';
    const native = runNative(script, { without: ['l1.txt'], finalShot: true });
    assert.equal(native.status, 1);
    // The folder the page keeps says l1.txt was deleted.
    const { page, close } = await open('?script=' + writeScript('missing.txt', script), {
      prepare: () => localStorage.setItem('wumple.folder', JSON.stringify({ 'l1.txt': null })),
    });
    assert.equal(await ended(page), 1);
    await assertSame(page, await page.evaluate(() => window.wumple.screen()), native.png('final.png'), 'failure screen');
    await close();
  });

  test('a random game: its board, and its ran.iso still there after a reload', async () => {
    // Later than the noon of the shipped ran.iso, so a new level is made.
    const script = 'polls 2\nwait 7.5\nkey 4\npolls 2\nshot board.png\nquit\n';
    const native = runNative(script);
    assert.equal(native.status, 0);
    const written = fs.readFileSync(path.join(native.game, 'ran.iso'), 'latin1');
    assert.notEqual(written, fs.readFileSync(path.join(data, 'ran.iso'), 'latin1'), 'a new random level was written');
    const { page, close } = await open('?script=' + writeScript('random.txt', script));
    assert.equal(await ended(page), 0);
    await assertSame(page, await page.evaluate(() => window.wumple.shots['board.png']), native.png('board.png'), 'board');
    await page.goto(server.url + '?script=' + writeScript('quit.txt', 'quit\n'));
    assert.equal(await ended(page), 0);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('wumple.folder'))['ran.iso']);
    assert.equal(kept, written, 'the kept ran.iso is the one the native game writes');
    const restored = await page.evaluate(() => new TextDecoder('latin1').decode(Module.FS.readFile('/game/ran.iso')));
    assert.equal(restored, written, 'the game folder has it back after the reload');
    await close();
  });

  test('the speaker: the samples handed to the audio worklet are the native synthesiser\'s', async () => {
    // Level 0 to its pellet: steps, jumps and the victory tune.
    const lines = fs.readFileSync(demo, 'utf8').split('\n');
    const end = lines.findIndex(l => l.startsWith('# level 1 '));
    const script = lines.slice(0, end).join('\n') + '\npolls 40\nquit\n';
    const native = runNative(script, { wav: true });
    assert.equal(native.status, 0);
    const expected = native.samples();
    const { page, close } = await open('?script=' + writeScript('sound.txt', script), {
      prepare: () => {
        window.handedToWorklet = [];
        const post = MessagePort.prototype.postMessage;
        MessagePort.prototype.postMessage = function (message, ...rest) {
          if (message instanceof Float32Array) window.handedToWorklet.push(message.slice());
          return post.call(this, message, ...rest);
        };
      },
    });
    assert.equal(await ended(page), 0);
    // Chunks made before the worklet was loaded are handed over once it is.
    for (let tries = 0; tries < 100; ++tries) {
      const handed = await page.evaluate(() => window.handedToWorklet.reduce((n, c) => n + c.length, 0));
      if (handed >= expected.length) break;
      await new Promise(r => setTimeout(r, 100));
    }
    const bytes = Uint8Array.from(Buffer.from(await page.evaluate(() => {
      const total = window.handedToWorklet.reduce((n, c) => n + c.length, 0);
      const all = new Int16Array(total);
      let at = 0;
      for (const c of window.handedToWorklet) for (const v of c) all[at++] = Math.round(v * 32768);
      let text = '';
      const bytes = new Uint8Array(all.buffer);
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return btoa(text);
    }), 'base64'));
    const samples = new Int16Array(bytes.buffer);
    // The page's speaker keeps going, silent, until the script ends; the
    // native recording stops with its last note.
    assert.ok(samples.length >= expected.length, `${samples.length} samples for ${expected.length}`);
    assert.ok(samples.subarray(expected.length).every(v => v === 0), 'silence after the last note');
    let differing = 0, largest = 0, sounding = 0;
    for (let i = 0; i < expected.length; ++i) {
      const d = Math.abs(samples[i] - expected[i]);
      if (d) ++differing;
      largest = Math.max(largest, d);
      if (expected[i]) ++sounding;
    }
    assert.ok(sounding > 48000, 'the script sounds for more than a second');
    assert.equal(differing, 0, `${differing} samples differ, by up to ${largest}`);
    await close();
  });
});

describe('the page on the real clock', () => {
  const nativeTitle = () => {
    const native = runNative('polls 2\nshot title.png\nkey 2\npolls 1\nshot instructions.png\nquit\n');
    return native;
  };

  test('a real key press "2" opens the instructions', async () => {
    const native = nativeTitle();
    const { page, errors, close } = await open('');
    const title = await waitForScreen(page, native.png('title.png'));
    assert.equal(title.differing, 0, 'the title');
    await page.keyboard.press('2');
    const shown = await waitForScreen(page, native.png('instructions.png'), 5);
    assert.equal(shown.differing, 0, 'the instructions');
    assert.deepEqual(errors, []);
    await close();
  });

  test('a failure waits for a key, then the game ends with status 1', async () => {
    const native = runNative('polls 2\nkey 1\npolls 50\nquit\n', { without: ['l1.txt'], finalShot: true });
    const { page, close } = await open('', {
      prepare: () => localStorage.setItem('wumple.folder', JSON.stringify({ 'l1.txt': null })),
    });
    assert.equal((await waitForScreen(page, nativeTitle().png('title.png'))).differing, 0);
    await page.keyboard.press('1');
    assert.equal((await waitForScreen(page, native.png('final.png'), 5)).differing, 0, 'the failure screen');
    assert.equal(await ended(page, 1), 'running', 'the message stays until a key');
    await page.keyboard.press('x');
    assert.equal(await ended(page, 5), 1);
    await close();
  });

  test('"5) Exit" ends the game cleanly; the page offers to start again', async () => {
    const native = nativeTitle();
    const { page, close } = await open('');
    assert.equal((await waitForScreen(page, native.png('title.png'))).differing, 0);
    await page.keyboard.press('5');
    assert.equal(await ended(page, 10), 0);
    assert.equal(await page.$eval('#ended', e => e.hidden), false);
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    assert.equal((await waitForScreen(page, native.png('title.png'))).differing, 0, 'a new game at the title');
    await close();
  });

  test('the picture is 4:3 at the device\'s own pixels, whatever the page\'s size and density', async () => {
    const cases = [
      { width: 1024, height: 768, deviceScaleFactor: 1 },
      { width: 1280, height: 600, deviceScaleFactor: 2 },
      { width: 500, height: 900, deviceScaleFactor: 1.5 },
      { width: 333, height: 250, deviceScaleFactor: 3 },
    ];
    const { page, close } = await open('');
    for (const viewport of cases) {
      await page.setViewport(viewport);
      const shown = await page.waitForFunction(v => {
        const c = document.getElementById('picture');
        const b = c.getBoundingClientRect();
        return c.width === Math.round(b.width * v.deviceScaleFactor) && { w: c.width, h: c.height, box: b.toJSON() };
      }, {}, viewport).then(h => h.jsonValue());
      const what = JSON.stringify({ viewport, shown });
      assert.ok(Math.abs(shown.w * 3 - shown.h * 4) <= 4, `4:3: ${what}`);
      assert.equal(shown.h, Math.round(shown.box.height * viewport.deviceScaleFactor), `rows at the device's pixels: ${what}`);
      // Within a group of four device pixels of the page's width or height.
      const slack = 4 / viewport.deviceScaleFactor;
      const fills = viewport.width - shown.box.width < slack || viewport.height - shown.box.height < slack;
      assert.ok(fills, `as large as fits: ${what}`);
      assert.ok(shown.box.left >= 0 && shown.box.top >= 0 && shown.box.right <= viewport.width + 0.5 &&
        shown.box.bottom <= viewport.height + 0.5, `inside the page: ${what}`);
    }
    await close();
  });

  test('sound waits for the first key, the page says so until then, and then the jump sounds', async () => {
    // A browser that lets sound start only after a key or a touch.
    const strict = await launch({ autoplay: false });
    try {
      const page = await strict.newPage();
      await page.evaluateOnNewDocument(() => {
        window.sounding = 0;
        const post = MessagePort.prototype.postMessage;
        MessagePort.prototype.postMessage = function (message, ...rest) {
          if (message instanceof Float32Array) window.sounding += message.filter(v => v !== 0).length;
          return post.call(this, message, ...rest);
        };
      });
      await page.setViewport({ width: 1024, height: 768 });
      await page.goto(server.url);
      await new Promise(r => setTimeout(r, 1500));
      const notice = () => page.$eval('#notice', e => getComputedStyle(e).display !== 'none' && e.textContent);
      assert.match(await notice(), /first key or touch/);
      await page.keyboard.press('1');
      await page.waitForFunction(() => document.getElementById('notice').classList.contains('gone'), { timeout: 5000 });
      await new Promise(r => setTimeout(r, 3000));
      assert.equal(await page.evaluate(() => window.sounding), 0, 'nothing sounds before the jump');
      await page.keyboard.press('a');
      await new Promise(r => setTimeout(r, 200));
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.sounding > 1000, { timeout: 3000 });
    } finally {
      await strict.close();
    }
  });

  test('F11, Alt+Enter and the button toggle fullscreen; the keys never reach the game', async () => {
    const native = nativeTitle();
    const { page, close } = await open('');
    assert.equal((await waitForScreen(page, native.png('title.png'))).differing, 0);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // The button shows while the mouse moves.
    await page.mouse.move(500, 300);
    await page.mouse.move(520, 320);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    await new Promise(r => setTimeout(r, 300));
    assert.equal((await waitForScreen(page, native.png('title.png'), 1)).differing, 0, 'the title as it was');
    await close();
  });

  test('a phone: the on-screen buttons stay off the board and play level 0 to its pellet', async () => {
    const route = levelZeroRoute();
    const native = runNative(demoWithShots().split('\n').slice(0, 200).join('\n') + '\nquit\n');
    const phone = {
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36',
    };
    const { page, errors, close } = await open('', { device: phone });
    await page.touchscreen.tap(195, 800);
    const boxes = await page.evaluate(() => {
      const r = e => {
        const b = e.getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      };
      const buttons = {};
      for (const b of document.querySelectorAll('#touch button')) buttons[b.dataset.code] = r(b);
      return { picture: r(document.getElementById('picture')), buttons, width: innerWidth, height: innerHeight };
    });
    const p = boxes.picture;
    assert.ok(p.w >= 380 && Math.abs(p.w * 3 - p.h * 4) < 4, `a 4:3 picture across the phone: ${JSON.stringify(p)}`);
    const codes = ['KeyP', 'KeyO', 'KeyQ', 'KeyA', 'Space', 'Escape', 'Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5'];
    for (const code of codes) {
      const b = boxes.buttons[code];
      assert.ok(b && b.w >= 24 && b.h >= 24, `${code} is a button to press`);
      assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= boxes.width && b.y + b.h <= boxes.height, `${code} is on the screen`);
      const overlaps = b.x < p.x + p.w && p.x < b.x + b.w && b.y < p.y + p.h && p.y < b.y + b.h;
      assert.ok(!overlaps, `${code} is off the board`);
    }
    const tap = code => {
      const b = boxes.buttons[code];
      return page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
    };
    const codeOf = { p: 'KeyP', o: 'KeyO', q: 'KeyQ', a: 'KeyA', space: 'Space' };

    assert.equal((await waitForScreen(page, nativeTitle().png('title.png'))).differing, 0, 'the title');
    await tap('Digit1');
    assert.equal((await waitForScreen(page, native.png('level00.png'), 10)).differing, 0, 'level 0 begins');
    const start = Date.now();
    for (const { key, frame } of route) {
      const wait = start + (frame * 1000) / 30 - Date.now();
      if (wait > 0) await new Promise(r => setTimeout(r, wait));
      await tap(codeOf[key]);
    }
    const next = await waitForScreen(page, native.png('level01.png'), 15);
    assert.equal(next.differing, 0, 'the pellet is reached: level 1 begins');
    assert.deepEqual(errors, []);
    await close();
  });
});

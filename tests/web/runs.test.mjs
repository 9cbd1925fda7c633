// The page's runs against the native wumple-headless: a run played with
// real key presses on the page's real clock, downloaded, replays natively
// to the same final screen; a recording made by the window, opened in the
// page, and a run's shared link replay at their pace to the same final
// screen; a reload offers to go on and the very same frame comes back;
// slots keep moments across reloads; with the browser's storage failing the game plays on
// and the page says so once.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  comparePictures, data, demo, ended, freshPage, headless, launch, runNative, scratch, serve, site, waitForScreen,
} from './support.mjs';

let server, browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'page-runs.js')), `no web build in ${site}`);
  server = await serve([site]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// A fresh page (its own storage); `prepare` runs before the page's scripts.
// The download button's links are caught: window.downloaded holds the name
// and the text of each.
async function open({ prepare, prepareArg } = {}) {
  const { context, page, errors } = await freshPage(browser, { width: 1024, height: 768 });
  await page.evaluateOnNewDocument(() => {
    window.downloaded = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download) return click.call(this);
      window.downloaded.push(fetch(this.href).then(r => r.text()).then(text => ({ name: this.download, text })));
    };
  });
  if (prepare) await page.evaluateOnNewDocument(prepare, prepareArg);
  await page.goto(server.url);
  return { page, context, errors, close: () => context.close() };
}

const demoLines = fs.readFileSync(demo, 'utf8').split('\n');
const headingOf = level => demoLines.findIndex(l => l.startsWith(`# level ${level} `));

// The demo to level 0's first frame (the first poll after its heading).
function toLevelZero() {
  const first = demoLines.findIndex((l, i) => i > headingOf(0) && l.startsWith('polls '));
  return demoLines.slice(0, first + 1);
}

// The keys of level 0's route, each with its frame from the level's first.
function levelZeroRoute() {
  const keys = [];
  let frame = null;
  for (const line of demoLines.slice(headingOf(0) + 1, headingOf(1))) {
    const polls = /^polls (\d+)/.exec(line);
    const key = /^key (\S+)/.exec(line);
    if (polls) frame = frame === null ? 0 : frame + Number(polls[1]);
    if (key) keys.push({ key: key[1], frame });
  }
  return keys;
}
const keyName = { p: 'p', o: 'o', q: 'q', a: 'a', space: 'Space' };

async function playRoute(page, route) {
  const start = Date.now();
  for (const { key, frame } of route) {
    const wait = start + (frame * 1000) / 30 - Date.now();
    if (wait > 0) await new Promise(r => setTimeout(r, wait));
    await page.keyboard.press(keyName[key]);
  }
}

const screen = page => page.evaluate(() => window.wumple.screen());

async function assertSame(page, a, b, what) {
  const c = await comparePictures(page, a, b);
  assert.equal(c.differing, 0, `${what}: ${c.differing} pixels differ, first at ${JSON.stringify(c.first)}`);
}

describe('the page\'s runs', () => {
  test('a run played with real keys, downloaded, replays in wumple-headless to the same final screen', async () => {
    // Level 0 by its route on the real clock; level 1's file is missing, so
    // the run ends on the failure screen after the pellet, whatever the
    // moment of its last key.
    const title = runNative('polls 2\nshot title.png\nquit\n');
    const level0 = runNative([...toLevelZero(), 'shot level00.png', 'quit', ''].join('\n'));
    const failing = runNative([...demoLines.slice(0, headingOf(1)), 'polls 60', 'quit', ''].join('\n'),
      { without: ['le1.iso'], finalShot: true });
    const { page, errors, close } = await open({
      prepare: () => localStorage.setItem('wumple.folder', JSON.stringify({ 'le1.iso': null })),
    });
    try {
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title');
      await page.keyboard.press('1');
      assert.equal((await waitForScreen(page, level0.png('level00.png'), 10)).differing, 0, 'level 0 begins');
      await playRoute(page, levelZeroRoute());
      assert.equal((await waitForScreen(page, failing.png('final.png'), 15)).differing, 0, 'the pellet, then level 1 fails');
      await page.keyboard.press('x');
      assert.equal(await ended(page, 10), 1, JSON.stringify(errors));
      const last = await screen(page);

      await page.mouse.move(100, 700);
      await page.click('#download');
      const [run] = await page.evaluate(() => Promise.all(window.downloaded));
      assert.match(run.name, /^run-\d{4}-\d\d-\d\d-\d{6}(-\d+)*\.txt$/);
      assert.match(run.text, /^recording 1 /);
      const native = runNative(run.text, { without: ['le1.iso'], finalShot: true });
      assert.equal(native.status, 1, 'the native replay ends as the page\'s run did');
      await assertSame(page, native.png('final.png'), last, 'the final screen');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('a window\'s recording opened in the page, and a run\'s shared link, replay to the same final screen', async () => {
    // The window (no display: SDL's dummy drivers) replays the demo to ten
    // keys into level 0 and records that run; closed by a signal, as when
    // its window is closed.
    const work = scratch('wumple-window-');
    const game = path.join(work, 'data');
    fs.mkdirSync(game);
    for (const f of fs.readdirSync(data)) fs.copyFileSync(path.join(data, f), path.join(game, f));
    const tenKeys = demoLines.findIndex((l, i) => i > headingOf(0) && l.startsWith('key ') &&
      demoLines.slice(headingOf(0), i + 1).filter(k => k.startsWith('key ')).length === 10);
    fs.writeFileSync(path.join(work, 'part.txt'), demoLines.slice(0, tenKeys + 1).join('\n') + '\n');
    const recording = path.join(work, 'window-run.txt');
    const window = spawn(path.join(path.dirname(headless), 'wumple'),
      ['--data', game, '--record', recording, '--replay', path.join(work, 'part.txt')], {
        env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy',
          XDG_DATA_HOME: path.join(work, 'xdg'), XDG_CONFIG_HOME: path.join(work, 'config') },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
    let said = '';
    window.stderr.on('data', d => { said += d; });
    const closed = new Promise(r => window.on('exit', r));
    for (let i = 0; i < 200 && !/your turn/.test(said); ++i) await new Promise(r => setTimeout(r, 50));
    await new Promise(r => setTimeout(r, 500));
    window.kill('SIGTERM');
    assert.equal(await closed, 0, said);
    const windowRun = fs.readFileSync(recording, 'latin1');
    assert.match(windowRun, /^recording 1 [^]*\nquit\r?\nsum [0-9a-f]{8}\r?\n$/);
    const native = runNative(windowRun, { finalShot: true });
    assert.equal(native.status, 0);

    const { page, errors, close } = await open();
    const sharedContext = await browser.createBrowserContext();
    const shared = await sharedContext.newPage();
    try {
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.$eval('#open', b => b.click())]);
      await Promise.all([page.waitForNavigation(), chooser.accept([recording])]);
      await page.waitForFunction(() => /your turn/.test(document.getElementById('runs-message').textContent),
        { timeout: 20000 });
      assert.equal((await waitForScreen(page, native.png('final.png'), 2)).differing, 0, 'the window\'s run on the page');

      // The page's run now holds the replayed run and what came after: its
      // link, opened, replays it at its pace; F10 speeds it up.
      await new Promise(r => setTimeout(r, 1500));
      await page.$eval('#share', b => b.click());
      await page.waitForFunction(() => !document.getElementById('share-panel').hidden, { timeout: 5000 });
      const link = await page.$eval('#share-link', e => e.value);
      const fragment = /#run=([A-Za-z0-9_-]+)$/.exec(link);
      assert.ok(fragment, link);
      const linked = zlib.inflateRawSync(Buffer.from(fragment[1], 'base64url')).toString('latin1');
      assert.match(linked, /^recording 1 /);
      const nativeLinked = runNative(linked, { finalShot: true });
      // Opened afresh, as a link is; what the page says is noted as it comes.
      await shared.setViewport({ width: 1024, height: 768 });
      await shared.evaluateOnNewDocument(() => {
        window.said = [];
        addEventListener('DOMContentLoaded', () => {
          const message = document.getElementById('runs-message');
          new MutationObserver(() => window.said.push(message.textContent))
            .observe(message, { childList: true, characterData: true, subtree: true });
        });
      });
      await shared.goto(link);
      await shared.waitForFunction(() => window.wumple && window.wumple.screen(), { timeout: 10000, polling: 10 });
      await shared.keyboard.press('F10');
      await shared.waitForFunction(() => /your turn/.test(document.getElementById('runs-message').textContent),
        { timeout: 20000 });
      const said = await shared.evaluate(() => window.said);
      assert.ok(said.includes('Replay fast forward'), `F10 speeds the replay up: ${JSON.stringify(said)}`);
      assert.equal((await waitForScreen(shared, nativeLinked.png('final.png'), 2)).differing, 0, 'the shared run');
      assert.equal(await shared.evaluate(() => location.hash), '', 'the link\'s recording is taken out of the address');
      assert.deepEqual(errors, []);
    } finally {
      await close();
      await sharedContext.close();
    }
  });

  test('a reload in the middle of level 0 offers to go on, by F9 or the button: the very same frame', async () => {
    const level0 = runNative([...toLevelZero(), 'shot level00.png', 'quit', ''].join('\n'));
    const title = runNative('polls 2\nshot title.png\nquit\n');
    // The last frame shown as the page is left, kept across the reload.
    const { page, errors, close } = await open({
      prepare: () => addEventListener('pagehide', () => {
        if (window.wumple) sessionStorage.setItem('left', window.wumple.screen());
      }),
    });
    // Looks at the shown screen every few milliseconds from the resume key
    // on, until it is the frame left (the level clock moves on soon after).
    const backAt = () => page.evaluate(() => new Promise(resolve => {
      const left = sessionStorage.getItem('left');
      const until = Date.now() + 10000;
      const look = () => {
        if (window.wumple.screen() === left) resolve(true);
        else if (Date.now() > until) resolve(false);
        else setTimeout(look, 2);
      };
      look();
    }));
    try {
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title');
      await page.keyboard.press('1');
      assert.equal((await waitForScreen(page, level0.png('level00.png'), 10)).differing, 0, 'level 0 begins');
      await playRoute(page, levelZeroRoute().slice(0, 8));
      // Standing still a while (the time is kept too, not only the keys),
      // then a step just before the page is left, too late for the seal
      // of each second.
      await new Promise(r => setTimeout(r, 2300));
      await page.keyboard.press(keyName[levelZeroRoute()[8].key]);
      await new Promise(r => setTimeout(r, 150));
      for (const how of ['F9', 'button']) {
        await page.reload();
        await page.waitForFunction(() => !document.getElementById('resume').hidden, { timeout: 10000 });
        assert.match(await page.$eval('#runs-message', e => e.textContent), /F9/);
        const back = backAt();
        if (how === 'F9') await page.keyboard.press('F9');
        else await page.click('#resume');
        assert.ok(await back, `by ${how}: the frame left`);
        assert.equal(await page.$eval('#resume', e => e.hidden), true, 'the offer is gone');
        await new Promise(r => setTimeout(r, 1300));
      }
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('slots: F7 saves the moment, Shift+F7 returns to it, after a reload too; F4 picks the next slot', async () => {
    const level0 = runNative([...toLevelZero(), 'shot level00.png', 'quit', ''].join('\n'));
    const title = runNative('polls 2\nshot title.png\nquit\n');
    const { page, errors, close } = await open();
    const said = () => page.$eval('#runs-message', e => !e.hidden && e.textContent);
    try {
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title');
      await page.keyboard.press('1');
      assert.equal((await waitForScreen(page, level0.png('level00.png'), 10)).differing, 0, 'level 0 begins');
      const route = levelZeroRoute();
      await playRoute(page, route.slice(0, 6));
      await new Promise(r => setTimeout(r, 300));
      const saved = await screen(page);
      await page.keyboard.press('F7');
      assert.match(await said(), /^Saved in slot 1: Shift\+F7 returns here$/);
      // On along the route, then back.
      await playRoute(page, route.slice(6, 14).map(k => ({ ...k, frame: k.frame - route[6].frame })));
      await new Promise(r => setTimeout(r, 300));
      const later = await screen(page);
      assert.notEqual((await comparePictures(page, later, saved)).differing, 0, 'the worm has moved on');
      const back = async what => {
        await page.keyboard.down('Shift');
        await page.keyboard.press('F7');
        await page.keyboard.up('Shift');
        assert.equal((await waitForScreen(page, saved, 10)).differing, 0, what);
      };
      await back('back in the saved moment');
      // Kept within a second; the slot outlives the page.
      await new Promise(r => setTimeout(r, 1500));
      await page.reload();
      await page.waitForFunction(() => !document.getElementById('resume').hidden, { timeout: 10000 });
      await back('back in the saved moment after a reload');
      await page.keyboard.press('F4');
      assert.match(await said(), /^Slot 2: empty, F7 saves here$/);
      await page.keyboard.down('Shift');
      await page.keyboard.press('F7');
      await page.keyboard.up('Shift');
      assert.match(await said(), /^Slot 2 is empty$/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('a kept run the page cannot use is set aside with one line, and the game starts', async () => {
    const title = runNative('polls 2\nshot title.png\nquit\n');
    const damaged = [
      ['wumple.runs/../resume.txt', 'x'],
      ['wumple.runs/sub/run.txt', 'x'],
      ['wumple.runs/', 'x'],
      ['wumple.runs/run-1.txt', 'recording 1 \u0100'],
    ];
    const { page, errors, close } = await open({
      prepare: entries => {
        if (sessionStorage.getItem('set')) return;
        sessionStorage.setItem('set', 1);
        for (const [k, v] of entries) localStorage.setItem(k, v);
      },
      prepareArg: damaged,
    });
    try {
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title');
      const said = await page.evaluate(() => document.getElementById('runs-note').textContent);
      assert.match(said, /could not be used and was set aside/);
      for (const [key, value] of damaged) {
        const kept = await page.evaluate(k => [localStorage.getItem(k), localStorage.getItem('wumple.set-aside/' + k)], key);
        assert.deepEqual(kept, [null, value], key);
      }
      // The next visit starts without a word.
      await page.reload();
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title again');
      assert.equal(await page.evaluate(() => document.getElementById('runs-note').hidden), true);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test('storage that fails: the game plays on, and the page says so once', async () => {
    const level0 = runNative([...toLevelZero(), 'shot level00.png', 'quit', ''].join('\n'));
    const title = runNative('polls 2\nshot title.png\nquit\n');
    const { page, errors, close } = await open({
      prepare: () => {
        window.failedWrites = 0;
        Storage.prototype.setItem = function () {
          ++window.failedWrites;
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        };
        window.notes = [];
        addEventListener('DOMContentLoaded', () => {
          const note = document.getElementById('runs-note');
          new MutationObserver(() => { if (!note.hidden) window.notes.push(note.textContent); })
            .observe(note, { attributes: true, childList: true });
        });
      },
    });
    try {
      assert.equal((await waitForScreen(page, title.png('title.png'))).differing, 0, 'the title');
      await page.keyboard.press('1');
      assert.equal((await waitForScreen(page, level0.png('level00.png'), 10)).differing, 0, 'level 0 begins');
      await playRoute(page, levelZeroRoute().slice(0, 10));
      await new Promise(r => setTimeout(r, 2500));
      const { failedWrites, notes } = await page.evaluate(() => ({ failedWrites: window.failedWrites, notes: window.notes }));
      assert.ok(failedWrites >= 2, `the page went on trying to keep the run (${failedWrites} writes)`);
      assert.equal(new Set(notes).size, 1, `one note: ${JSON.stringify(notes)}`);
      assert.match(notes[0], /not keeping/);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});

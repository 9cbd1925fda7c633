// The level workshop in headless Chromium against the native level tools:
// a board painted by clicks is the level file expected byte for byte and
// its first frame is `wumple-level render`'s pixel for pixel; the solver's
// script is `wumple-level solve`'s and its replay on the saved campaign
// reaches the pellet; a shared link opens the same board; opened and dropped
// files that the game does not read as meant show `wumple-level check`'s
// findings and are mended when saved; "Play it" plays the board on the
// game's page, Esc comes back and the keys are the workshop's at once;
// flood fill, copy and paste and the right button give the files expected,
// and the history outlives a reload; what is plainly no level file is
// refused at once while the page answers; a shared campaign plays on the
// game's page; the page starts when a host serves .js as bytes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { comparePictures, data, ended, freshPage, headless, launch, scratch, serve, site } from './support.mjs';

// The native wumple-level, beside the native wumple-headless.
const levelTool = process.env.WUMPLE_LEVEL || path.join(path.dirname(headless), 'wumple-level');
// The folder a saved campaign is, and the name its scripts give.
const kFolder = 'wumple-campaign';

let server, browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'workshop-kit.wasm')), `no workshop in ${site}`);
  assert.ok(fs.existsSync(levelTool), `no wumple-level at ${levelTool}`);
  server = await serve([site]);
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// A fresh workshop (its own storage) at `address`, ready.
async function openWorkshop(address = 'workshop.html') {
  const { context, page, errors } = await freshPage(browser, { width: 1400, height: 900 });
  await page.goto(server.url + address);
  await page.waitForFunction(() => window.workshop || document.querySelector('.load-error'));
  assert.equal(await page.$eval('body', b => (b.querySelector('.load-error') || {}).textContent), undefined);
  await page.evaluate(() => window.workshop.ready);
  return { page, errors, close: () => context.close() };
}

// The campaign's files with some replaced, in a scratch folder's
// wumple-campaign/, as the workshop saves them.
function campaignFolder(replaced = {}) {
  const top = scratch('wumple-workshop-');
  const dir = path.join(top, kFolder);
  fs.mkdirSync(dir);
  for (const f of fs.readdirSync(data)) if (f !== 'ran.iso') fs.copyFileSync(path.join(data, f), path.join(dir, f));
  for (const [name, text] of Object.entries(replaced)) fs.writeFileSync(path.join(dir, name), text, 'latin1');
  return { top, dir };
}

function run(program, args, cwd) {
  return spawnSync(program, args, { cwd, encoding: 'latin1' });
}

function png(file) {
  return 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
}

// A level file of these items, as the game's files are written.
const levelText = items => items.map(i => i + '\r\n').join('') + '*\r\n';

// Tile anchors as the board walk lays them: 32 a row from (10, 20).
const tileIndex = (x, y) => ((y - 20) / 10) * 32 + (x - 10) / 10;
const anchorOf = tile => ({ x: 10 + 10 * (tile % 32), y: 20 + 10 * Math.floor(tile / 32) });

// Level 0's worm start (50, 105) up a diagonal to the pellet's row, in lava.
function corridor() {
  const items = new Array(639).fill('4');
  for (let i = 0; i < 9; ++i) items[tileIndex(50 + 10 * i, 110 - 10 * i)] = '6';
  for (let i = 0; i < 10; ++i) items[tileIndex(40 + 10 * i, 30)] = '6';
  return levelText(items);
}

// The middle of a tile on the board's rows, on the page.
function tilePoint(page, tile) {
  const { x, y } = anchorOf(tile);
  return page.evaluate((x, y) => window.workshop.gridPoint(x, y), x + 0.5, y - 4.5);
}
async function clickTile(page, tile) {
  const p = await tilePoint(page, tile);
  await page.mouse.click(p.x, p.y);
}
async function dragTiles(page, tiles) {
  const first = await tilePoint(page, tiles[0]);
  await page.mouse.move(first.x, first.y);
  await page.mouse.down();
  for (const tile of tiles.slice(1)) {
    const p = await tilePoint(page, tile);
    await page.mouse.move(p.x, p.y, { steps: 3 });
  }
  await page.mouse.up();
}
const choose = (page, selector) => page.click(selector);

async function assertSamePicture(page, shown, expected, what) {
  assert.ok(shown, `${what}: no picture`);
  const c = await comparePictures(page, shown, expected);
  assert.equal(c.width, 320, what);
  assert.equal(c.height, 200, what);
  assert.equal(c.differing, 0, `${what}: ${c.differing} pixels differ, first at ${JSON.stringify(c.first)}`);
}

// Pixels of the game's frame in play (`frame`, shown by `page`) that
// differ from `expected` (a PNG data URL of the first frame without
// stars), the stars in its black and the clock's cells aside; looked at
// every 100 ms for ten seconds, until none differ.
async function differsInPlay(page, frame, expected) {
  let differing = -1;
  for (let tries = 0; tries < 100 && differing !== 0; ++tries) {
    const shown = await frame.evaluate(() => window.wumple && window.wumple.screen());
    if (!shown) {
      await new Promise(r => setTimeout(r, 100));
      continue;
    }
    differing = await page.evaluate(async (a, b) => {
      const decode = async url => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        c.getContext('2d').drawImage(img, 0, 0);
        return c.getContext('2d').getImageData(0, 0, img.width, img.height).data;
      };
      const [p, q] = await Promise.all([decode(a), decode(b)]);
      if (p.length !== q.length) return -1;
      let n = 0;
      for (let i = 0; i < p.length; i += 4) {
        const x = (i / 4) % 320, y = Math.floor(i / 4 / 320);
        if (y >= 16 && y <= 23 && x >= 232 && x <= 295) continue;  // the clock
        const star = p[i] === 255 && p[i + 1] === 255 && p[i + 2] === 255 && q[i] + q[i + 1] + q[i + 2] === 0;
        if (!star && (p[i] !== q[i] || p[i + 1] !== q[i + 1] || p[i + 2] !== q[i + 2])) ++n;
      }
      return n;
    }, shown, expected);
    if (differing !== 0) await new Promise(r => setTimeout(r, 100));
  }
  return differing;
}

describe('the level workshop', () => {
  test('a board painted by clicks is the file expected byte for byte, drawn as wumple-level render draws it', async () => {
    const { page, errors, close } = await openWorkshop();
    // Level 0 one tile long: every later board starts on the other shade.
    await page.evaluate(() => window.workshop.open(0, '6\r\n*\r\n'));
    await page.evaluate(() => window.workshop.open(2, '*\r\n'));
    await choose(page, '#palette [data-code="6"]');
    await clickTile(page, 0);
    await choose(page, '#palette [data-code="2"]');
    await clickTile(page, 1);
    await choose(page, '#palette [data-code="1"]');
    await clickTile(page, 33);  // past the end: gaps up to it
    await choose(page, '#palette [data-code="4"]');
    await choose(page, '#modes [data-mode="rect"]');
    await dragTiles(page, [3, 36, 37]);  // rows 0-1, columns 3-5
    await choose(page, '#modes [data-mode="paint"]');
    await choose(page, '#palette [data-code="7"]');
    await dragTiles(page, [8, 9, 10, 11]);
    await page.click('#other-text', { clickCount: 3 });
    await page.keyboard.type('5');
    await choose(page, '#other-brush');
    await clickTile(page, 2);
    await choose(page, '#modes [data-mode="end"]');
    await clickTile(page, 40);
    // Undo and redo the end, stroke by stroke.
    await page.click('#undo');
    assert.equal((await page.evaluate(() => window.workshop.levelFile())).split('\r\n').length - 1, 39);
    await page.click('#redo');

    const items = new Array(40).fill('0');
    Object.assign(items, { 0: '6', 1: '2', 2: '5', 33: '1' });
    for (const row of [0, 1]) for (const column of [3, 4, 5]) items[row * 32 + column] = '4';
    for (const tile of [8, 9, 10, 11]) items[tile] = '7';
    const expected = levelText(items);
    assert.equal(await page.evaluate(() => window.workshop.levelFile()), expected);

    // The same file in the campaign's folder: the tool's check and picture.
    const { top, dir } = campaignFolder({ 'l1.txt': '6\r\n*\r\n', 'le2.iso': expected });
    const check = run(levelTool, ['check', 'le2.iso'], dir);
    assert.equal(check.status, 1, 'the item 5 is not a tile code');
    assert.equal(await page.evaluate(() => window.workshop.check()), check.stdout);
    assert.equal(await page.$$eval('#findings li', l => l.length), 1, 'the finding is listed');
    for (const level of [2, 15]) {
      const out = path.join(top, `level${level}.png`);
      assert.equal(run(levelTool, ['render', '--level', String(level), '--dir', kFolder, out], top).status, 0);
      const shown = await page.evaluate(level => window.workshop.picture(level), level);
      await assertSamePicture(page, shown, png(out), `level ${level}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('the route is wumple-level solve\'s script, and played on the saved campaign it reaches the pellet', async () => {
    const { page, errors, close } = await openWorkshop();
    await page.evaluate(text => window.workshop.open(0, text), corridor());
    const script = await page.evaluate(() => window.workshop.solve(1));
    assert.match(await page.$eval('#solve-status', e => e.textContent), /A way to the pellet/);
    assert.match(await page.$eval('#route-line', e => e.textContent), /Pellet in frame \d+/);

    // The campaign saved as a zip, unpacked as a player would.
    const zip = Buffer.from(await page.evaluate(() => Array.from(window.workshop.campaignZip())));
    const top = scratch('wumple-workshop-zip-');
    fs.writeFileSync(path.join(top, 'campaign.zip'), zip);
    assert.equal(run('python3', ['-m', 'zipfile', '-e', 'campaign.zip', '.'], top).status, 0);
    const dir = path.join(top, kFolder);
    assert.equal(fs.readFileSync(path.join(dir, 'l1.txt'), 'latin1'), corridor());
    // Dated as saved (a zip's clock is local time, in two-second steps).
    const dated = run('python3', ['-c', 'import zipfile, time; z = zipfile.ZipFile("campaign.zip"); ' +
      'print(min(abs(time.mktime(i.date_time + (0, 0, -1)) - time.time()) for i in z.infolist()))'], top);
    assert.ok(Number(dated.stdout) < 120, `the entries are ${dated.stdout.trim()} s from now`);
    assert.equal(fs.readdirSync(dir).length, 14);

    const native = run(levelTool, ['solve', '--level', '1', '--dir', kFolder], top);
    assert.equal(native.status, 0);
    assert.equal(script, native.stdout);

    // Played there by the game: the script ends at level 2's first frame,
    // which is level 2's board (the stars aside).
    fs.writeFileSync(path.join(top, 'route.txt'), script);
    const played = run(headless, ['--dir', dir, '--final-shot', 'end.pgm', 'route.txt'], top);
    assert.equal(played.status, 0, played.stderr);
    assert.equal(run(levelTool, ['render', '--level', '2', '--dir', kFolder, 'level2.pgm'], top).status, 0);
    const pixels = f => { const b = fs.readFileSync(path.join(top, f)); return b.subarray(b.length - 64000); };
    const [end, board] = [pixels('end.pgm'), pixels('level2.pgm')];
    let differing = 0;
    for (let i = 0; i < 64000; ++i) if (end[i] !== board[i] && !(end[i] === 15 && board[i] === 0)) ++differing;
    assert.equal(differing, 0, 'the first frame of level 2');

    // Walled in: no way, plainly, as the tool says.
    await page.evaluate(text => window.workshop.open(0, text), levelText(new Array(639).fill('4')));
    assert.equal(await page.evaluate(() => window.workshop.solve(1)), 'no way');
    assert.match(await page.$eval('#solve-status', e => e.textContent), /^No way: level 0 \(l1\.txt\), before this one, has no way/);
    const walled = campaignFolder({ 'l1.txt': levelText(new Array(639).fill('4')) });
    const none = run(levelTool, ['solve', '--level', '1', '--dir', kFolder], walled.top);
    assert.equal(none.status, 1);
    assert.equal(none.stdout, 'no way\n');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the campaign\'s longest solve runs in its worker while the page keeps answering', async t => {
    const { page, close } = await openWorkshop();
    await page.evaluate(() => window.workshop.open(15, window.workshop.levelFile(15)));
    const measured = await page.evaluate(async () => {
      // The page's own turns while the search runs: the longest wait between them.
      let longest = 0, last = performance.now(), done = false;
      const tick = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (!done) setTimeout(tick, 0);
      };
      tick();
      const began = performance.now();
      const script = await window.workshop.solve(15);
      const seconds = (performance.now() - began) / 1000;
      done = true;
      const table = [...document.querySelectorAll('#levels tr')].slice(1).map(r => [...r.children].map(c => c.textContent));
      return { script, seconds, longest, table };
    });
    const native = run(levelTool, ['solve', '--level', '15', '--dir', data], process.cwd());
    assert.equal(native.status, 0);
    const body = text => text.split('\n').filter(l => !l.startsWith('# Made by: ')).join('\n');
    assert.equal(body(measured.script), body(native.stdout), 'the whole campaign\'s route');
    const slowest = measured.table.reduce((a, b) => (Number(b[6]) > Number(a[6]) ? b : a));
    t.diagnostic(`solve of level 15 (the campaign from the title): ${measured.seconds.toFixed(2)} s; ` +
      `the slowest level, ${slowest[0]} (${slowest[1]}): ${slowest[6]} ms; the page's longest wait: ${measured.longest.toFixed(0)} ms`);
    assert.ok(measured.longest < 250, `the page waited ${measured.longest.toFixed(0)} ms`);
    await close();
  });

  test('a shared link opens the same board in the same slot', async () => {
    const { page, close } = await openWorkshop();
    const text = levelText(['6', '2', '', '7', '1', 'x y', ...new Array(70).fill('0'), '4']);
    await page.evaluate(text => window.workshop.open(5, text), text);
    const link = await page.evaluate(() => window.workshop.shareLink());
    assert.ok(link.startsWith(server.url + 'workshop.html#'), link);
    const other = await openWorkshop(link.slice(server.url.length));
    assert.equal(await other.page.evaluate(() => window.workshop.level), 5);
    assert.equal(await other.page.evaluate(() => window.workshop.levelFile()), text);
    await other.close();
    await close();
  });

  test('files with line feeds alone or no end marker show wumple-level check\'s findings, opened or dropped', async () => {
    const { page, close } = await openWorkshop();
    const cases = [
      { name: 'le4.iso', text: '6\n2\n2\n*\n', how: 'picker', level: 3 },
      { name: 'mine.iso', text: '6\r\n2\r\n5\r\n', how: 'drop', level: 7 },
    ];
    for (const c of cases) {
      const folder = scratch('wumple-workshop-file-');
      const file = path.join(folder, c.name);
      fs.writeFileSync(file, c.text, 'latin1');
      await page.click(`#slots [data-level="${c.level}"]`);
      if (c.how === 'picker') {
        const input = await page.$('#file-input');
        await input.uploadFile(file);
      } else {
        await page.evaluate((name, text) => {
          const dt = new DataTransfer();
          dt.items.add(new File([Uint8Array.from(text, ch => ch.charCodeAt(0))], name));
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        }, c.name, c.text);
        // Not one of the campaign's names: the page asks for the slot, the one in view first.
        await page.waitForSelector('#which-slot[open]');
        assert.equal(await page.$eval('#which-slot-level', s => s.value), String(c.level));
        await page.click('#which-slot button[value="open"]');
      }
      await page.waitForFunction(text => window.workshop.levelFile() === text, { timeout: 5000 }, c.text);
      // The tool in the campaign's folder, the file under the slot's name.
      const slotFile = await page.$eval(`#slots [data-level="${c.level}"] small`, e => e.textContent);
      const { dir } = campaignFolder({ [slotFile]: c.text });
      const native = run(levelTool, ['check', slotFile], dir);
      assert.equal(native.status, 1, c.name);
      assert.equal(await page.evaluate(() => window.workshop.check()), native.stdout, c.name);
      const problems = native.stdout.split('\n').filter(l => /^[^:]+:(\d+:)? (?!board:|not read as meant)/.test(l)).length;
      assert.equal(await page.$$eval('#findings li', l => l.length), problems, `${c.name}: each finding listed`);
      assert.equal(await page.$eval('#mend', e => e.hidden), false, `${c.name}: it can be mended`);
      assert.match(await page.$eval('#picture-error', e => e.textContent), /Input past end of file/, `${c.name}: the game stops`);
    }
    // Saved, they are mended into the game's format first.
    page.on('dialog', d => d.accept());
    await page.click('#save-zip');
    assert.equal(await page.evaluate(() => window.workshop.levelFile(3)), '6\r\n2\r\n2\r\n*\r\n');
    assert.equal(await page.evaluate(() => window.workshop.levelFile(7)), '6\r\n2\r\n5\r\n*\r\n');
    await close();
  });

  test('"Play it" plays the board on the game\'s own page; Esc comes back to editing', async () => {
    const { page, errors, close } = await openWorkshop();
    const game = await page.browserContext().newPage();
    await game.goto(server.url + 'index.html');
    assert.equal(await game.$eval('a[href="workshop.html"]', a => a.textContent), 'Level workshop', 'the game\'s page links here');
    await game.close();
    const shipped = await page.evaluate(() => window.workshop.levelFile(0));
    await page.evaluate(text => window.workshop.open(0, text), corridor());
    const picture = await page.evaluate(() => window.workshop.picture());
    await page.click('#play');
    const frame = await (await page.waitForSelector('#play-frame')).contentFrame();
    await frame.waitForFunction(() => window.wumple && window.wumple.screen() && document.getElementById('picture').width > 0, { timeout: 10000 });
    // The game's first frame of the board: the workshop's picture, with the
    // stars in the gaps and the clock running.
    const differing = await differsInPlay(page, frame, picture);
    assert.equal(differing, 0, 'the board in play is the workshop\'s');
    await frame.focus('body').catch(() => {});
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('play-overlay').hidden, { timeout: 10000 });
    // The keys are the workshop's at once: a tile code, then Ctrl+Z.
    await page.keyboard.press('2');
    assert.equal(await page.$eval('#palette button.on', b => b.dataset.code), '2');
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => window.workshop.levelFile(0)), shipped, 'Ctrl+Z undid the board opened');
    assert.deepEqual(errors, []);
    await close();
  });
});

// Two level files the same byte for byte; told apart by their first
// differing line.
function assertSameFile(actual, expected, what) {
  if (actual === expected) return;
  const a = actual.split('\n'), e = expected.split('\n');
  const line = a.findIndex((l, i) => l !== e[i]);
  assert.fail(`${what}: line ${line + 1} is ${JSON.stringify(a[line])}, expected ${JSON.stringify(e[line])} (${a.length} and ${e.length} lines)`);
}
const fileOf = (page, level) => page.evaluate(level => window.workshop.levelFile(level), level);

// The longest task the page runs from now on, in ms (the browser's
// long-task entries, 50 ms and over), read by `longestTask`.
const watchTasks = page => page.evaluate(() => {
  window.longest = 0;
  new PerformanceObserver(list => {
    for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
  }).observe({ type: 'longtask' });
});
const longestTask = page => page.evaluate(() => window.longest);

describe('the level workshop\'s tools and files', () => {
  test('flood fill, copy and paste between slots and the right button give the files expected; the history outlives a reload', async () => {
    const { page, errors, close } = await openWorkshop();
    // Path on tiles 0-2 and 32-33, joined; on 5 apart; on 31, the row's
    // last tile, next in the file to tile 32 but not on the board.
    const board = new Array(64).fill('0');
    for (const t of [0, 1, 2, 32, 33, 5, 31]) board[t] = '6';
    await page.evaluate(text => window.workshop.open(2, text), levelText(board));
    await choose(page, '#palette [data-code="1"]');
    await choose(page, '#modes [data-mode="fill"]');
    await clickTile(page, 33);
    const filled = board.slice();
    for (const t of [0, 1, 2, 32, 33]) filled[t] = '1';
    assertSameFile(await fileOf(page, 2), levelText(filled), 'flood fill');
    // The readout names the tile as it is after the stroke.
    assert.match(await page.$eval('#hover', e => e.textContent), /line 34: water "1"/);

    await page.keyboard.press('c');
    await dragTiles(page, [1, 34]);  // rows 0-1, columns 1-2: 1 1 / 1 0
    await page.click('#slots [data-level="4"]');
    await page.evaluate(() => window.workshop.open(4, '7\r\n*\r\n'));
    await page.keyboard.press('v');
    await clickTile(page, 3);
    const pasted = new Array(36).fill('0');
    Object.assign(pasted, { 0: '7', 3: '1', 4: '1', 35: '1', 36: '0' });
    assertSameFile(await fileOf(page, 4), levelText(pasted.slice(0, 37)), 'pasted in another slot');

    // The right button paints the chosen ground, with the tool chosen.
    await page.select('#ground', '2');
    await page.keyboard.press('b');
    const p = await tilePoint(page, 0);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    const erased = pasted.slice(0, 37);
    erased[0] = '2';
    assertSameFile(await fileOf(page, 4), levelText(erased), 'the right button');

    // Zoomed in by the wheel and panned by the keys, a click still paints
    // the tile under the pointer.
    const tileWidth = () => page.evaluate(() => window.workshop.gridPoint(110, 50).x - window.workshop.gridPoint(100, 50).x);
    const before = await tileWidth();
    const middle = await tilePoint(page, 40);
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.wheel({ deltaY: -400 });
    await page.keyboard.press('ArrowLeft');
    assert.ok(await tileWidth() > 2 * before, `a tile ${before} pixels wide, then ${await tileWidth()}`);
    await choose(page, '#palette [data-code="7"]');
    await clickTile(page, 70);
    const zoomed = [...erased, ...new Array(70 - erased.length).fill('0'), '7'];
    assertSameFile(await fileOf(page, 4), levelText(zoomed), 'painted zoomed in');

    // The same files from the tool's check, and the steps back after a reload.
    const { dir } = campaignFolder({ 'le2.iso': levelText(filled), 'le5.iso': levelText(zoomed) });
    for (const [level, name] of [[2, 'le2.iso'], [4, 'le5.iso']])
      assert.equal(await page.evaluate(level => window.workshop.check(level), level), run(levelTool, ['check', name], dir).stdout, name);
    await page.reload();
    await page.waitForFunction(() => window.workshop);
    await page.evaluate(() => window.workshop.ready);
    assert.equal(await page.evaluate(() => window.workshop.level), 4);
    assert.equal(await page.evaluate(() => window.workshop.levelFile()), levelText(zoomed));
    for (const expected of [levelText(erased), levelText(pasted.slice(0, 37)), '7\r\n*\r\n']) {
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      assert.equal(await page.evaluate(() => window.workshop.levelFile()), expected, 'undone after the reload');
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('what is plainly no level file is refused at once in one sentence, and the page answers meanwhile', async t => {
    const { page, close } = await openWorkshop();
    await watchTasks(page);
    const folder = scratch('wumple-workshop-refused-');
    const random = n => { const b = Buffer.alloc(n); for (let i = 0; i < n; ++i) b[i] = (i * 2654435761 >>> 13) & 255; return b; };
    const cases = [
      { name: 'big.bin', bytes: random(5 * 1024 * 1024), says: /^big\.bin is not a level file: it is 5120 KB, and a level file is at most 64 KB\.$/ },
      { name: 'noise.iso', bytes: random(20000), says: /^noise\.iso is not a level file: it holds bytes that are not text\.$/ },
      { name: 'l1.txt', bytes: Buffer.from('x,y\r\n'.repeat(5000), 'latin1'), says: /^l1\.txt is not a level file: the game would find \d+ things amiss in it\.$/ },
    ];
    const before = await page.evaluate(() => window.workshop.levelFile(0));
    for (const c of cases) {
      const file = path.join(folder, c.name);
      fs.writeFileSync(file, c.bytes);
      const began = Date.now();
      const input = await page.$('#file-input');
      await input.uploadFile(file);
      await page.waitForFunction(() => document.getElementById('toast') && document.getElementById('toast').className === 'shown', { timeout: 5000 });
      const seconds = (Date.now() - began) / 1000;
      assert.match(await page.$eval('#toast', t => t.textContent), c.says);
      assert.ok(seconds < 1, `${c.name}: refused after ${seconds} s`);
      t.diagnostic(`${c.name} (${c.bytes.length} bytes) refused after ${seconds.toFixed(3)} s`);
      await page.$eval('#toast', t => (t.className = ''));
    }
    assert.equal(await page.evaluate(() => window.workshop.levelFile(0)), before, 'nothing opened');
    // A link that inflates far past any campaign is refused before it fills memory.
    const huge = 'level=0&board=z' + zlib.deflateSync(Buffer.from('6\r\n'.repeat(7 << 20))).toString('base64url');
    await page.evaluate(hash => (location.hash = hash), huge);
    await page.waitForFunction(() => /^The link was not opened: the link holds more than boards can be\.$/.test(document.getElementById('toast').textContent), { timeout: 5000 });
    assert.equal(await page.evaluate(() => window.workshop.levelFile(0)), before);
    const longest = await longestTask(page);
    t.diagnostic(`the page's longest task meanwhile: ${longest} ms (0: none of 50 ms or more)`);
    assert.ok(longest < 100, `the page's longest task: ${longest} ms`);
    await close();
  });

  test('a page opened from a share link keeps the edits made after it over a reload', async () => {
    const { page, close } = await openWorkshop();
    await page.evaluate(text => window.workshop.open(6, text), levelText(['2', '2', '2']));
    const link = await page.evaluate(() => window.workshop.shareLink());
    await close();
    const other = await openWorkshop(link.slice(server.url.length));
    assert.equal(await other.page.evaluate(() => location.hash), '', 'the address no longer holds the board');
    await choose(other.page, '#palette [data-code="4"]');
    await clickTile(other.page, 1);
    await other.page.reload();
    await other.page.waitForFunction(() => window.workshop);
    await other.page.evaluate(() => window.workshop.ready);
    assert.equal(await other.page.evaluate(() => window.workshop.levelFile(6)), levelText(['2', '4', '2']));
    await other.close();
  });

  test('every button, field and list reads clearly against its own background', async () => {
    const { page, errors, close } = await openWorkshop();
    // The WCAG contrast ratio of each control's text colour against the
    // first background behind it that is not transparent.
    const poor = await page.evaluate(() => {
      const rgb = c => c.match(/[\d.]+/g).map(Number);
      const lum = ([r, g, b]) => [r, g, b].map(v => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      }).reduce((t, v, i) => t + v * [0.2126, 0.7152, 0.0722][i], 0);
      const behind = e => {
        for (; e; e = e.parentElement) {
          const c = rgb(getComputedStyle(e).backgroundColor);
          if (c.length < 4 || c[3] > 0) return c;
        }
        return [255, 255, 255];
      };
      const out = [];
      for (const e of document.querySelectorAll('button, select, input:not([type=checkbox]):not([type=file])')) {
        if (!e.getClientRects().length) continue;
        const a = lum(rgb(getComputedStyle(e).color)), b = lum(behind(e));
        const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        if (ratio < 4.5) out.push(`${e.id || e.textContent.trim()}: ${ratio.toFixed(2)}`);
      }
      return out;
    });
    assert.deepEqual(poor, []);
    assert.deepEqual(errors, []);
    await close();
  });

  test('the workshop starts, draws and checks when the host serves .js as bytes', async () => {
    const bytes = await serve([site], { untyped: true });
    const { context, page, errors } = await freshPage(browser);
    await page.goto(bytes.url + 'workshop.html');
    await page.waitForFunction(() => window.workshop || document.querySelector('.load-error'), { timeout: 10000 });
    await page.evaluate(() => window.workshop.ready);
    const text = levelText(['6', '2', '5']);
    await page.evaluate(text => window.workshop.open(2, text), text);
    const { top, dir } = campaignFolder({ 'le2.iso': text });
    assert.equal(await page.evaluate(() => window.workshop.check()), run(levelTool, ['check', 'le2.iso'], dir).stdout);
    const out = path.join(top, 'level2.png');
    assert.equal(run(levelTool, ['render', '--level', '2', '--dir', kFolder, out], top).status, 0);
    await assertSamePicture(page, await page.evaluate(() => window.workshop.picture()), png(out), 'level 2 from the worker');
    assert.deepEqual(errors, []);
    await context.close();
    await bytes.close();
  });
});

describe('campaigns that travel', () => {
  test('a shared campaign link plays its boards on the game\'s page, as wumple-headless plays the same files', async t => {
    const { page, errors, close } = await openWorkshop();
    // Level 0 a corridor to its pellet, and level 1's first row of lava.
    const level1 = (await page.evaluate(() => window.workshop.levelFile(1))).split('\r\n');
    for (let i = 0; i < 32; ++i) level1[i] = '4';
    const changed = { 'l1.txt': corridor(), 'le1.iso': level1.join('\r\n') };
    await page.evaluate(text => window.workshop.open(1, text), changed['le1.iso']);
    await page.evaluate(text => window.workshop.open(0, text), corridor());
    const script = await page.evaluate(() => window.workshop.solve(0));
    const link = await page.evaluate(() => window.workshop.campaignLink());
    assert.ok(link.startsWith(server.url + 'index.html#campaign='), link);
    t.diagnostic(`the link with ${Object.keys(changed).length} boards changed: ${link.length - server.url.length} characters after the site's address`);
    const zip = await page.evaluate(() => Array.from(window.workshop.campaignZip()));
    await close();

    // The same route on the same files, natively.
    const { top, dir } = campaignFolder(changed);
    fs.writeFileSync(path.join(top, 'route.txt'), script);
    const native = run(headless, ['--dir', dir, '--final-shot', 'final.png', 'route.txt'], top);
    assert.equal(native.status, 0, native.stderr);

    const scripts = await serve([site, top]);
    const context = await browser.createBrowserContext();
    const game = await context.newPage();
    game.on('pageerror', e => errors.push(e.message));
    await game.goto(scripts.url + 'index.html?script=route.txt' + link.slice(link.indexOf('#')));
    assert.equal(await ended(game), 0);
    assert.match(await game.$eval('#shared-campaign', p => p.textContent), /^A shared campaign: 2 boards changed \(l1\.txt, le1\.iso\)\. Play the shipped campaign$/);
    assert.equal(await game.$eval('#shared-campaign a', a => a.getAttribute('href')), '/index.html?script=route.txt');
    await assertSamePicture(game, await game.evaluate(() => window.wumple.screen()), png(path.join(top, 'final.png')), 'level 1\'s first frame after level 0\'s pellet');

    // The campaign's zip dropped on either page opens the same boards.
    const drop = (page, bytes) => page.evaluate(bytes => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(bytes)], 'wumple-campaign.zip'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, bytes);
    const fresh = await openWorkshop();
    await drop(fresh.page, zip);
    // The zip's files open one after another: wait for the last as well.
    await fresh.page.waitForFunction((zero, one) => window.workshop.levelFile(0) === zero && window.workshop.levelFile(1) === one,
      { timeout: 5000 }, corridor(), changed['le1.iso']);
    assert.equal(await fileOf(fresh.page, 1), changed['le1.iso']);
    await fresh.close();
    const played = await context.newPage();
    await played.goto(scripts.url + 'index.html');
    await played.waitForFunction(() => window.wumple && window.wumple.screen());
    await drop(played, zip);
    await played.waitForSelector('#shared-campaign', { timeout: 10000 });
    assert.match(await played.$eval('#shared-campaign', p => p.textContent), /^A shared campaign: 2 boards changed \(l1\.txt, le1\.iso\)/);
    assert.deepEqual(errors, []);
    await context.close();
    await scripts.close();
  });
});

describe('playing a level as the campaign reaches it', () => {
  test('"Play it" starts level 14 as a run reaches it or as the boards before it are drawn, and says which', async () => {
    const top = scratch('wumple-workshop-start-');
    const native = {};
    for (const [start, args] of [['played', ['--as-played']], ['drawn', []]]) {
      const out = path.join(top, `${start}.png`);
      assert.equal(run(levelTool, ['render', '--level', '14', '--dir', data, ...args, out], top).status, 0);
      native[start] = png(out);
    }
    const { page, errors, close } = await openWorkshop();
    assert.notEqual((await comparePictures(page, native.played, native.drawn)).differing, 0, 'the two starts differ');
    await page.click('#slots [data-level="14"]');
    for (const [start, says] of [
      ['played', /^Level 14 as the campaign reaches it: levels 0 to 13 played by their routes first\.$/],
      ['drawn', /^Level 14 from the boards before it as drawn/],
    ]) {
      await page.select('#play-start', start);
      await page.click('#play');
      const frame = await (await page.waitForSelector('#play-frame', { timeout: 20000 })).contentFrame();
      assert.match(await page.$eval('#play-start-note', p => p.textContent), says);
      assert.equal(await differsInPlay(page, frame, native[start]), 0, `${start}: the first frame in play`);
      await page.click('#stop-play');
    }
    assert.deepEqual(errors, []);
    await close();
  });
});

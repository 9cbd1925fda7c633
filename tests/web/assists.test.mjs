// The assists on the page, in headless Chromium, from the same settings
// text as the desktop's: at 50% the level clock ticks every two real
// seconds, the deutan colours are in the canvas and in F12's picture
// (named for them) but not in the game's screen, the tab's title says so;
// the settings panel sets them.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { freshPage, launch, runNative, scratch, serve, site, waitForScreen } from './support.mjs';

let server, browser, title;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'wumple.wasm')), `no web build in ${site}`);
  server = await serve([site, scratch('wumple-web-none-')]);
  browser = await launch();
  title = runNative('polls 2\nshot title.png\nquit\n').png('title.png');
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

const sleep = ms => new Promise(r => setTimeout(r, ms));

// How many canvas pixels have exactly the colour [r, g, b].
const canvasCount = (page, rgb) => page.evaluate(([r, g, b]) => {
  const c = document.getElementById('picture');
  const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < px.length; i += 4) if (px[i] === r && px[i + 1] === g && px[i + 2] === b) ++n;
  return n;
}, rgb);

// The deutan and the classic grass's pixels in a PNG data URL.
const grassIn = (page, url) => page.evaluate(async href => {
  const image = new Image();
  image.src = href;
  await image.decode();
  const c = document.createElement('canvas');
  c.width = image.width;
  c.height = image.height;
  const g = c.getContext('2d');
  g.drawImage(image, 0, 0);
  const px = g.getImageData(0, 0, c.width, c.height).data;
  let deutan = 0, classic = 0;
  for (let i = 0; i < px.length; i += 4) {
    if (px[i] === 55 && px[i + 1] === 198 && px[i + 2] === 5) ++deutan;
    if (px[i] === 0 && px[i + 1] === 170 && px[i + 2] === 0) ++classic;
  }
  return { deutan, classic };
}, url);

// The game's own screen as the page shows it for tests: a data URL that
// changes when a pixel does.
const shown = page => page.evaluate(() => window.wumple.screen());

test('speed 50% and the deutan colours from the settings; the panel turns them off', async () => {
  const { context, page, errors } = await freshPage(browser, { width: 1024, height: 768 });
  await page.evaluateOnNewDocument(() => {
    if (!sessionStorage.getItem('set')) {
      sessionStorage.setItem('set', 1);
      localStorage.setItem('wumple.settings', 'speed = 50\npalette = deutan\n');
    }
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.wumple);
  assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
  await page.keyboard.press('1');
  await page.waitForFunction(() => /level 1 of 16, speed 50%, deutan colours/.test(document.title), { timeout: 10000 });
  await sleep(3000);  // the board drawn, slower at half speed

  // The grass in the palette's green on the canvas, never the game's own.
  assert.ok(await canvasCount(page, [55, 198, 5]) > 1000, 'the deutan grass');
  assert.equal(await canvasCount(page, [0, 170, 0]), 0, 'no classic grass');

  // Standing still, only the level clock changes the screen: once a
  // machine second, every two real seconds.
  const changes = [];
  let last = await shown(page);
  for (const until = Date.now() + 6500; Date.now() < until;) {
    await sleep(50);
    const now = await shown(page);
    if (now !== last) changes.push(Date.now());
    last = now;
  }
  assert.ok(changes.length >= 3, `the clock ticked ${changes.length} times`);
  for (let i = 1; i < changes.length; ++i) {
    const gap = changes[i] - changes[i - 1];
    assert.ok(Math.abs(gap - 2000) < 300, `a tick after ${gap} ms`);
  }

  // F12: the picture in the colours shown, named for them.
  await page.evaluate(() => {
    window.savedShots = [];
    HTMLAnchorElement.prototype.click = function () { window.savedShots.push([this.download, this.href]); };
  });
  await page.keyboard.press('F12');
  await page.waitForFunction(() => window.savedShots.length === 1, { timeout: 5000 });
  const [name, url] = await page.evaluate(() => window.savedShots[0]);
  assert.match(name, /^wumple-\d{8}-\d{6}-deutan\.png$/);
  const inShot = await grassIn(page, url);
  assert.ok(inShot.deutan > 500 && inShot.classic === 0, JSON.stringify(inShot));
  // The game's own screen keeps the game's colours.
  const inScreen = await grassIn(page, await shown(page));
  assert.ok(inScreen.classic > 500 && inScreen.deutan === 0, JSON.stringify(inScreen));

  // The panel: full speed and the game's own colours again.
  await page.click('#settings');
  await page.select('#speed', '100');
  await page.select('#palette', 'classic');
  await page.click('#settings-close');
  await page.waitForFunction(() => /level 1 of 16$/.test(document.title), { timeout: 5000 });
  const kept = await page.evaluate(() => localStorage.getItem('wumple.settings'));
  assert.match(kept, /speed = 100/);
  assert.match(kept, /palette = classic/);
  await sleep(500);
  assert.ok(await canvasCount(page, [0, 170, 0]) > 1000, 'the classic grass again');
  assert.deepEqual(errors, []);
  await context.close();
});

// F8 steps the speed on the page as in the window; the page's slots are on
// F7 and Shift+F7, kept from the browser (whose caret browsing is on F7).
test('on the page F8 steps the speed and F7 saves in the slot, the browser kept off F7', async () => {
  const { context, page, errors } = await freshPage(browser);
  await page.goto(server.url);
  await page.waitForFunction(() => window.wumple);
  assert.equal((await waitForScreen(page, title)).differing, 0, 'the title');
  await page.evaluate(() => {
    window.f7Prevented = [];
    window.addEventListener('keydown', e => { if (e.code === 'F7') window.f7Prevented.push(e.defaultPrevented); });
  });
  await page.keyboard.press('1');
  await page.waitForFunction(() => /level 1 of 16/.test(document.title), { timeout: 10000 });
  await page.keyboard.press('F8');
  await page.waitForFunction(() => /level 1 of 16, speed 90%/.test(document.title), { timeout: 5000 });
  assert.match(await page.evaluate(() => localStorage.getItem('wumple.settings')), /^speed = 90$/m);
  await page.keyboard.press('F7');
  await page.waitForFunction(() => /^Saved in slot 1: Shift\+F7 returns here$/.test(document.getElementById('runs-message').textContent),
    { timeout: 5000 });
  assert.match(await page.title(), /speed 90%/, 'F7 left the speed as it was');
  assert.deepEqual(await page.evaluate(() => window.f7Prevented), [true]);
  assert.deepEqual(errors, []);
  await context.close();
});

// The web game's zip as a game host serves it: unpacked under a sub-path
// of a static server that labels .js and .wasm files
// application/octet-stream. The page plays to the title as the native game
// draws it, its sound worklet loads at the first key, the footer's links
// reach the licence and the notices, and the workshop's workers draw a
// board. Run by scripts/package on the zip it made.
//
// Environment: WUMPLE_ZIP (the zip), WUMPLE_HEADLESS and WUMPLE_DATA as for
// the other web tests.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { freshPage, launch, runNative, scratch, waitForScreen } from './support.mjs';

const zip = process.env.WUMPLE_ZIP;
const prefix = '/html5/games/wumple-1/';
// What a careless host says of each file: only pages, styles and text get their own types.
const kTypes = { '.html': 'text/html', '.css': 'text/css', '.txt': 'text/plain' };

let folder, server, url, browser;
const served = [];

before(async () => {
  assert.ok(zip && fs.existsSync(zip), `no zip at WUMPLE_ZIP (${zip})`);
  folder = scratch('wumple-web-zip-');
  execFileSync('unzip', ['-q', zip, '-d', folder]);
  server = http.createServer((req, res) => {
    const address = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (address === prefix.slice(0, -1)) {
      res.writeHead(301, { Location: prefix });
      res.end();
      return;
    }
    const name = address.startsWith(prefix) ? address.slice(prefix.length) || 'index.html' : null;
    const file = name && path.join(folder, name);
    if (!file || !file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const type = kTypes[path.extname(file)] || 'application/octet-stream';
    served.push(`${name} ${type}`);
    res.writeHead(200, { 'Content-Type': type });
    res.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  url = `http://127.0.0.1:${server.address().port}${prefix}`;
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await new Promise(r => server.close(r));
});

test('the zip holds the page at its root, and nothing but the site', () => {
  const names = fs.readdirSync(folder).sort();
  for (const file of ['index.html', 'wumple.js', 'wumple.wasm', 'wumple.data', 'workshop.html', 'LICENSE.txt', 'NOTICES.txt']) {
    assert.ok(names.includes(file), `${file} is not at the zip's root: ${names.join(' ')}`);
  }
  assert.ok(names.every(n => fs.statSync(path.join(folder, n)).isFile()), `folders in the zip: ${names.join(' ')}`);
});

test('from a sub-path with .js as octet-stream: the title, the sound worklet and the footer\'s links', async () => {
  const native = runNative('polls 2\nshot title.png\nquit\n');
  assert.equal(native.status, 0);
  const { context, page, errors } = await freshPage(browser, { width: 1024, height: 768 });
  // Whether the worklet's module loads.
  await page.evaluateOnNewDocument(() => {
    window.wumpleWorklet = { loaded: false, failed: null };
    const addModule = AudioWorklet.prototype.addModule;
    AudioWorklet.prototype.addModule = function (...args) {
      return addModule.apply(this, args).then(
        r => { window.wumpleWorklet.loaded = true; return r; },
        e => { window.wumpleWorklet.failed = String(e); throw e; });
    };
  });
  await page.goto(url.slice(0, -1));  // as a player types it, without the last slash
  const title = await waitForScreen(page, native.png('title.png'));
  assert.equal(title && title.differing, 0, 'the title as the native game draws it');

  await page.keyboard.press('KeyP');
  await page.waitForFunction(() => window.wumpleWorklet.loaded || window.wumpleWorklet.failed, { timeout: 10000 })
    .catch(() => {});
  const worklet = await page.evaluate(() => window.wumpleWorklet);
  assert.equal(worklet.failed, null, 'the sound worklet failed to load');
  assert.ok(worklet.loaded, 'the sound worklet never loaded');

  const links = await page.$$eval('#about a', as => as.map(a => a.href));
  assert.equal(links.length, 2);
  for (const link of links) {
    const status = await page.evaluate(async href => (await fetch(href)).status, link);
    assert.equal(status, 200, link);
    assert.ok(link.startsWith(url), `${link} is not under ${url}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the workshop\'s workers run from there too', async () => {
  const { context, page, errors } = await freshPage(browser);
  await page.evaluateOnNewDocument(() => {
    window.workerErrors = [];
    const Original = window.Worker;
    window.Worker = function (...args) {
      const w = new Original(...args);
      w.addEventListener('error', e => window.workerErrors.push(e.message || 'a worker failed to start'));
      return w;
    };
    window.Worker.prototype = Original.prototype;
  });
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(url + 'workshop.html');
  // The workshop's modules load first; a page that cannot load them says so.
  await page.waitForFunction(() => window.workshop || document.querySelector('.load-error'), { timeout: 20000 });
  assert.equal(await page.$eval('body', b => (b.querySelector('.load-error') || {}).textContent), undefined);
  const picture = await page.evaluate(() => Promise.race([
    window.workshop.ready.then(() => window.workshop.picture(0)),
    new Promise(r => setTimeout(() => r('timeout'), 20000)),
  ]));
  assert.deepEqual(await page.evaluate(() => window.workerErrors), []);
  assert.match(String(picture), /^data:image\/png;base64,/, 'the picture worker drew no board');
  assert.deepEqual(errors, []);
  await context.close();
  assert.ok(served.some(s => s.endsWith('.js application/octet-stream')), 'no .js was served as octet-stream');
});

// The page kept for play without the network, and installable: served from
// a sub-path, visited once, then with the network gone the title and a
// level draw as the native wumple-headless draws them; the browser finds
// nothing against installing it; its icons are the installed ones; and a
// new build takes the place of the kept one.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { comparePictures, demo, headless, launch, runNative, scratch, serve, site, waitForScreen } from './support.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'site-files.js')), `no web build in ${site}`);
  // Installing is offered only outside a private window: one browser of
  // this file's own, its pages in the browser's ordinary profile.
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
});

// The title, and the demo up to level 0's first frame (the first poll
// after its heading), as the native game draws them.
function nativePictures() {
  const title = runNative('polls 2\nshot title.png\nquit\n');
  const lines = fs.readFileSync(demo, 'utf8').split('\n');
  const heading = lines.findIndex(l => l.startsWith('# level 0 '));
  const first = lines.findIndex((l, i) => i > heading && l.startsWith('polls '));
  const level = runNative([...lines.slice(0, first + 1), 'shot level00.png', 'quit', ''].join('\n'));
  assert.equal(title.status, 0);
  assert.equal(level.status, 0);
  return { title: title.png('title.png'), level: level.png('level00.png') };
}

// Waits until the page's service worker is active and the page is its.
function kept(page) {
  return page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
}

const cacheNames = page => page.evaluate(() => caches.keys());

describe('the page without the network', () => {
  test('after one visit from a sub-path: the title and level 0 as the native game draws them, offline; installable', async () => {
    const native = nativePictures();
    const server = await serve([site], { prefix: '/games/wumple/' });
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(e.message));
    try {
      await page.setViewport({ width: 1024, height: 768 });
      await page.goto(server.url);
      assert.equal((await waitForScreen(page, native.title)).differing, 0, 'the title, online');
      await kept(page);

      const cdp = await page.createCDPSession();
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], 'the manifest is read without errors');
      assert.equal(manifest.url, server.url + 'manifest.webmanifest');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'nothing stands against installing the page');

      server.offline(true);
      await page.setOfflineMode(true);
      await page.reload({ waitUntil: 'load' });
      assert.equal((await waitForScreen(page, native.title)).differing, 0, 'the title, offline');
      await page.keyboard.press('1');
      assert.equal((await waitForScreen(page, native.level, 10)).differing, 0, 'level 0, offline');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
      await server.close();
    }
  });

  test('the manifest\'s icons are the installed icons, pixel for pixel', async () => {
    const icon = path.join(path.dirname(headless), 'wumple-icon');
    const work = scratch('wumple-icons-');
    const page = await browser.newPage();
    try {
      const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
      assert.ok(manifest.icons.some(i => Number(i.sizes.split('x')[0]) >= 144), 'an icon large enough to install');
      for (const { src, sizes } of manifest.icons) {
        const size = sizes.split('x')[0];
        const out = path.join(work, `${size}.png`);
        execFileSync(icon, [size, out]);
        const url = f => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
        const c = await comparePictures(page, url(path.join(site, src)), url(out));
        assert.equal(c.differing, 0, `${src}: ${c.differing} pixels differ (${c.width}x${c.height})`);
        // The transparency too: the browser's decoding of both, alpha included.
        const alpha = await page.evaluate(async (a, b) => {
          const read = async u => {
            const img = new Image();
            img.src = u;
            await img.decode();
            const c = new OffscreenCanvas(img.width, img.height);
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            return g.getImageData(0, 0, img.width, img.height).data.filter((_, i) => i % 4 === 3).join();
          };
          return (await read(a)) === (await read(b));
        }, url(path.join(site, src)), url(out));
        assert.ok(alpha, `${src}: the same transparency`);
      }
    } finally {
      await page.close();
    }
  });

  test('a new build takes the place of the kept one at the next visit, and the old one is dropped', async () => {
    // A copy of the site to build anew: one file changed and its list made
    // again by the build's own step.
    const copy = scratch('wumple-site-');
    for (const f of fs.readdirSync(site)) fs.copyFileSync(path.join(site, f), path.join(copy, f));
    const server = await serve([copy], { prefix: '/w/' });
    const page = await browser.newPage();
    try {
      await page.goto(server.url);
      await kept(page);
      const before = await cacheNames(page);
      assert.equal(before.length, 1, `one kept build: ${before}`);

      fs.appendFileSync(path.join(copy, 'wumple.css'), '\n/* the next build */\n');
      execFileSync('cmake', [`-DSITE=${copy}`, '-P', path.join(top, 'host', 'web', 'site_files.cmake')]);
      await page.goto(server.url);
      await page.waitForFunction(old => caches.keys().then(k => k.length === 1 && k[0] !== old), { timeout: 20000 }, before[0]);

      // Without the network, the page has the new build's file.
      server.offline(true);
      await page.setOfflineMode(true);
      await page.reload({ waitUntil: 'load' });
      const css = await page.evaluate(() => fetch('wumple.css').then(r => r.text()));
      assert.match(css, /the next build/);
    } finally {
      await page.close();
      await server.close();
    }
  });
});

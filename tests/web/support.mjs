// What the web tests share: a small static server on 127.0.0.1 for the
// built site (and a scratch folder of scripts beside it), Debian's headless
// Chromium driven by puppeteer-core, the native wumple-headless for the
// reference pictures and sounds, and picture comparison in the browser.
//
// Environment: WUMPLE_SITE (the built site/ folder), WUMPLE_HEADLESS (the
// native wumple-headless), WUMPLE_DATA (the level files), CHROMIUM (the
// browser, default /usr/bin/chromium).
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.resolve(here, '..', '..');
export const site = process.env.WUMPLE_SITE || path.join(top, 'build-web', 'site');
export const headless = process.env.WUMPLE_HEADLESS || path.join(top, 'build', 'wumple-headless');
export const data = process.env.WUMPLE_DATA || path.join(top, 'data');
export const demo = path.join(top, 'tests', 'campaign_demo.txt');

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.txt': 'text/plain', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves `folders` (the first that has a file wins) on 127.0.0.1, under
// `prefix` (a path ending in "/"); with `untyped`, .js files as
// application/octet-stream, as some hosts do. While `offline(true)` is in
// force every request is cut off, as if the network were gone.
export async function serve(folders, { prefix = '/', untyped = false } = {}) {
  let cutOff = false;
  const server = http.createServer((req, res) => {
    if (cutOff) {
      req.socket.destroy();
      return;
    }
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const name = pathname.startsWith(prefix) ? pathname.slice(prefix.length) || 'index.html' : null;
    for (const folder of name === null ? [] : folders) {
      const file = path.join(folder, name);
      if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) continue;
      const type = untyped && file.endsWith('.js') ? 'application/octet-stream' : kTypes[path.extname(file)];
      res.writeHead(200, { 'Content-Type': type || 'application/octet-stream', 'Cache-Control': 'no-store' });
      res.end(fs.readFileSync(file));
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  // A server a failed test leaves open must not keep the test file's
  // process alive after its tests are done.
  server.unref();
  return {
    url: `http://127.0.0.1:${server.address().port}${prefix}`,
    offline: on => { cutOff = on; if (on) server.closeAllConnections(); },
    close: () => { server.closeAllConnections(); return new Promise(r => server.close(r)); },
  };
}

// Headless Chromium without a GPU; sound allowed to start without a key or
// a touch, and muted, unless asked otherwise.
export function launch({ mute = true, autoplay = true } = {}) {
  const args = ['--no-sandbox', '--disable-gpu'];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  if (mute) args.push('--mute-audio');
  return puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
}

export function scratch(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Runs the native game on a script in a copy of `dir` (the level files by
// default; `without` names files left out). Returns its status, its folder
// (with the shots and the files it wrote) and, when asked, the final shot
// and the speaker's samples.
export function runNative(script, { without = [], finalShot = false, wav = false } = {}) {
  const work = scratch('wumple-native-');
  const game = path.join(work, 'game');
  fs.mkdirSync(game);
  for (const f of fs.readdirSync(data)) if (!without.includes(f)) fs.copyFileSync(path.join(data, f), path.join(game, f));
  fs.writeFileSync(path.join(work, 'script.txt'), script);
  const args = ['--dir', game];
  if (finalShot) args.push('--final-shot', path.join(work, 'final.png'));
  if (wav) args.push('--wav', path.join(work, 'sound.wav'));
  args.push('script.txt');
  const run = spawnSync(headless, args, { cwd: work, encoding: 'utf8' });
  return {
    status: run.status,
    work,
    game,
    png: name => 'data:image/png;base64,' + fs.readFileSync(path.join(work, name)).toString('base64'),
    samples: () => readWav(path.join(work, 'sound.wav')),
  };
}

// The 16-bit mono samples of a WAV file.
export function readWav(file) {
  const b = fs.readFileSync(file);
  let at = 12;
  while (at + 8 <= b.length) {
    const id = b.toString('ascii', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'data') return new Int16Array(b.buffer.slice(b.byteOffset + at + 8, b.byteOffset + at + 8 + size));
    at += 8 + size;
  }
  throw new Error('no samples in ' + file);
}

// A page in a fresh browser context (its own storage), the page's uncaught
// errors gathered in `errors`; at `viewport` when given.
export async function freshPage(browser, viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  if (viewport) await page.setViewport(viewport);
  return { context, page, errors };
}

// Compares two PNG data URLs pixel by pixel, decoded by the browser.
// Returns { width, height, differing, first } (first: the first differing
// pixel, or null).
export function comparePictures(page, a, b) {
  return page.evaluate(async (a, b) => {
    const decode = async url => {
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, px: g.getImageData(0, 0, img.width, img.height).data };
    };
    const [p, q] = await Promise.all([decode(a), decode(b)]);
    if (p.w !== q.w || p.h !== q.h) return { width: p.w, height: p.h, differing: -1, first: `${q.w}x${q.h}` };
    let differing = 0, first = null;
    for (let i = 0; i < p.px.length; i += 4) {
      if (p.px[i] !== q.px[i] || p.px[i + 1] !== q.px[i + 1] || p.px[i + 2] !== q.px[i + 2]) {
        if (!first) first = { x: (i / 4) % p.w, y: Math.floor(i / 4 / p.w) };
        ++differing;
      }
    }
    return { width: p.w, height: p.h, differing, first };
  }, a, b);
}

// Waits until the page's shown screen equals `expected` (a PNG data URL),
// looking every 20 ms for at most `seconds`. Returns the last comparison.
export async function waitForScreen(page, expected, seconds = 20) {
  const until = Date.now() + seconds * 1000;
  let last;
  for (;;) {
    const shown = await page.evaluate(() => window.wumple && window.wumple.screen());
    if (shown) {
      last = await comparePictures(page, shown, expected);
      if (last.differing === 0) return last;
    }
    if (Date.now() > until) return last;
    await new Promise(r => setTimeout(r, 20));
  }
}

// The page's status once the game has ended (or 'running' after `seconds`).
export async function ended(page, seconds = 60) {
  await page.waitForFunction(() => window.wumple, { timeout: seconds * 1000 });
  return page.evaluate(seconds => Promise.race([
    window.wumple.done,
    new Promise(r => setTimeout(() => r('running'), seconds * 1000)),
  ]), seconds);
}

export { execFileSync };

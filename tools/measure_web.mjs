// Measures the web build in Debian's headless Chromium (no GPU): the time
// from navigation to the title's first picture on 127.0.0.1, the sizes of
// what a player downloads (raw and gzipped), and the CPU of all the
// browser's processes (share of one core, from /proc over SECONDS each) at
// the title, in play with a key every third frame, and in play with sound
// (a jump every sixth frame), beside a floor page that only draws a 320x200
// canvas 30 times a second scaled to the same size. Also the memory (PSS)
// of all the browser's processes at the title, and the game's pace in play;
// the first picture of a load from the service worker's kept copy with the
// server cut off, and the bytes a minute of play adds to the run's
// recording in the browser's storage.
//
//   node tools/measure_web.mjs [--site DIR] [--seconds S] [--runs N] [--loads N]
//
// Prints one line per figure: the median and the range over the runs.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { freshPage, launch, scratch, serve } from '../tests/web/support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const site = path.resolve(option('--site', path.join(here, '..', 'build-web', 'site')));
const seconds = Number(option('--seconds', 10));
const runs = Number(option('--runs', 3));
const loads = Number(option('--loads', 7));
const kTicksPerSecond = 100;
const kViewport = { width: 1024, height: 768 };

const sleep = ms => new Promise(r => setTimeout(r, ms));
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const range = xs => `${Math.min(...xs).toFixed(2)}–${Math.max(...xs).toFixed(2)}`;

// The floor page: a 320x200 canvas drawn 30 times a second, shown at the
// size the game's picture takes in the same window (4:3, as large as fits).
const floor = scratch('wumple-floor-');
fs.writeFileSync(path.join(floor, 'floor.html'), `<!doctype html>
<html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" width="320" height="200" style="position:absolute;width:${kViewport.width}px;height:${kViewport.height}px"></canvas>
<script>
const g = document.getElementById('c').getContext('2d', { alpha: false });
const image = g.createImageData(320, 200);
let frame = 0;
setInterval(() => {
  ++frame;
  for (let i = 0; i < image.data.length; i += 4) {
    image.data[i] = (i + frame) & 255; image.data[i + 1] = frame & 255; image.data[i + 2] = 128; image.data[i + 3] = 255;
  }
  g.putImageData(image, 0, 0);
}, 1000 / 30);
</script></body></html>`);

// Every process of the browser: its own and all below it.
function processTree(root) {
  const parent = new Map(), ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch (e) { /* gone */ }
  }
  const tree = new Map();
  const inTree = pid => {
    for (let p = pid; p > 1; p = parent.get(p)) if (p === root) return true;
    return false;
  };
  for (const [pid, t] of ticks) if (inTree(pid)) tree.set(pid, t);
  return tree;
}

async function cpuDuring(root, work) {
  const before = processTree(root);
  const start = performance.now();
  const stop = work ? work() : null;
  await sleep(seconds * 1000);
  const after = processTree(root);
  const elapsed = (performance.now() - start) / 1000;
  if (stop) await stop();
  let used = 0;
  for (const [pid, t] of after) used += t - (before.get(pid) || 0);
  return (used / kTicksPerSecond / elapsed) * 100;
}

function pssMegabytes(root) {
  let kb = 0;
  for (const pid of processTree(root).keys()) {
    try {
      const m = /^Pss:\s+(\d+)/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch (e) { /* gone */ }
  }
  return kb / 1024;
}

// Presses keys in turn, one every 100 ms (three frames of the game).
function pressing(page, keys) {
  let i = 0, stopped = false;
  const loop = (async () => {
    while (!stopped) {
      const next = performance.now() + 100;
      await page.keyboard.press(keys[i++ % keys.length]);
      await sleep(Math.max(0, next - performance.now()));
    }
  })();
  return async () => {
    stopped = true;
    await loop;
  };
}

const server = await serve([site, floor]);
const browser = await launch({ mute: false });
const root = browser.process().pid;
const results = {};
const add = (name, value) => (results[name] = results[name] || []).push(value);

// Sizes.
// Everything of the game's page (the page's modules too), not the workshop's.
const pageFiles = fs.readdirSync(site).filter(n => /^(wumple|page-|index|speaker)/.test(n)).sort();
for (const name of pageFiles) {
  const bytes = fs.readFileSync(path.join(site, name));
  console.log(`size ${name}: ${bytes.length} bytes, ${zlib.gzipSync(bytes, { level: 9 }).length} gzipped`);
}

// Load: navigation to the first picture, each in a fresh context.
for (let i = 0; i < loads; ++i) {
  const { context, page } = await freshPage(browser, kViewport);
  await page.goto(server.url);
  const ms = await page.evaluate(() => new Promise(resolve => {
    const look = () => {
      const mark = performance.getEntriesByName('wumple-first-picture')[0];
      if (mark) resolve(mark.startTime);
      else setTimeout(look, 5);
    };
    look();
  }));
  add('load: navigation to the title\'s first picture (ms)', ms);
  await context.close();
}

// The first picture of a load from the service worker's copy: a visit,
// then the server cut off and the page loaded again.
const firstPicture = page => page.evaluate(() => new Promise(resolve => {
  const look = () => {
    const mark = performance.getEntriesByName('wumple-first-picture')[0];
    if (mark) resolve(mark.startTime);
    else setTimeout(look, 5);
  };
  look();
}));
for (let i = 0; i < loads; ++i) {
  const { context, page } = await freshPage(browser, kViewport);
  await page.goto(server.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  server.offline(true);
  await page.setOfflineMode(true);
  await page.reload();
  add('load: offline, from the kept site, navigation to the title\'s first picture (ms)', await firstPicture(page));
  server.offline(false);
  await context.close();
}

// What the run's recording takes in the browser's storage per minute of
// play: a minute on the first board, a key every third frame.
{
  const { context, page } = await freshPage(browser, kViewport);
  await page.goto(server.url);
  await sleep(3000);
  const stored = () => page.evaluate(() => {
    let n = 0;
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key.startsWith('wumple.runs/run-')) n += localStorage.getItem(key).length;
    }
    return n;
  });
  await page.keyboard.press('1');
  await sleep(4000);
  const before = await stored();
  const stop = pressing(page, ['p', 'o', 'o', 'p']);
  await sleep(60000);
  await stop();
  await sleep(1500);
  add('storage: the run\'s recording, bytes per minute of play (a key every third frame)', (await stored()) - before);
  await context.close();
}

for (let run = 0; run < runs; ++run) {
  {
    const { context, page } = await freshPage(browser, kViewport);
    await page.goto(server.url + 'floor.html');
    await sleep(1000);
    add('cpu: floor page (% of a core)', await cpuDuring(root, null));
    await context.close();
  }
  {
    const { context, page } = await freshPage(browser, kViewport);
    await page.goto(server.url);
    // The title is drawn within two seconds; the browser has settled (its
    // second compile of the game's code done) a few seconds later.
    await sleep(8000);
    add('cpu: at the title (% of a core)', await cpuDuring(root, null));
    add('memory: all processes at the title (PSS, MB)', pssMegabytes(root));
    await page.keyboard.press('1');
    await sleep(4000);
    // The game's pace standing in play: the waits of a poll's length (the
    // waits that pay for drawing are shorter) a second.
    add('pace: frames a second in play, standing', await page.evaluate(secs => new Promise(resolve => {
      let polls = 0;
      const sleep = WumplePage.sleep;
      WumplePage.sleep = (s, wake) => {
        if (s > 0.01) ++polls;
        return sleep(s, wake);
      };
      setTimeout(() => {
        WumplePage.sleep = sleep;
        resolve(polls / secs);
      }, secs * 1000);
    }), 5));
    // On the first board the worm walks a tile east and back, and lives.
    add('cpu: in play, a key every third frame (% of a core)', await cpuDuring(root, () => pressing(page, ['p', 'o', 'o', 'p'])));
    await context.close();
  }
  {
    const { context, page } = await freshPage(browser, kViewport);
    await page.goto(server.url);
    await sleep(3000);
    await page.keyboard.press('1');
    await sleep(4000);
    // Jumps south-west and back north-east on the first board, each with
    // its sound.
    await page.keyboard.press('a');
    await sleep(200);
    add('cpu: in play with sound, a jump every sixth frame (% of a core)',
      await cpuDuring(root, () => pressing(page, ['Space', 'q', 'Space', 'a'])));
    await context.close();
  }
}

for (const [name, values] of Object.entries(results)) {
  console.log(`${name}: ${median(values).toFixed(2)} (${range(values)}, ${values.length} runs)`);
}
await browser.close();
await server.close();

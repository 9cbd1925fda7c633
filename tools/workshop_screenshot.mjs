// Makes the README's shot of the level workshop: level 12 solved, its route
// shown half way, in headless Chromium on the built site.
// Usage: (cd tests/web && node ../../tools/workshop_screenshot.mjs) after
// scripts/web --build-only and npm ci in tests/web.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve, site } from '../tests/web/support.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'docs', 'screenshots', 'workshop.png');
const server = await serve([site]);
const browser = await launch();
const page = await browser.newPage();
await page.setViewport({ width: 1400, height: 760 });
await page.goto(server.url + 'workshop.html');
await page.evaluate(() => window.workshop.ready);
await page.evaluate(() => window.workshop.solve(12));
// Half of the route's 117 frames, at 30 a second.
await new Promise(r => setTimeout(r, 2000));
await page.screenshot({ path: out });
await browser.close();
await server.close();
console.log('wrote', out);

// The page's footer as released: it names the same version as the native
// programs, and its licence and notices links reach the tree's own LICENSE
// and NOTICES.md, copied into the site.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { headless, site } from './support.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

test('the footer names the programs\' version and links the licence and the notices', () => {
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  const footer = page.match(/<footer id="about">([\s\S]*?)<\/footer>/);
  assert.ok(footer, 'no footer on the page');
  const shown = footer[1].match(/Wumple (\S+) /);
  assert.ok(shown, `no version in the footer: ${footer[1]}`);
  const native = execFileSync(headless, ['--version'], { encoding: 'utf8' }).trim();
  assert.equal(`wumple-headless ${shown[1]}`, native);

  const links = [...footer[1].matchAll(/href="([^"]+)"/g)].map((m) => m[1]);
  assert.deepEqual(links, ['LICENSE.txt', 'NOTICES.txt']);
  assert.match(footer[1], /MIT licence/);
  for (const [link, source] of [['LICENSE.txt', 'LICENSE'], ['NOTICES.txt', 'NOTICES.md']]) {
    assert.ok(fs.readFileSync(path.join(site, link)).equals(fs.readFileSync(path.join(top, source))),
      `${link} is not the tree's ${source}`);
  }
});

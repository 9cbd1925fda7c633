// The web page's icons: asks the icon module (app/wumple_web_icon.cpp, built
// for node) for the worm's icon at each size and writes it as a PNG.
//   node make-icons.mjs ICON-MODULE.js OUT-FOLDER SIZE...
// writes OUT-FOLDER/icon-SIZE.png for each SIZE.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [moduleFile, out, ...sizes] = process.argv.slice(2);
if (!moduleFile || !out || !sizes.length) {
  console.error('usage: node make-icons.mjs ICON-MODULE.js OUT-FOLDER SIZE...');
  process.exit(2);
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'ascii');
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
  return Buffer.concat([head, body, sum]);
}

// Eight-bit RGBA, every row without a filter.
function png(rgba, size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 6;
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) {
    Buffer.from(rgba.buffer, rgba.byteOffset + y * size * 4, size * 4).copy(rows, y * (size * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const icons = await createRequire(import.meta.url)(path.resolve(moduleFile))();
for (const s of sizes) {
  const size = Number(s);
  const at = icons._wumple_web_icon(size);
  fs.writeFileSync(path.join(out, `icon-${size}.png`), png(icons.HEAPU8.subarray(at, at + size * size * 4), size));
}

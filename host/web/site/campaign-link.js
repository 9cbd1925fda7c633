// A campaign in a link: the level files a maker changed, deflated into
// the address's fragment ("campaign=z..."), read back with the fragment's
// length and the inflated size capped before anything is inflated. The
// workshop makes such links and opens them for editing; the game's page
// plays them.
import { inflateCapped } from './zip.js';

// The longest fragment read, and the most its files may inflate to.
export const kLinkMost = 256 * 1024;
export const kInflatedMost = 1024 * 1024;

const bytesOf = text => Uint8Array.from(text, c => c.charCodeAt(0) & 255);
function textOf(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}
export const base64url = bytes => btoa(textOf(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
export const fromBase64url = text => bytesOf(atob(text.replace(/-/g, '+').replace(/_/g, '/')));

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// "z" and the deflated bytes, or "t" and the bytes themselves.
export async function pack(text) {
  return window.CompressionStream ? 'z' + base64url(await deflate(bytesOf(text))) : 't' + base64url(bytesOf(text));
}
// The text packed, or an Error saying plainly why not.
export async function unpack(packed, most) {
  if (packed.length > kLinkMost) throw new Error(`the link is ${Math.round(packed.length / 1024)} KB long, more than a link to boards can be`);
  let bytes;
  try {
    bytes = fromBase64url(packed.slice(1));
  } catch {
    throw new Error('the link is damaged');
  }
  if (packed[0] === 't') {
    if (bytes.length > most) throw new Error('the link holds more than a board can be');
    return textOf(bytes);
  }
  if (packed[0] !== 'z') throw new Error('the link holds no boards');
  try {
    return textOf(await inflateCapped(bytes, 'deflate', most));
  } catch (e) {
    throw new Error(/inflated/.test(e.message) ? 'the link holds more than boards can be' : 'the link is damaged');
  }
}

// files: [{ name, text }] as "name\nlength\ntext" one after another.
export function joinFiles(files) {
  return files.map(f => `${f.name}\n${f.text.length}\n${f.text}`).join('');
}
export function splitFiles(text) {
  const files = [];
  let at = 0;
  while (at < text.length) {
    const a = text.indexOf('\n', at), b = text.indexOf('\n', a + 1);
    const length = Number(text.slice(a + 1, b));
    if (a < 0 || b < 0 || !Number.isInteger(length) || b + 1 + length > text.length) throw new Error('the link is damaged');
    const name = text.slice(at, a);
    if (!/^[\w.-]+$/.test(name)) throw new Error('the link names a file oddly');
    files.push({ name, text: text.slice(b + 1, b + 1 + length) });
    at = b + 1 + length;
  }
  return files;
}

export const campaignFragment = async files => 'campaign=' + (await pack(joinFiles(files)));
// The files of a "campaign=" fragment (without its '#'), null when it
// holds none, or an Error.
export async function campaignOf(fragment) {
  const packed = new URLSearchParams(fragment).get('campaign');
  if (packed === null) return null;
  return splitFiles(await unpack(packed, kInflatedMost));
}

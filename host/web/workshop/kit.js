// The level kit's module (workshop-kit.js, built from app/wumple_workshop.cpp)
// as the workshop page and its workers call it. Level files are bytes: in
// these strings every character is one byte (0 to 255), as the files are
// read and written by the page.
import WumpleWorkshopKit from './workshop-kit.js';

// The bytes of a string of bytes, and back.
export function bytesOfText(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 255;
  return bytes;
}
export function textOfBytes(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return text;
}

export async function loadWorkshopKit() {
  const kit = await WumpleWorkshopKit();
  // Calls `f` with the text's bytes in the module's memory.
  const withBytes = (text, f) => {
    const bytes = bytesOfText(text);
    const at = kit._malloc(bytes.length + 1);
    kit.HEAPU8.set(bytes, at);
    try {
      return f(at, bytes.length);
    } finally {
      kit._free(at);
    }
  };
  const answer = () => {
    const at = kit._ws_result();
    return textOfBytes(kit.HEAPU8.subarray(at, at + kit._ws_result_size()));
  };
  const json = () => JSON.parse(answer());

  return {
    // A new session: every slot holds the campaign's own file.
    start: () => kit._ws_start() === 1,
    // The text of a slot's file (the slots that share a file share it).
    open: (level, text) => withBytes(text, (at, n) => kit._ws_open(level, at, n)),
    text: level => (kit._ws_text(level), answer()),
    campaignText: level => (kit._ws_campaign_text(level), answer()),
    // { items, endMarker, check: { report, ok, findings: [{ line, tile, text }] } }
    slot: level => (kit._ws_slot(level), json()),
    // The level file of these items, in the game's format.
    boardText: items => withBytes(items.map(i => i + '\n').join(''), (at, n) => (kit._ws_board_text(at, n, items.length), answer())),
    mend: text => withBytes(text, (at, n) => (kit._ws_mend(at, n), answer())),
    itemKeepsItsLine: item => withBytes(item, (at, n) => kit._ws_item_ok(at, n) === 1),
    // { rgba: Uint8ClampedArray of 320x200 (a copy), or null and error }
    picture: level => {
      const at = kit._ws_picture(level);
      const error = answer();
      return at ? { rgba: new Uint8ClampedArray(kit.HEAPU8.slice(at, at + 320 * 200 * 4).buffer), error } : { rgba: null, error };
    },
    // 320x200 bytes, 1 where the scenery covers the board; or null.
    cover: level => {
      const at = kit._ws_cover(level);
      return at ? kit.HEAPU8.slice(at, at + 320 * 200) : null;
    },
    // { codes: { code: [colour at phase 1, at phase 0] }, palette: [[r, g, b] x 256] }
    colours: () => (kit._ws_colours(), json()),
    catalogue: () => (kit._ws_catalogue(), json()),
    solveBegin: (level, free) => kit._ws_solve_begin(level, free ? 1 : 0),
    solveNextLevel: () => kit._ws_solve_next_level(),
    solveStep: () => kit._ws_solve_step() === 1,
    solveResult: () => (kit._ws_solve_result(), json()),
  };
}

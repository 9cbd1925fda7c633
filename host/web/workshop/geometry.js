// The board's geometry: the board walk's tile anchors (32 slanted tiles a
// row from (10, 20)), the tile painter's parallelograms, in screen
// pixels, and the regions the tools work on, as lists of tiles.
export const kTilesPerRow = 32;
export const kScreen = { width: 320, height: 200 };

export const rowOf = tile => Math.floor(tile / kTilesPerRow);
export const columnOf = tile => tile % kTilesPerRow;

export function anchorOf(tile) {
  return { x: 10 + 10 * columnOf(tile), y: 20 + 10 * rowOf(tile) };
}
// The tile whose pixels hold the screen pixel (x, y), or null.
export function tileAt(x, y) {
  const px = Math.floor(x), py = Math.floor(y);
  const row = Math.floor((py - 10) / 10);
  if (row < 0) return null;
  const k = py - 10 * row - 10;
  const column = Math.floor((px + k - 10) / 10);
  if (column < 0 || column >= kTilesPerRow) return null;
  return row * kTilesPerRow + column;
}
export function tilePath(g, tile, scale, ox, oy) {
  const { x, y } = anchorOf(tile);
  g.beginPath();
  g.moveTo(ox + x * scale, oy + (y - 10) * scale);
  g.lineTo(ox + (x - 10) * scale, oy + y * scale);
  g.lineTo(ox + x * scale, oy + y * scale);
  g.lineTo(ox + (x + 10) * scale, oy + (y - 10) * scale);
  g.closePath();
}

// The rows and columns a rectangle dragged from tile to tile covers.
export function rectOf(from, to) {
  return {
    r0: Math.min(rowOf(from), rowOf(to)), r1: Math.max(rowOf(from), rowOf(to)),
    c0: Math.min(columnOf(from), columnOf(to)), c1: Math.max(columnOf(from), columnOf(to)),
  };
}
export function inRect(tile, rect) {
  const r = rowOf(tile), c = columnOf(tile);
  return r >= rect.r0 && r <= rect.r1 && c >= rect.c0 && c <= rect.c1;
}

// The board with `tile` set to `item`: a tile past the end lengthens the
// board with gaps up to it.
export function withItem(items, tile, item) {
  const out = items.slice();
  while (out.length <= tile) out.push('0');
  out[tile] = item;
  return out;
}

// The tiles of the file joined to `start` through tiles of the same item,
// a step at a time along a row or a column (the rows wrap in the file but
// not on the board: the last tile of a row is no neighbour of the next
// row's first).
export function floodTiles(items, start) {
  if (start >= items.length) return [];
  const item = items[start];
  const seen = new Set([start]);
  const todo = [start];
  while (todo.length) {
    const tile = todo.pop();
    const c = columnOf(tile);
    for (const next of [c > 0 ? tile - 1 : -1, c < kTilesPerRow - 1 ? tile + 1 : -1, tile - kTilesPerRow, tile + kTilesPerRow]) {
      if (next < 0 || next >= items.length || seen.has(next) || items[next] !== item) continue;
      seen.add(next);
      todo.push(next);
    }
  }
  return [...seen].sort((a, b) => a - b);
}

// A rectangle of the file's items, row by row ('0' past its end), and the
// board with such a block laid down from tile `at` (what falls beyond the
// last column is left off).
export function copyBlock(items, rect) {
  const rows = [];
  for (let r = rect.r0; r <= rect.r1; ++r) {
    const row = [];
    for (let c = rect.c0; c <= rect.c1; ++c) {
      const tile = r * kTilesPerRow + c;
      row.push(tile < items.length ? items[tile] : '0');
    }
    rows.push(row);
  }
  return rows;
}
export function pasteBlock(items, at, rows) {
  let out = items;
  rows.forEach((row, dr) => row.forEach((item, dc) => {
    if (columnOf(at) + dc < kTilesPerRow) out = withItem(out, at + dr * kTilesPerRow + dc, item);
  }));
  return out;
}

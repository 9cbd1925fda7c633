// What the page shows of the session: the slots bar, the board's rows
// (zoomed and panned as the maker likes), the first frame of play as the
// picture worker draws it, the marks over both (worm, pellet, findings, the
// tile under the pointer, the rectangle dragged, the route), the readout
// under the board and the checks.
import { $ } from './dom.js';
import { anchorOf, inRect, kScreen, kTilesPerRow, rectOf, tileAt, tilePath } from './geometry.js';
import { ask } from './protocol.js';
import { catalogue, colours, files, kit, state, textOf } from './session.js';

export const kTerrains = [
  { code: '6', name: 'Path' }, { code: '2', name: 'Grass' }, { code: '7', name: 'Gravel' },
  { code: '1', name: 'Water' }, { code: '4', name: 'Lava' }, { code: '0', name: 'Gap' },
];
export const isTerrain = item => kTerrains.some(t => t.code === item);
// Rows shown at least (those that reach the screen), and at most (the
// rest lie far below the screen, where no worm goes).
const kRowsShown = 20;
const kRowsAtMost = 40;
// The board's scale (canvas pixels a screen pixel) and margin, at zoom 1.
export const kGridScale = 3;
export const kGridMargin = 4;
export const kPictureScale = 2;
const kFrameSeconds = 1 / 30;
export const kZoomLeast = 1, kZoomMost = 8;

export const grid = $('grid');
const gridContext = grid.getContext('2d');
export const picture = $('picture');
const pictureContext = picture.getContext('2d');

export function terrainRgb(code, phase) {
  const pair = colours.codes[code];
  if (!pair) return null;
  const [r, g, b] = colours.palette[pair[phase ? 0 : 1]];
  return `rgb(${r},${g},${b})`;
}

// ---- The view of the rows: canvas pixel = zoom * (unzoomed pixel) + pan.

export const view = { zoom: 1, panX: 0, panY: 0 };

// Zooms by `factor` keeping the canvas point (cx, cy) where it is.
export function zoomBy(factor, cx = grid.width / 2, cy = grid.height / 2) {
  const zoom = Math.min(kZoomMost, Math.max(kZoomLeast, view.zoom * factor));
  view.panX = cx - ((cx - view.panX) * zoom) / view.zoom;
  view.panY = cy - ((cy - view.panY) * zoom) / view.zoom;
  view.zoom = zoom;
  clampPan();
  drawGrid();
}
export function panBy(dx, dy) {
  view.panX += dx;
  view.panY += dy;
  clampPan();
  drawGrid();
}
export function resetView() {
  Object.assign(view, { zoom: 1, panX: 0, panY: 0 });
  drawGrid();
}
function clampPan() {
  view.panX = Math.min(0, Math.max(grid.width * (1 - view.zoom), view.panX));
  view.panY = Math.min(0, Math.max(grid.height * (1 - view.zoom), view.panY));
}
// The canvas point of a pointer event on `canvas`.
export function canvasPoint(canvas, e) {
  const box = canvas.getBoundingClientRect();
  return { x: ((e.clientX - box.left) * canvas.width) / box.width, y: ((e.clientY - box.top) * canvas.height) / box.height };
}
// The tile under a pointer event on the rows or on the picture.
export function tileOfEvent(canvas, e) {
  const p = canvasPoint(canvas, e);
  if (canvas === grid) return tileAt((p.x - view.panX) / view.zoom / kGridScale - kGridMargin / kGridScale, (p.y - view.panY) / view.zoom / kGridScale - kGridMargin / kGridScale);
  return tileAt(p.x / kPictureScale, p.y / kPictureScale);
}
// Where a screen pixel lies on the page, on the board's rows.
export function gridPoint(x, y) {
  const box = grid.getBoundingClientRect();
  const cx = view.panX + view.zoom * (kGridMargin + x * kGridScale), cy = view.panY + view.zoom * (kGridMargin + y * kGridScale);
  return { x: box.left + (cx * box.width) / grid.width, y: box.top + (cy * box.height) / grid.height };
}

// ---- The slots bar

export function buildSlots(select) {
  const bar = $('slots');
  for (let level = 0; level < 16; ++level) {
    const b = document.createElement('button');
    b.setAttribute('role', 'tab');
    b.dataset.level = level;
    b.innerHTML = `${level}<small>${catalogue[level].file}</small>`;
    b.addEventListener('click', () => select(level));
    bar.appendChild(b);
  }
}
export function showSlots() {
  for (const b of $('slots').children) {
    const level = Number(b.dataset.level);
    const text = kit.text(level);
    b.classList.toggle('current', level === state.level);
    b.setAttribute('aria-selected', String(level === state.level));
    b.classList.toggle('edited', text !== kit.campaignText(level));
    b.classList.toggle('problem', !kit.slot(level).check.ok);
    b.title = `Level ${level}: ${catalogue[level].file}` + (b.classList.contains('problem') ? ' (not read as meant)' : '');
  }
}
export function showSlotTitle() {
  const level = state.level;
  const c = catalogue[level];
  const shared = files.find(f => f.name === c.file).slots.filter(l => l !== level);
  const notes = [];
  if (shared.length) notes.push('the same file as level ' + shared.join(' and '));
  if (c.rampTriangle) notes.push(c.rampBox ? 'the ramp triangle and box' : 'the ramp triangle');
  if (c.band) notes.push('the hazard band');
  $('slot-title').textContent = `Level ${level}: ${c.file}` + (notes.length ? ` (${notes.join('; ')})` : '');
}

// ---- The readout under the board: the tile under the pointer as it is now.

export function showHover(tile = state.hover) {
  if (tile === null || !state.slot) {
    $('hover').innerHTML = '&nbsp;';
    return;
  }
  const items = state.slot.items;
  const row = Math.floor(tile / kTilesPerRow), column = tile % kTilesPerRow;
  const { x, y } = anchorOf(tile);
  let what;
  if (tile < items.length) {
    const item = items[tile];
    const t = kTerrains.find(t => t.code === item);
    what = `line ${tile + 1}: ${t ? t.name.toLowerCase() + ' "' + item + '"' : 'not a tile code "' + item + '"'}`;
  } else if (tile === items.length) {
    what = state.slot.endMarker ? `line ${tile + 1}: the end marker "*" (drawn in the colour of the tile before it)` : 'where the end marker belongs';
  } else {
    what = 'past the end of the file (painting here lengthens the board with gaps)';
  }
  $('hover').textContent = `Row ${row}, column ${column} · tile anchor (${x}, ${y}), the worm stands at (${x}, ${y - 5}) · ${what}`;
}

// ---- The board's rows

function gridRows() {
  return Math.min(kRowsAtMost, Math.max(kRowsShown, Math.ceil((state.slot.items.length + 1) / kTilesPerRow)));
}
function layOutGrid() {
  const width = (330 * kGridScale) + 2 * kGridMargin;
  const height = (20 + 10 * (gridRows() - 1)) * kGridScale + 2 * kGridMargin;
  if (grid.width !== width || grid.height !== height) {
    grid.width = width;
    grid.height = height;
    clampPan();
  }
}

// The scenery's cover as a picture to lay over the board's rows.
const coverCanvas = document.createElement('canvas');
coverCanvas.width = kScreen.width;
coverCanvas.height = kScreen.height;
let coverShown = -1;
function coverPicture(level) {
  const cover = state.covers[level];
  if (!cover) return null;
  if (coverShown !== level) {
    const g = coverCanvas.getContext('2d');
    const image = g.createImageData(kScreen.width, kScreen.height);
    // A dark veil, hatched.
    for (let i = 0; i < cover.length; ++i) {
      if (!cover[i]) continue;
      const x = i % kScreen.width, y = (i - x) / kScreen.width;
      const line = (x + y) % 6 === 0;
      image.data[i * 4] = line ? 170 : 18;
      image.data[i * 4 + 1] = line ? 176 : 20;
      image.data[i * 4 + 2] = line ? 190 : 26;
      image.data[i * 4 + 3] = line ? 150 : 165;
    }
    g.putImageData(image, 0, 0);
    coverShown = level;
  }
  return coverCanvas;
}

export function drawGrid() {
  if (!state.slot) return;
  layOutGrid();
  const g = gridContext;
  const s = kGridScale, o = kGridMargin;
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.fillStyle = '#0b0b0e';
  g.fillRect(0, 0, grid.width, grid.height);
  g.setTransform(view.zoom, 0, 0, view.zoom, view.panX, view.panY);
  // The screen.
  g.fillStyle = '#000';
  g.fillRect(o, o, kScreen.width * s, kScreen.height * s);

  const { items, endMarker } = state.slot;
  const count = gridRows() * kTilesPerRow;
  // Each terrain in its main colour (the picture shows the shades); an
  // item that is not a tile code in the colour before it, as the board
  // walk carries the tile colour on.
  let colour = null;
  g.lineWidth = 1;
  for (let tile = 0; tile < count; ++tile) {
    tilePath(g, tile, s, o, o);
    if (tile < items.length) {
      const item = items[tile];
      const own = terrainRgb(item, 1);
      if (own) colour = own;
      g.fillStyle = colour || '#3a3a3a';
      g.fill();
      g.lineWidth = 2;
      g.strokeStyle = item === '0' ? '#2a2c33' : 'rgba(0,0,0,0.6)';
      g.stroke();
      g.lineWidth = 1;
      if (!own) {
        hatch(g, tile, s, o);
        label(g, tile, item === '' ? '␤' : item.slice(0, 3), '#fff');
      }
    } else if (tile === items.length) {
      g.fillStyle = colour || '#3a3a3a';
      g.fill();
      label(g, tile, endMarker ? '*' : '?', endMarker ? '#fff' : '#ff6b6b');
      g.save();
      g.setLineDash([4, 3]);
      g.strokeStyle = endMarker ? '#fff' : '#ff6b6b';
      tilePath(g, tile, s, o, o);
      g.stroke();
      g.restore();
    } else {
      g.strokeStyle = '#1c1d22';
      g.stroke();
    }
  }
  // What the scenery covers, from the game's own first frame.
  const cover = coverPicture(state.level);
  if (cover) {
    g.imageSmoothingEnabled = false;
    g.drawImage(cover, o, o, kScreen.width * s, kScreen.height * s);
  }
  // The screen's edge.
  g.strokeStyle = '#555';
  g.strokeRect(o - 0.5, o - 0.5, kScreen.width * s + 1, kScreen.height * s + 1);
  drawMarks(g, s, o, true);
  g.setTransform(1, 0, 0, 1, 0, 0);
}

function hatch(g, tile, s, o) {
  g.save();
  tilePath(g, tile, s, o, o);
  g.clip();
  g.strokeStyle = 'rgba(255,255,255,0.35)';
  const { x, y } = anchorOf(tile);
  for (let d = -20; d <= 20; d += 4) {
    g.beginPath();
    g.moveTo(o + (x - 10 + d) * s, o + y * s);
    g.lineTo(o + (x + d) * s, o + (y - 10) * s);
    g.stroke();
  }
  g.restore();
}
function label(g, tile, text, colour) {
  const { x, y } = anchorOf(tile);
  g.fillStyle = colour;
  g.font = `bold ${Math.round(3.4 * kGridScale)}px system-ui, sans-serif`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, kGridMargin + x * kGridScale, kGridMargin + (y - 5) * kGridScale);
}

// The marks over both views: the catalogue's worm start, pellet and
// marker tile (on the rows), the findings, the tile under the pointer,
// the rectangle being dragged, and the route being shown.
function drawMarks(g, s, o, onGrid) {
  const c = catalogue[state.level];
  if (onGrid) {
    g.save();
    g.strokeStyle = '#ffff55';
    g.setLineDash([3, 2]);
    g.lineWidth = 2;
    g.beginPath();
    const mx = c.marker[0], my = c.marker[1];
    g.moveTo(o + mx * s, o + (my - 10) * s);
    g.lineTo(o + (mx - 10) * s, o + my * s);
    g.lineTo(o + mx * s, o + my * s);
    g.lineTo(o + (mx + 10) * s, o + (my - 10) * s);
    g.closePath();
    g.stroke();
    g.restore();
    disc(g, s, o, c.pellet[0], c.pellet[1], 3.5, '#c050ff', '#fff');
    disc(g, s, o, c.worm[0], c.worm[1], 4, '#55ff55', '#003300');
  }
  state.slot.check.findings.forEach((f, i) => {
    tilePath(g, f.tile, s, o, o);
    g.lineWidth = 2;
    g.strokeStyle = '#ff4040';
    g.stroke();
    const { x, y } = anchorOf(f.tile);
    g.fillStyle = '#ff4040';
    g.beginPath();
    g.arc(o + (x + 7) * s, o + (y - 11) * s, 3.2 * s, 0, Math.PI * 2);
    g.fill();
    g.fillStyle = '#fff';
    g.font = `bold ${Math.round(4 * s)}px system-ui, sans-serif`;
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText(String(i + 1), o + (x + 7) * s, o + (y - 10.8) * s);
  });
  g.lineWidth = 1;
  if (state.flash && performance.now() < state.flash.until) {
    tilePath(g, state.flash.tile, s, o, o);
    g.lineWidth = 3;
    g.strokeStyle = '#fff';
    g.stroke();
    g.lineWidth = 1;
  }
  if (state.rect) {
    g.fillStyle = state.mode === 'copy' ? 'rgba(120,170,255,0.4)' : 'rgba(255,255,255,0.35)';
    const rect = rectOf(state.rect.from, state.rect.to);
    for (let r = rect.r0; r <= rect.r1; ++r) {
      for (let c = rect.c0; c <= rect.c1; ++c) {
        const tile = r * kTilesPerRow + c;
        if (!inRect(tile, rect)) continue;
        tilePath(g, tile, s, o, o);
        g.fill();
      }
    }
  }
  if (state.hover !== null) {
    // The block to be pasted, where it would go.
    if (state.mode === 'paste' && state.clip) {
      g.fillStyle = 'rgba(120,170,255,0.35)';
      state.clip.forEach((row, dr) => row.forEach((item, dc) => {
        if ((state.hover % kTilesPerRow) + dc >= kTilesPerRow) return;
        tilePath(g, state.hover + dr * kTilesPerRow + dc, s, o, o);
        g.fill();
      }));
    }
    tilePath(g, state.hover, s, o, o);
    g.strokeStyle = '#fff';
    g.lineWidth = 1.5;
    g.stroke();
    g.lineWidth = 1;
  }
  drawRoute(g, s, o);
}
function disc(g, s, o, x, y, r, fill, edge) {
  g.beginPath();
  g.arc(o + x * s, o + y * s, r * s, 0, Math.PI * 2);
  g.fillStyle = fill;
  g.fill();
  g.strokeStyle = edge;
  g.lineWidth = 1.5;
  g.stroke();
  g.lineWidth = 1;
}

// The route on both views, at the game's pace: the worm frame by frame,
// its track behind it.
export const routeFrame = r => Math.floor((performance.now() - r.began) / 1000 / kFrameSeconds);
function drawRoute(g, s, o) {
  const r = state.route;
  if (!r || r.level !== state.level) return;
  const frame = Math.min(r.track.length, routeFrame(r));
  const places = [r.start, ...r.track.slice(0, frame)];
  for (const [colour, width] of [['#000', 4], ['#ffff88', 2]]) {
    g.strokeStyle = colour;
    g.lineWidth = width;
    g.beginPath();
    places.forEach((p, i) => (i ? g.lineTo : g.moveTo).call(g, o + p[0] * s, o + p[1] * s));
    g.stroke();
  }
  g.lineWidth = 1;
  const at = places[places.length - 1];
  disc(g, s, o, at[0], at[1], 4, '#ffff55', '#000');
  const key = frame > 0 ? r.keys[frame - 1] : '';
  const end = frame >= r.track.length;
  $('route-frame').textContent = end
    ? `Frame ${r.track.length + 1}: the pellet.`
    : frame === 0 ? 'The start.' : `Frame ${frame}` + (key ? `: ${key}` : '');
}

// ---- The first frame of play

const frameCanvas = document.createElement('canvas');
frameCanvas.width = kScreen.width;
frameCanvas.height = kScreen.height;

export function showPicture() {
  const p = state.picture;
  $('picture-error').hidden = !p.error;
  $('picture-error').textContent = p.error ? 'The game stops here: ' + p.error : '';
  if (p.rgba) frameCanvas.getContext('2d').putImageData(new ImageData(p.rgba, kScreen.width, kScreen.height), 0, 0);
  drawPicture();
}
export function drawPicture() {
  const g = pictureContext;
  g.imageSmoothingEnabled = false;
  g.fillStyle = '#000';
  g.fillRect(0, 0, picture.width, picture.height);
  if (state.picture && state.picture.rgba) g.drawImage(frameCanvas, 0, 0, picture.width, picture.height);
  if (state.slot) drawMarks(g, kPictureScale, 0, false);
}
export const drawBoth = () => {
  drawGrid();
  drawPicture();
};
// The view follows the session: one picture asked for at a time, and the
// newest state asked for again when it has changed meanwhile.
let pictureBusy = false, pictureAgain = false;
export async function requestPicture() {
  if (pictureBusy) {
    pictureAgain = true;
    return;
  }
  pictureBusy = true;
  do {
    pictureAgain = false;
    const level = state.level;
    const answer = await ask('picture', level);
    if (level === state.level) {
      state.picture = { level, rgba: answer.rgba, error: answer.error, ms: answer.ms };
      showPicture();
    }
  } while (pictureAgain);
  pictureBusy = false;
}
export async function requestCover(level) {
  if (level in state.covers) return;
  state.covers[level] = null;
  const answer = await ask('cover', level);
  state.covers[level] = answer.cover;
  if (level === state.level) {
    coverShown = -1;
    drawGrid();
  }
}

export function pngOf(rgba) {
  const c = document.createElement('canvas');
  c.width = kScreen.width;
  c.height = kScreen.height;
  c.getContext('2d').putImageData(new ImageData(rgba, kScreen.width, kScreen.height), 0, 0);
  return c.toDataURL('image/png');
}

// ---- The checks

export function showChecks() {
  const check = state.slot.check;
  const list = $('findings');
  list.textContent = '';
  check.findings.forEach((f, i) => {
    const li = document.createElement('li');
    li.value = i + 1;
    const where = document.createElement('span');
    where.className = 'where';
    where.textContent = f.line > 0 ? `line ${f.line}` : 'the file';
    li.append(where, ': ' + f.text);
    li.title = 'Show its tile';
    li.addEventListener('click', () => {
      state.flash = { tile: f.tile, until: performance.now() + 1500 };
      drawBoth();
      setTimeout(drawBoth, 1600);
    });
    list.appendChild(li);
  });
  const size = check.report.split('\n').find(l => l.includes(': board: ')) || '';
  $('board-size').textContent = size.slice(size.indexOf('board: ') + 7);
  $('check-state').textContent = check.ok ? 'read as meant' : `${check.findings.length} to look at`;
  $('check-state').className = check.ok ? 'ok' : 'bad';
  $('report').textContent = check.report;
  const text = textOf();
  $('mend').hidden = kit.mend(text) === text;
}

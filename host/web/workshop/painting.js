// Painting: the palette and the ground the right button erases to, the
// tools (paint, rectangle, flood fill, pick, end here, copy and paste of a
// rectangle, which keeps its rows from slot to slot), and the pointer on
// both views: a stroke from the button going down to its going up is one
// step to undo. On the board's rows the wheel zooms, a middle-button drag
// pans, and two fingers pinch and pan.
import { $, toast } from './dom.js';
import { copyBlock, floodTiles, kTilesPerRow, pasteBlock, rectOf, withItem } from './geometry.js';
import { kit, record, setText, state, textOf } from './session.js';
import { stopRoute } from './solving.js';
import { canvasPoint, drawBoth, drawGrid, grid, isTerrain, kTerrains, panBy, showHover, terrainRgb, tileOfEvent, zoomBy } from './views.js';

// The tools, with their keys.
export const kTools = { b: 'paint', r: 'rect', f: 'fill', i: 'pick', e: 'end', c: 'copy', v: 'paste' };

export function buildPalette() {
  const box = $('palette');
  for (const t of kTerrains) {
    const b = document.createElement('button');
    b.dataset.code = t.code;
    b.innerHTML = `<span class="swatch" style="background:${terrainRgb(t.code, 1)}"></span>${t.name}<span class="key">${t.code}</span>`;
    b.addEventListener('click', () => chooseBrush(t.code));
    box.appendChild(b);
  }
  const other = document.createElement('button');
  other.dataset.code = '';
  other.id = 'other-brush';
  other.innerHTML = '<span class="swatch" style="background:repeating-linear-gradient(90deg,#777 0 2px,#333 2px 4px)"></span>Other item';
  other.title = 'An item that is not a tile code: it takes a tile\'s place in the colour of the tile before it';
  other.addEventListener('click', () => chooseBrush($('other-text').value, true));
  box.appendChild(other);
  $('other-text').addEventListener('input', () => chooseBrush($('other-text').value, true));
  for (const b of $('modes').children) b.addEventListener('click', () => chooseMode(b.dataset.mode));
  const ground = $('ground');
  for (const t of kTerrains) ground.append(new Option(`${t.name} (Shift+${t.code})`, t.code));
  ground.addEventListener('change', () => chooseGround(ground.value));
}

export function chooseBrush(item, other = false) {
  const isCode = isTerrain(item);
  const keeps = kit.itemKeepsItsLine(item);
  $('other-text').classList.toggle('bad', other && !keeps);
  $('other-note').textContent = other
    ? keeps
      ? (isCode ? 'That is a tile code.' : 'Not a tile code: drawn in the colour of the tile before it.')
      : 'The game would not read that line back as it is (blanks at its ends, a comma, a quote, the end marker).'
    : '';
  if (other && !keeps) return;
  state.brush = item;
  if (['pick', 'end', 'copy', 'paste'].includes(state.mode)) chooseMode('paint');
  for (const b of $('palette').children) b.classList.toggle('on', other ? b.id === 'other-brush' : b.dataset.code === item);
}
export function chooseGround(code) {
  state.ground = code;
  $('ground').value = code;
}
export function chooseMode(mode) {
  if (mode === 'paste' && !state.clip) {
    toast('Nothing copied yet: copy a rectangle first (C, then drag).');
    return;
  }
  state.mode = mode;
  state.rect = null;
  for (const b of $('modes').children) b.classList.toggle('on', b.dataset.mode === mode);
  drawGrid();
}

function pick(tile) {
  const items = state.slot.items;
  if (tile >= items.length) return;
  const item = items[tile];
  if (isTerrain(item)) chooseBrush(item);
  else {
    $('other-text').value = item;
    chooseBrush(item, true);
  }
}
// Sets the file to `items` within the stroke under way (one undo step).
const lay = items => setText(state.level, kit.boardText(items), false);

// What a tool does where the pointer goes down (or, painting, moves on).
function apply(tile, item) {
  const items = state.slot.items;
  const mode = state.stroke ? state.stroke.mode : state.mode;
  if (mode === 'pick') return pick(tile);
  if (mode === 'end') return lay(tile <= items.length ? items.slice(0, tile) : withItem(items, tile - 1, '0'));
  if (mode === 'fill') {
    let out = items.slice();
    const area = floodTiles(items, tile);
    if (!area.length) out = withItem(items, tile, item);
    for (const t of area) out[t] = item;
    return lay(out);
  }
  if (mode === 'paste') return lay(pasteBlock(items, tile, state.clip));
  if (mode === 'paint') {
    if (tile < items.length && items[tile] === item && state.slot.endMarker) return;
    lay(withItem(items, tile, item));
  }
}
function fillRect(from, to, item) {
  const rect = rectOf(from, to);
  let items = state.slot.items;
  for (let r = rect.r0; r <= rect.r1; ++r)
    for (let c = rect.c0; c <= rect.c1; ++c) items = withItem(items, r * kTilesPerRow + c, item);
  lay(items);
}
export function copyRect(from, to) {
  const rect = rectOf(from, to);
  state.clip = copyBlock(state.slot.items, rect);
  toast(`Copied ${rect.r1 - rect.r0 + 1} × ${rect.c1 - rect.c0 + 1} tiles: paste them (V) here or in another slot.`);
}

function beginStroke(tile, erase) {
  // The right button erases: paint, rectangle and fill in the ground, any
  // other tool paints a tile of it.
  let mode = state.mode;
  if (erase && !['paint', 'rect', 'fill'].includes(mode)) mode = 'paint';
  state.stroke = { before: textOf(), item: erase ? state.ground : state.brush, mode };
  if (mode === 'rect' || mode === 'copy') {
    state.rect = { from: tile, to: tile };
    drawGrid();
  } else {
    apply(tile, state.stroke.item);
  }
}
function endStroke() {
  const stroke = state.stroke;
  if (!stroke) return;
  if (state.rect) {
    const { from, to } = state.rect;
    state.rect = null;
    if (stroke.mode === 'copy') copyRect(from, to);
    else fillRect(from, to, stroke.item);
    drawGrid();
  }
  state.stroke = null;
  if (stroke.before !== textOf()) record(state.level, stroke.before);
  showHover();
}
// A stroke given up (a second finger came down): the file as before it.
function dropStroke() {
  if (!state.stroke) return;
  const { before } = state.stroke;
  state.stroke = null;
  state.rect = null;
  setText(state.level, before, false);
}

export function attachPainting(canvas) {
  const fingers = new Map();  // pointerId -> canvas point, on the rows
  let pinch = null;           // { distance, middle }
  let panning = null;         // the last canvas point of a middle-button drag
  const spread = () => {
    const [a, b] = [...fingers.values()];
    return { distance: Math.hypot(a.x - b.x, a.y - b.y), middle: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } };
  };

  canvas.addEventListener('contextmenu', e => e.preventDefault());
  canvas.addEventListener('pointerdown', e => {
    canvas.setPointerCapture(e.pointerId);
    if (canvas === grid && e.pointerType === 'touch') {
      fingers.set(e.pointerId, canvasPoint(canvas, e));
      if (fingers.size === 2) {
        dropStroke();
        pinch = spread();
        return;
      }
    }
    if (canvas === grid && e.button === 1) {
      e.preventDefault();
      panning = canvasPoint(canvas, e);
      return;
    }
    if (e.button !== 0 && e.button !== 2) return;
    stopRoute();
    const tile = tileOfEvent(canvas, e);
    if (tile === null) return;
    if (e.altKey && e.button === 0) {
      pick(tile);
      return;
    }
    beginStroke(tile, e.button === 2);
  });
  canvas.addEventListener('pointermove', e => {
    if (fingers.has(e.pointerId)) fingers.set(e.pointerId, canvasPoint(canvas, e));
    if (pinch && fingers.size === 2) {
      const now = spread();
      zoomBy(now.distance / pinch.distance, now.middle.x, now.middle.y);
      panBy(now.middle.x - pinch.middle.x, now.middle.y - pinch.middle.y);
      pinch = now;
      return;
    }
    if (panning) {
      const p = canvasPoint(canvas, e);
      panBy(p.x - panning.x, p.y - panning.y);
      panning = p;
      return;
    }
    const tile = tileOfEvent(canvas, e);
    if (tile !== state.hover) {
      state.hover = tile;
      showHover(tile);
      drawBoth();
    }
    if (!state.stroke || tile === null) return;
    if (state.rect) {
      if (state.rect.to !== tile) {
        state.rect.to = tile;
        drawGrid();
      }
    } else if (state.stroke.mode === 'paint') {
      apply(tile, state.stroke.item);
    }
  });
  const finish = e => {
    fingers.delete(e.pointerId);
    if (fingers.size < 2) pinch = null;
    panning = null;
    endStroke();
  };
  canvas.addEventListener('pointerup', finish);
  canvas.addEventListener('pointercancel', finish);
  canvas.addEventListener('pointerleave', () => {
    state.hover = null;
    showHover(null);
    drawBoth();
  });
  if (canvas === grid) {
    canvas.addEventListener('wheel', e => {
      e.preventDefault();
      const p = canvasPoint(canvas, e);
      if (e.shiftKey) panBy(-e.deltaY, 0);
      else zoomBy(Math.exp(-e.deltaY / 300), p.x, p.y);
    }, { passive: false });
  }
}

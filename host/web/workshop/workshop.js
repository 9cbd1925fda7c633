// The level workshop's page. The session's files live in the level kit's
// module (workshop-kit.js) in this page; a worker with a kit of its own
// draws each slot's first frame, and another solves, so that painting never
// waits. The board is painted on the game's own rows (32 slanted tiles a
// row, as the board walk lays them), its first frame shown beside it as the
// game draws it, the checks under it, each finding marked on its tile.
// "Play it" opens the game's own page on the session's files (index.html
// ?workshop=N). For tests the page offers window.workshop: open(level,
// text), levelFile(), picture(), check(), solve(), and a few helpers.
'use strict';

(() => {
  const $ = id => document.getElementById(id);

  const kTilesPerRow = 32;
  const kScreen = { width: 320, height: 200 };
  // Rows shown at least (those that reach the screen), and at most (the
  // rest lie far below the screen, where no worm goes).
  const kRowsShown = 20;
  const kRowsAtMost = 40;
  // A new board's rows, as the campaign's boards have them.
  const kNewBoardRows = 19;
  // Where the session is kept between visits, and where "Play it" finds
  // its files.
  const kSessionStore = 'wumple.workshop.session';
  const kPlayStore = 'wumple.workshop.play';
  // The folder a campaign is saved as (the name its solve scripts give).
  const kCampaignFolder = 'wumple-campaign';
  // The palette's terrains, with their names.
  const kTerrains = [
    { code: '6', name: 'Path' }, { code: '2', name: 'Grass' }, { code: '7', name: 'Gravel' },
    { code: '1', name: 'Water' }, { code: '4', name: 'Lava' }, { code: '0', name: 'Gap' },
  ];
  // The editor's scale (canvas pixels a screen pixel) and margin.
  const kGridScale = 3;
  const kGridMargin = 4;
  const kPictureScale = 2;
  const kFrameSeconds = 1 / 30;

  let kit, catalogue, colours;
  // The catalogue's files, each with the slots that read it.
  let files = [];
  const state = {
    level: 0,
    brush: '6',
    mode: 'paint',
    slot: null,         // kit.slot(level): { items, endMarker, check }
    covers: {},         // level -> Uint8Array of the pixels the scenery covers
    history: {},        // file name -> { past: [], future: [] }
    stroke: null,       // the painting under way: { before }
    rect: null,         // { from, to } tiles of a rectangle being dragged
    hover: null,        // the tile under the pointer
    flash: null,        // { tile, until }
    picture: null,      // { level, rgba } as last drawn
    route: null,        // the route being shown: { level, start, track, keys, began }
  };

  // ---- Geometry: the board walk's tile anchors and the tile painter's
  // parallelograms, in screen pixels.

  function anchorOf(tile) {
    return { x: 10 + 10 * (tile % kTilesPerRow), y: 20 + 10 * Math.floor(tile / kTilesPerRow) };
  }
  // The tile whose pixels hold the screen pixel (x, y), or null.
  function tileAt(x, y) {
    const px = Math.floor(x), py = Math.floor(y);
    const row = Math.floor((py - 10) / 10);
    if (row < 0) return null;
    const k = py - 10 * row - 10;
    const column = Math.floor((px + k - 10) / 10);
    if (column < 0 || column >= kTilesPerRow) return null;
    return row * kTilesPerRow + column;
  }
  function tilePath(g, tile, scale, ox, oy) {
    const { x, y } = anchorOf(tile);
    g.beginPath();
    g.moveTo(ox + x * scale, oy + (y - 10) * scale);
    g.lineTo(ox + (x - 10) * scale, oy + y * scale);
    g.lineTo(ox + x * scale, oy + y * scale);
    g.lineTo(ox + (x + 10) * scale, oy + (y - 10) * scale);
    g.closePath();
  }
  // ---- The session

  const fileOf = level => catalogue[level].file;
  const firstSlot = name => files.find(f => f.name === name).slots[0];
  const sessionFiles = () => files.map(f => [f.slots[0], kit.text(f.slots[0])]);
  const textOf = (level = state.level) => kit.text(level);

  function history(level) {
    const name = fileOf(level);
    return state.history[name] || (state.history[name] = { past: [], future: [] });
  }

  // Sets the text of a slot's file; `record` keeps the text before for undo.
  function setText(level, text, record = true) {
    const before = kit.text(level);
    if (before === text) return;
    if (record) {
      const h = history(level);
      h.past.push(before);
      h.future = [];
    }
    kit.open(level, text);
    changed();
  }

  function changed() {
    state.slot = kit.slot(state.level);
    drawGrid();
    showChecks();
    showSlots();
    requestPicture();
    markSolveStale();
    keepSession();
  }

  let keepTimer = 0;
  function keepSession() {
    clearTimeout(keepTimer);
    keepTimer = setTimeout(() => {
      const texts = {};
      for (const f of files) {
        const text = kit.text(f.slots[0]);
        if (text !== kit.campaignText(f.slots[0])) texts[f.name] = text;
      }
      try {
        localStorage.setItem(kSessionStore, JSON.stringify({ level: state.level, files: texts }));
      } catch (e) {
        toast('The session could not be kept in the browser: ' + e.message);
      }
    }, 250);
  }

  function restoreSession() {
    let stored = null;
    try {
      stored = JSON.parse(localStorage.getItem(kSessionStore) || 'null');
    } catch (e) {
      stored = null;
    }
    if (!stored) return 0;
    for (const [name, text] of Object.entries(stored.files || {}))
      if (files.some(f => f.name === name)) kit.open(firstSlot(name), text);
    return stored.level >= 0 && stored.level < 16 ? stored.level : 0;
  }

  function selectSlot(level) {
    if (level !== state.level) stopRoute();
    state.level = level;
    state.rect = null;
    state.slot = kit.slot(level);
    const c = catalogue[level];
    const shared = files.find(f => f.name === c.file).slots.filter(l => l !== level);
    const notes = [];
    if (shared.length) notes.push('the same file as level ' + shared.join(' and '));
    if (c.rampTriangle) notes.push(c.rampBox ? 'the ramp triangle and box' : 'the ramp triangle');
    if (c.band) notes.push('the hazard band');
    $('slot-title').textContent = `Level ${level}: ${c.file}` + (notes.length ? ` (${notes.join('; ')})` : '');
    showSlots();
    drawGrid();
    showChecks();
    requestPicture();
    requestCover(level);
    showSolveFor(level);
    keepSession();
  }

  // ---- The slots bar

  function buildSlots() {
    const bar = $('slots');
    for (let level = 0; level < 16; ++level) {
      const b = document.createElement('button');
      b.setAttribute('role', 'tab');
      b.dataset.level = level;
      b.innerHTML = `${level}<small>${catalogue[level].file}</small>`;
      b.addEventListener('click', () => selectSlot(level));
      bar.appendChild(b);
    }
  }
  function showSlots() {
    for (const b of $('slots').children) {
      const level = Number(b.dataset.level);
      const text = kit.text(level);
      b.classList.toggle('current', level === state.level);
      b.classList.toggle('edited', text !== kit.campaignText(level));
      b.classList.toggle('problem', !kit.slot(level).check.ok);
      b.title = `Level ${level}: ${catalogue[level].file}` + (b.classList.contains('problem') ? ' (not read as meant)' : '');
    }
  }

  // ---- The palette and the tools

  function terrainRgb(code, phase) {
    const pair = colours.codes[code];
    if (!pair) return null;
    const [r, g, b] = colours.palette[pair[phase ? 0 : 1]];
    return `rgb(${r},${g},${b})`;
  }
  function buildPalette() {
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
  }
  function chooseBrush(item, other = false) {
    const isCode = kTerrains.some(t => t.code === item);
    const keeps = kit.itemKeepsItsLine(item);
    $('other-text').classList.toggle('bad', other && !keeps);
    $('other-note').textContent = other
      ? keeps
        ? (isCode ? 'That is a tile code.' : 'Not a tile code: drawn in the colour of the tile before it.')
        : 'The game would not read that line back as it is (blanks at its ends, a comma, a quote, the end marker).'
      : '';
    if (other && !keeps) return;
    state.brush = item;
    if (state.mode === 'pick' || state.mode === 'end') chooseMode('paint');
    for (const b of $('palette').children) b.classList.toggle('on', other ? b.id === 'other-brush' : b.dataset.code === item);
  }
  function chooseMode(mode) {
    state.mode = mode;
    state.rect = null;
    for (const b of $('modes').children) b.classList.toggle('on', b.dataset.mode === mode);
    drawGrid();
  }

  // The board with `tile` set to `item`: a tile past the end lengthens the
  // board with gaps up to it.
  function withItem(items, tile, item) {
    const out = items.slice();
    while (out.length <= tile) out.push('0');
    out[tile] = item;
    return out;
  }
  function paintTile(tile) {
    if (tile === null) return;
    const items = state.slot.items;
    if (state.mode === 'pick') {
      if (tile < items.length) {
        const item = items[tile];
        if (kTerrains.some(t => t.code === item)) chooseBrush(item);
        else {
          $('other-text').value = item;
          chooseBrush(item, true);
        }
      }
      return;
    }
    if (state.mode === 'end') {
      const cut = tile <= items.length ? items.slice(0, tile) : withItem(items, tile - 1, '0');
      setText(state.level, kit.boardText(cut), false);
      return;
    }
    if (tile < items.length && items[tile] === state.brush && state.slot.endMarker) return;
    setText(state.level, kit.boardText(withItem(items, tile, state.brush)), false);
  }
  function fillRect(from, to) {
    const r0 = Math.min(Math.floor(from / kTilesPerRow), Math.floor(to / kTilesPerRow));
    const r1 = Math.max(Math.floor(from / kTilesPerRow), Math.floor(to / kTilesPerRow));
    const c0 = Math.min(from % kTilesPerRow, to % kTilesPerRow), c1 = Math.max(from % kTilesPerRow, to % kTilesPerRow);
    let items = state.slot.items;
    for (let r = r0; r <= r1; ++r)
      for (let c = c0; c <= c1; ++c) items = withItem(items, r * kTilesPerRow + c, state.brush);
    setText(state.level, kit.boardText(items), false);
  }
  function inRect(tile) {
    if (!state.rect) return false;
    const { from, to } = state.rect;
    const r = Math.floor(tile / kTilesPerRow), c = tile % kTilesPerRow;
    const rs = [Math.floor(from / kTilesPerRow), Math.floor(to / kTilesPerRow)], cs = [from % kTilesPerRow, to % kTilesPerRow];
    return r >= Math.min(...rs) && r <= Math.max(...rs) && c >= Math.min(...cs) && c <= Math.max(...cs);
  }

  // A stroke: from the pointer going down to its going up, one step to undo.
  function beginStroke() {
    state.stroke = { before: textOf() };
  }
  function endStroke() {
    if (!state.stroke) return;
    const { before } = state.stroke;
    state.stroke = null;
    if (before !== textOf()) {
      const h = history(state.level);
      h.past.push(before);
      h.future = [];
    }
  }
  function undo() {
    const h = history(state.level);
    if (!h.past.length) return;
    h.future.push(textOf());
    kit.open(state.level, h.past.pop());
    changed();
  }
  function redo() {
    const h = history(state.level);
    if (!h.future.length) return;
    h.past.push(textOf());
    kit.open(state.level, h.future.pop());
    changed();
  }

  // The screen pixel under a pointer event on a canvas that shows the
  // screen at `scale` from (ox, oy).
  function screenPoint(canvas, e, scale, ox, oy) {
    const box = canvas.getBoundingClientRect();
    const cx = ((e.clientX - box.left) * canvas.width) / box.width;
    const cy = ((e.clientY - box.top) * canvas.height) / box.height;
    return { x: (cx - ox) / scale, y: (cy - oy) / scale };
  }
  function attachPainting(canvas, scale, margin) {
    const tileOf = e => {
      const p = screenPoint(canvas, e, scale, margin, margin);
      return tileAt(p.x, p.y);
    };
    canvas.addEventListener('pointerdown', e => {
      if (e.button !== 0) return;
      canvas.setPointerCapture(e.pointerId);
      stopRoute();
      const tile = tileOf(e);
      if (tile === null) return;
      if (e.altKey) {
        const mode = state.mode;
        state.mode = 'pick';
        paintTile(tile);
        state.mode = mode === 'pick' ? 'paint' : mode;
        return;
      }
      beginStroke();
      if (state.mode === 'rect') {
        state.rect = { from: tile, to: tile };
        drawGrid();
      } else {
        paintTile(tile);
      }
    });
    canvas.addEventListener('pointermove', e => {
      const tile = tileOf(e);
      if (tile !== state.hover) {
        state.hover = tile;
        showHover(tile);
        drawGrid();
        drawPicture();
      }
      if (!state.stroke || tile === null) return;
      if (state.mode === 'rect' && state.rect) {
        if (state.rect.to !== tile) {
          state.rect.to = tile;
          drawGrid();
        }
      } else if (state.mode === 'paint') {
        paintTile(tile);
      }
    });
    const finish = () => {
      if (state.mode === 'rect' && state.rect) {
        const { from, to } = state.rect;
        state.rect = null;
        fillRect(from, to);
      }
      endStroke();
    };
    canvas.addEventListener('pointerup', finish);
    canvas.addEventListener('pointercancel', finish);
    canvas.addEventListener('pointerleave', () => {
      state.hover = null;
      showHover(null);
      drawGrid();
      drawPicture();
    });
  }

  function showHover(tile) {
    if (tile === null) {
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

  const grid = $('grid');
  const gridContext = grid.getContext('2d');

  function gridRows() {
    return Math.min(kRowsAtMost, Math.max(kRowsShown, Math.ceil((state.slot.items.length + 1) / kTilesPerRow)));
  }
  function layOutGrid() {
    const width = (330 * kGridScale) + 2 * kGridMargin;
    const height = (20 + 10 * (gridRows() - 1)) * kGridScale + 2 * kGridMargin;
    if (grid.width !== width || grid.height !== height) {
      grid.width = width;
      grid.height = height;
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

  function drawGrid() {
    if (!state.slot) return;
    layOutGrid();
    const g = gridContext;
    const s = kGridScale, o = kGridMargin;
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.fillStyle = '#0b0b0e';
    g.fillRect(0, 0, grid.width, grid.height);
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
    // Findings.
    const findings = state.slot.check.findings;
    findings.forEach((f, i) => {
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
      g.fillStyle = 'rgba(255,255,255,0.35)';
      const last = Math.max(state.rect.from, state.rect.to) + kTilesPerRow;
      for (let tile = 0; tile <= last; ++tile) {
        if (!inRect(tile)) continue;
        tilePath(g, tile, s, o, o);
        g.fill();
      }
    }
    if (state.hover !== null) {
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

  // ---- The first frame, from the picture worker

  const pictureWorker = new Worker('workshop-worker.js');
  let nextRequest = 1;
  const waiting = new Map();
  pictureWorker.onmessage = e => {
    const resolve = waiting.get(e.data.id);
    waiting.delete(e.data.id);
    if (resolve) resolve(e.data);
  };
  function ask(kind, level) {
    const id = nextRequest++;
    return new Promise(resolve => {
      waiting.set(id, resolve);
      pictureWorker.postMessage({ id, kind, level, files: sessionFiles() });
    });
  }
  // The view follows the session: one picture asked for at a time, and
  // the newest state asked for again when it has changed meanwhile.
  let pictureBusy = false, pictureAgain = false;
  async function requestPicture() {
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
  async function requestCover(level) {
    if (level in state.covers) return;
    state.covers[level] = null;
    const answer = await ask('cover', level);
    state.covers[level] = answer.cover;
    if (level === state.level) {
      coverShown = -1;
      drawGrid();
    }
  }

  const picture = $('picture');
  const pictureContext = picture.getContext('2d');
  const frameCanvas = document.createElement('canvas');
  frameCanvas.width = kScreen.width;
  frameCanvas.height = kScreen.height;

  function showPicture() {
    const p = state.picture;
    $('picture-error').hidden = !p.error;
    $('picture-error').textContent = p.error ? 'The game stops here: ' + p.error : '';
    if (p.rgba) frameCanvas.getContext('2d').putImageData(new ImageData(p.rgba, kScreen.width, kScreen.height), 0, 0);
    drawPicture();
  }
  function drawPicture() {
    const g = pictureContext;
    g.imageSmoothingEnabled = false;
    g.fillStyle = '#000';
    g.fillRect(0, 0, picture.width, picture.height);
    if (state.picture && state.picture.rgba) g.drawImage(frameCanvas, 0, 0, picture.width, picture.height);
    if (state.slot) drawMarks(g, kPictureScale, 0, false);
  }
  function pngOf(rgba) {
    const c = document.createElement('canvas');
    c.width = kScreen.width;
    c.height = kScreen.height;
    c.getContext('2d').putImageData(new ImageData(rgba, kScreen.width, kScreen.height), 0, 0);
    return c.toDataURL('image/png');
  }

  // ---- The checks

  function showChecks() {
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
        drawGrid();
        drawPicture();
        setTimeout(() => {
          drawGrid();
          drawPicture();
        }, 1600);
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

  // ---- Solving, in a worker of its own

  let solving = null;  // { worker, level, version, resolve, reject }
  const solved = {};   // level -> { version, answer, free }
  // What a solve of `level` depends on: the files of the slots up to it.
  const solveKey = level => Array.from({ length: level + 1 }, (_, l) => kit.text(l)).join('\0');

  function solve(level = state.level, free = $('free').checked) {
    stopSolve();
    const worker = new Worker('workshop-worker.js');
    const version = solveKey(level);
    $('solve').disabled = true;
    $('cancel').hidden = false;
    status(`Solving level ${level}…`, '');
    return new Promise((resolve, reject) => {
      solving = { worker, level, version, resolve, reject };
      worker.onmessage = e => {
        const m = e.data;
        if (m.kind === 'progress') {
          const done = m.times.map(t => t.ms).reduce((a, b) => a + b, 0);
          status(m.solving < level
            ? `Playing level ${m.solving} on the way, as the campaign reaches level ${level}… (${(done / 1000).toFixed(1)} s)`
            : `Searching level ${level}… (${(done / 1000).toFixed(1)} s so far)`, '');
          return;
        }
        worker.terminate();
        solving = null;
        $('solve').disabled = false;
        $('cancel').hidden = true;
        solved[level] = { version, answer: m, free };
        if (level === state.level) showSolveFor(level, true);
        resolve(m.result.output);
      };
      worker.postMessage({ id: 1, kind: 'solve', level, free, files: sessionFiles() });
    });
  }
  function stopSolve() {
    if (!solving) return;
    solving.worker.terminate();
    solving.reject(new Error('stopped'));
    solving = null;
    $('solve').disabled = false;
    $('cancel').hidden = true;
    status('Stopped.', '');
  }
  function status(text, kind) {
    $('solve-status').textContent = text;
    $('solve-status').className = 'note ' + kind;
  }
  // A route found before the last change is shown as such.
  function markSolveStale() {
    if (solved[state.level] && !solving) showSolveFor(state.level);
  }
  function showSolveFor(level, fresh = false) {
    const s = solved[level];
    $('solve-result').hidden = true;
    stopRoute();
    if (solving) return;
    if (!s) {
      status('Solve finds the shortest way, as a person plays it: a key at most every third frame.', '');
      return;
    }
    const r = s.answer.result;
    const last = r.levels[r.levels.length - 1];
    const stale = s.version !== solveKey(level);
    const seconds = (s.answer.ms / 1000).toFixed(2);
    if (!r.complete) {
      // "level N (FILE): why", as wumple-level solve says it.
      const m = /^level (\d+) \(([^)]*)\): (.*)$/.exec(r.failure) || [null, String(level), fileOf(level), r.failure];
      const where = Number(m[1]);
      const why = m[3] === 'no way'
        ? (where === level ? 'there is no way to the pellet.' : `level ${where} (${m[2]}), before this one, has no way: the campaign never gets here.`)
        : `the game stops at level ${where} (${m[2]}): ${m[3]}.`;
      status(`No way: ${why} (${seconds} s${stale ? '; the board has changed since' : ''})`, 'none');
      return;
    }
    status(`A way to the pellet${s.free ? ' (a key in any frame)' : ''}: found in ${seconds} s` +
      (stale ? '; the board has changed since, solve again' : ''), stale ? '' : 'found');
    $('solve-result').hidden = false;
    $('replay').disabled = stale;
    $('route-line').textContent = `Pellet in frame ${last.frames} (${(last.frames / 30).toFixed(2)} s of play), ${last.keys} keys.`;
    $('route-keys').textContent = 'Keys: ' + last.summary;
    $('script').textContent = r.output;
    const table = $('levels');
    table.innerHTML = '<tr><th>level</th><th>file</th><th>frames</th><th>keys</th><th>states</th><th>frames tried</th><th>ms</th></tr>';
    for (const l of r.levels) {
      const ms = s.answer.times.find(t => t.level === l.level);
      const tr = document.createElement('tr');
      for (const v of [l.level, l.file, l.frames, l.keys, l.states, l.framesTried, ms ? ms.ms.toFixed(0) : '']) {
        const td = document.createElement('td');
        td.textContent = v;
        tr.appendChild(td);
      }
      table.appendChild(tr);
    }
    if (fresh && !stale) showRoute(level, r.route);
  }

  // The route on both views, at the game's pace: the worm frame by frame,
  // its track behind it.
  function showRoute(level, route) {
    stopRoute();
    if (!route) return;
    state.route = { level, ...route, began: performance.now() };
    const step = () => {
      if (!state.route) return;
      drawGrid();
      drawPicture();
      const frame = Math.floor((performance.now() - state.route.began) / 1000 / kFrameSeconds);
      if (frame <= state.route.track.length + 30) state.route.timer = requestAnimationFrame(step);
    };
    step();
  }
  function stopRoute() {
    if (!state.route) return;
    cancelAnimationFrame(state.route.timer);
    state.route = null;
    $('route-frame').textContent = '';
    drawGrid();
    drawPicture();
  }
  function drawRoute(g, s, o) {
    const r = state.route;
    if (!r || r.level !== state.level) return;
    const frame = Math.min(r.track.length, Math.floor((performance.now() - r.began) / 1000 / kFrameSeconds));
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

  // ---- Play it: the game's own page on the session's files

  function playIt() {
    stopRoute();
    const texts = {};
    for (const f of files) texts[f.name] = kit.text(f.slots[0]);
    localStorage.setItem(kPlayStore, JSON.stringify(texts));
    const frame = $('play-frame');
    frame.onload = () => frame.contentWindow.focus();
    frame.src = 'index.html?workshop=' + state.level;
    $('play-overlay').hidden = false;
  }
  function stopPlay() {
    $('play-frame').src = 'about:blank';
    $('play-overlay').hidden = true;
    window.focus();
  }
  window.addEventListener('message', e => {
    if (e.origin === location.origin && e.data && 'workshopPlayEnded' in e.data) stopPlay();
  });

  // ---- Files: open, drop, save, the campaign as a folder or a zip

  async function readFile(file) {
    return textOfBytes(new Uint8Array(await file.arrayBuffer()));
  }
  // Several files go to the slots that read them, by name; one file goes to
  // the slot in view.
  async function openFiles(list) {
    const named = [];
    for (const file of list) named.push({ name: file.name, text: await readFile(file) });
    if (!named.length) return;
    if (named.length === 1) {
      setText(state.level, named[0].text);
      toast(`${named[0].name} opened in level ${state.level} (${fileOf(state.level)}).`);
      return;
    }
    const opened = [], unknown = [];
    for (const { name, text } of named) {
      const f = files.find(f => f.name.toLowerCase() === name.toLowerCase());
      if (!f) {
        unknown.push(name);
        continue;
      }
      setText(f.slots[0], text);
      opened.push(f.name);
    }
    changed();
    toast(`Opened ${opened.length} level files` + (unknown.length ? `; not the campaign's: ${unknown.join(', ')}` : '') + '.');
  }
  // The files of a dropped folder.
  function entryFiles(entry) {
    return new Promise(resolve => {
      if (entry.isFile) entry.file(f => resolve([f]), () => resolve([]));
      else if (entry.isDirectory) {
        const reader = entry.createReader();
        const all = [];
        const more = () => reader.readEntries(async entries => {
          if (!entries.length) {
            const nested = await Promise.all(all.map(entryFiles));
            resolve(nested.flat());
            return;
          }
          all.push(...entries);
          more();
        }, () => resolve([]));
        more();
      } else resolve([]);
    });
  }

  function download(bytes, name, type = 'application/octet-stream') {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 5000);
  }
  // Files are saved in the game's format: one that is not is mended first,
  // if the maker agrees (the checks say what mending changes).
  function inTheGamesFormat(levels) {
    const off = levels.filter(level => kit.mend(kit.text(level)) !== kit.text(level));
    if (!off.length) return true;
    const which = off.map(level => `level ${level} (${fileOf(level)})`).join(', ');
    if (!confirm(`Not in the game's format: ${which}. Mend ${off.length > 1 ? 'them' : 'it'} and save?`)) return false;
    for (const level of off) setText(level, kit.mend(kit.text(level)));
    return true;
  }
  async function saveFile() {
    if (!inTheGamesFormat([state.level])) return;
    const name = fileOf(state.level);
    const bytes = bytesOfText(textOf());
    if (window.showSaveFilePicker) {
      try {
        const handle = await window.showSaveFilePicker({ suggestedName: name });
        const w = await handle.createWritable();
        await w.write(bytes);
        await w.close();
        toast(`Saved ${handle.name}.`);
      } catch (e) {
        if (e.name !== 'AbortError') toast('Not saved: ' + e.message);
      }
      return;
    }
    download(bytes, name);
  }

  // A zip of the campaign's folder: the files stored as they are.
  const crcTable = (() => {
    const t = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      t[n] = c >>> 0;
    }
    return t;
  })();
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function zipOf(entries) {
    const parts = [], central = [];
    let offset = 0;
    const enc = new TextEncoder();
    for (const { name, bytes } of entries) {
      const n = enc.encode(name);
      const crc = crc32(bytes);
      const head = new DataView(new ArrayBuffer(30));
      head.setUint32(0, 0x04034b50, true);
      head.setUint16(4, 10, true);
      head.setUint32(14, crc, true);
      head.setUint32(18, bytes.length, true);
      head.setUint32(22, bytes.length, true);
      head.setUint16(26, n.length, true);
      parts.push(new Uint8Array(head.buffer), n, bytes);
      const dir = new DataView(new ArrayBuffer(46));
      dir.setUint32(0, 0x02014b50, true);
      dir.setUint16(4, 20, true);
      dir.setUint16(6, 10, true);
      dir.setUint32(16, crc, true);
      dir.setUint32(20, bytes.length, true);
      dir.setUint32(24, bytes.length, true);
      dir.setUint16(28, n.length, true);
      dir.setUint32(42, offset, true);
      central.push(new Uint8Array(dir.buffer), n);
      offset += 30 + n.length + bytes.length;
    }
    const size = central.reduce((a, b) => a + b.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, entries.length, true);
    end.setUint16(10, entries.length, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    const all = [...parts, ...central, new Uint8Array(end.buffer)];
    const out = new Uint8Array(all.reduce((a, b) => a + b.length, 0));
    let at = 0;
    for (const p of all) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }
  function campaignZip() {
    return zipOf(files.map(f => ({ name: `${kCampaignFolder}/${f.name}`, bytes: bytesOfText(kit.text(f.slots[0])) })));
  }
  async function saveCampaign() {
    if (!inTheGamesFormat(files.map(f => f.slots[0]))) return;
    if (window.showDirectoryPicker) {
      try {
        const dir = await window.showDirectoryPicker({ id: 'wumple-campaign', mode: 'readwrite' });
        for (const f of files) {
          const handle = await dir.getFileHandle(f.name, { create: true });
          const w = await handle.createWritable();
          await w.write(bytesOfText(kit.text(f.slots[0])));
          await w.close();
        }
        toast(`Saved the ${files.length} level files in ${dir.name}. Play them there: cd into it and run wumple.`);
        return;
      } catch (e) {
        if (e.name === 'AbortError') return;
        toast('The folder could not be written (' + e.message + '): here is the campaign as a zip.');
      }
    }
    download(campaignZip(), kCampaignFolder + '.zip', 'application/zip');
  }

  // ---- Links: the board in the address

  function base64url(bytes) {
    return btoa(textOfBytes(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64url(text) {
    return bytesOfText(atob(text.replace(/-/g, '+').replace(/_/g, '/')));
  }
  async function squeeze(bytes, how) {
    const stream = new Blob([bytes]).stream().pipeThrough(how);
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }
  // "z" and the deflated file, or "t" and the file itself.
  async function packBoard(text) {
    const bytes = bytesOfText(text);
    if (window.CompressionStream) return 'z' + base64url(await squeeze(bytes, new CompressionStream('deflate')));
    return 't' + base64url(bytes);
  }
  async function unpackBoard(packed) {
    const bytes = fromBase64url(packed.slice(1));
    if (packed[0] === 'z') return textOfBytes(await squeeze(bytes, new DecompressionStream('deflate')));
    if (packed[0] === 't') return textOfBytes(bytes);
    throw new Error('not a board');
  }
  async function shareLink(level = state.level) {
    const url = new URL(location.href);
    url.hash = `level=${level}&board=${await packBoard(kit.text(level))}`;
    return url.href;
  }
  async function openLink() {
    const params = new URLSearchParams(location.hash.slice(1));
    const level = Number(params.get('level'));
    const board = params.get('board');
    if (!board || !(level >= 0 && level < 16)) return null;
    try {
      const text = await unpackBoard(board);
      if (text !== kit.text(level)) {
        const h = history(level);
        h.past.push(kit.text(level));
        h.future = [];
        kit.open(level, text);
      }
      return level;
    } catch (e) {
      toast('The link holds no board the workshop can read.');
      return null;
    }
  }

  // ---- Messages

  let toastTimer = 0;
  function toast(text) {
    let t = $('toast');
    if (!t) {
      t = document.createElement('div');
      t.id = 'toast';
      document.body.appendChild(t);
    }
    t.textContent = text;
    t.className = 'shown';
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => (t.className = ''), 6000);
  }

  // ---- Wiring

  function wire() {
    attachPainting(grid, kGridScale, kGridMargin);
    attachPainting(picture, kPictureScale, 0);
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('new-board').addEventListener('click', () =>
      setText(state.level, kit.boardText(new Array(kNewBoardRows * kTilesPerRow).fill(state.brush))));
    $('mend').addEventListener('click', () => setText(state.level, kit.mend(textOf())));
    $('revert').addEventListener('click', () => setText(state.level, kit.campaignText(state.level)));
    $('new-session').addEventListener('click', () => {
      if (!confirm('Put the campaign\'s own board back into every slot? (Undo brings each back.)')) return;
      for (const f of files) setText(f.slots[0], kit.campaignText(f.slots[0]));
    });
    $('solve').addEventListener('click', () => solve().catch(() => {}));
    $('cancel').addEventListener('click', stopSolve);
    $('replay').addEventListener('click', () => {
      const s = solved[state.level];
      if (s) showRoute(state.level, s.answer.result.route);
    });
    $('copy-script').addEventListener('click', () => navigator.clipboard.writeText($('script').textContent).then(() => toast('Copied.')));
    $('save-script').addEventListener('click', () => download(bytesOfText($('script').textContent), `level${state.level}-route.txt`, 'text/plain'));
    $('play').addEventListener('click', playIt);
    $('stop-play').addEventListener('click', stopPlay);
    $('open').addEventListener('click', () => $('file-input').click());
    $('open-folder').addEventListener('click', () => $('folder-input').click());
    for (const id of ['file-input', 'folder-input']) {
      $(id).addEventListener('change', async e => {
        await openFiles([...e.target.files]);
        e.target.value = '';
      });
    }
    $('save').addEventListener('click', saveFile);
    $('save-campaign').addEventListener('click', saveCampaign);
    $('save-zip').addEventListener('click', () => {
      if (inTheGamesFormat(files.map(f => f.slots[0]))) download(campaignZip(), kCampaignFolder + '.zip', 'application/zip');
    });
    $('share').addEventListener('click', async () => {
      const link = await shareLink();
      $('share-level').textContent = state.level;
      $('share-link').value = link;
      $('share-box').hidden = false;
      $('share-link').select();
    });
    $('copy-link').addEventListener('click', () => navigator.clipboard.writeText($('share-link').value).then(() => toast('Copied.')));
    $('close-share').addEventListener('click', () => ($('share-box').hidden = true));
    window.addEventListener('hashchange', async () => {
      const level = await openLink();
      if (level !== null) selectSlot(level);
    });

    // Dropping files or a folder anywhere.
    let dragDepth = 0;
    window.addEventListener('dragenter', e => {
      e.preventDefault();
      ++dragDepth;
      $('drop-hint').hidden = false;
    });
    window.addEventListener('dragleave', () => {
      if (--dragDepth <= 0) {
        dragDepth = 0;
        $('drop-hint').hidden = true;
      }
    });
    window.addEventListener('dragover', e => e.preventDefault());
    window.addEventListener('drop', async e => {
      e.preventDefault();
      dragDepth = 0;
      $('drop-hint').hidden = true;
      const items = [...(e.dataTransfer.items || [])];
      const entries = items.map(i => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
      const list = entries.length && entries.some(en => en.isDirectory)
        ? (await Promise.all(entries.map(entryFiles))).flat()
        : [...e.dataTransfer.files];
      await openFiles(list);
    });

    window.addEventListener('keydown', e => {
      if (!$('play-overlay').hidden) return;
      if (e.target instanceof HTMLInputElement) return;
      const key = e.key.toLowerCase();
      if ((e.ctrlKey || e.metaKey) && key === 'z') {
        e.preventDefault();
        if (e.shiftKey) redo();
        else undo();
      } else if ((e.ctrlKey || e.metaKey) && key === 'y') {
        e.preventDefault();
        redo();
      } else if (e.ctrlKey || e.metaKey || e.altKey) {
        return;
      } else if (kTerrains.some(t => t.code === key)) {
        chooseBrush(key);
      } else if ({ b: 1, r: 1, i: 1, e: 1 }[key]) {
        chooseMode({ b: 'paint', r: 'rect', i: 'pick', e: 'end' }[key]);
      } else if (key === 's') {
        solve().catch(() => {});
      } else if (key === 'p') {
        playIt();
      } else if (key === 'escape') {
        state.rect = null;
        stopRoute();
        $('share-box').hidden = true;
      }
    });
  }

  // ---- Start

  const ready = (async () => {
    kit = await loadWorkshopKit();
    if (!kit.start()) throw new Error('the campaign\'s own level files are missing from the kit');
    catalogue = kit.catalogue();
    colours = kit.colours();
    for (let level = 0; level < 16; ++level) {
      const f = files.find(f => f.name === catalogue[level].file);
      if (f) f.slots.push(level);
      else files.push({ name: catalogue[level].file, slots: [level] });
    }
    let level = restoreSession();
    const linked = await openLink();
    if (linked !== null) level = linked;
    buildSlots();
    buildPalette();
    wire();
    chooseBrush('6');
    chooseMode('paint');
    selectSlot(level);
  })();

  window.workshop = {
    ready,
    get level() {
      return state.level;
    },
    // A level file's text for slot `level` (the slot is then the one shown).
    open(level, text) {
      selectSlot(level);
      setText(level, text);
    },
    // The board as the file it saves.
    levelFile: (level = state.level) => kit.text(level),
    // The first frame of play without stars, as a PNG data URL (null when
    // the game stops before it).
    picture: (level = state.level) => ask('picture', level).then(a => (a.rgba ? pngOf(a.rgba) : null)),
    // The findings as wumple-level check prints them.
    check: (level = state.level) => kit.slot(level).check.report,
    // The route as a wumple-headless script, or "no way" (the slot is then
    // the one shown, with the route).
    solve(level = state.level, { free = false } = {}) {
      if (level !== state.level) selectSlot(level);
      return solve(level, free);
    },
    shareLink,
    campaignZip,
    // Where a screen pixel lies on the page, on the board's rows.
    gridPoint(x, y) {
      const box = grid.getBoundingClientRect();
      return {
        x: box.left + ((kGridMargin + x * kGridScale) * box.width) / grid.width,
        y: box.top + ((kGridMargin + y * kGridScale) * box.height) / grid.height,
      };
    },
  };
})();

// The picture: 4:3, as large as fits beside the touch buttons, its canvas
// at the device's own pixels, shown 1:1 (the game scales into it); the
// touch buttons' layout; fullscreen; the shown screen at its own size as a
// PNG, for window.wumple.screen() and for screen shots the player saves.

// Thumbs: two grids of three by three buttons, the directions on the
// left (as the board's slant runs: north-east at the top right, south-west
// at the bottom left) with the workshop, the settings and the sound in
// the corners the thumb does not steer from, and on the right 1 to 5, Esc,
// Jump and fullscreen; in portrait both below the picture, in landscape on
// its two sides.
const padCells = {
  KeyQ: [2, 0], KeyO: [0, 1], KeyP: [2, 1], KeyA: [0, 2], workshop: [0, 0], settings: [1, 2], mute: [2, 2],
};
const actionCells = {
  Digit1: [0, 0], Digit2: [1, 0], Digit3: [2, 0], Digit4: [0, 1], Digit5: [1, 1], Escape: [2, 1],
  Space: [0, 2, 2], fullscreen: [2, 2],
};

export function createPicture({ stage, canvas, touchPanel, pageButtons, wake }) {
  const context = canvas.getContext('2d', { alpha: false });
  let picture = { width: canvas.width, height: canvas.height };

  const touching = () => document.body.classList.contains('touch');
  function layout() {
    const w = stage.clientWidth, h = stage.clientHeight;
    let box = { x: 0, y: 0, w, h };
    if (touching()) box = layoutTouch(w, h);
    else for (const el of Object.values(pageButtons)) el.removeAttribute('style');
    const cssW = Math.min(box.w, box.h * 4 / 3);
    const dpr = window.devicePixelRatio || 1;
    // Whole groups of four columns, so that the rows come out whole too.
    const width = Math.max(4, Math.floor((cssW * dpr) / 4) * 4);
    const height = (width * 3) / 4;
    picture = { width, height };
    canvas.style.width = width / dpr + 'px';
    canvas.style.height = height / dpr + 'px';
    canvas.style.left = Math.round(box.x + (box.w - width / dpr) / 2) + 'px';
    canvas.style.top = Math.round(box.y + (box.h - height / dpr) / 2) + 'px';
    wake();
  }

  // Returns the box left for the picture.
  function layoutTouch(w, h) {
    const portrait = h >= w;
    const margin = 12;
    const gap = 8;
    const size = Math.round(Math.max(40, Math.min(72, portrait ? (w - 3 * margin - 4 * gap) / 6 : Math.min(h / 7, w / 14))));
    const side = size * 3 + gap * 2;
    const place = (el, x, y, cells = 1) => {
      el.style.left = x + 'px';
      el.style.top = y + 'px';
      el.style.width = size * cells + gap * (cells - 1) + 'px';
      el.style.height = size + 'px';
    };
    const grid = (cells, x, y) => {
      for (const [code, [col, row, span]] of Object.entries(cells)) {
        const el = pageButtons[code] || touchPanel.querySelector(`button[data-code="${code}"]`);
        place(el, x + col * (size + gap), y + row * (size + gap), span || 1);
      }
    };
    const top = h - side - margin;
    grid(padCells, margin, top);
    grid(actionCells, w - side - margin, top);
    if (portrait) return { x: 0, y: 0, w, h: top - margin };
    return { x: side + margin * 2, y: 0, w: w - (side + margin * 2) * 2, h };
  }

  function showTouch() {
    if (touching()) return;
    document.body.classList.add('touch');
    layout();
  }

  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  function pictureSize() {
    return picture;
  }
  function resizeCanvas(width, height) {
    canvas.width = width;
    canvas.height = height;
  }
  let firstPicture = false;
  function putRows(rgba, width, y, rows) {
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * rows * 4);
    context.putImageData(new ImageData(pixels, width, rows), 0, y);
    if (!firstPicture) {
      firstPicture = true;
      performance.mark('wumple-first-picture');
    }
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  return { layout, showTouch, pictureSize, resizeCanvas, putRows, toggleFullscreen };
}

export function toDataUrl(rgba, width, height) {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  return c.toDataURL('image/png');
}

// The shown screen of a running game at its own size, as a PNG data URL;
// null when the game has none to show.
export function shownScreen(Module, asSeen = false) {
  const size = Module._malloc(8);
  const at = Module._wumple_shown_screen(size, asSeen ? 1 : 0);
  const width = Module.HEAP32[size >> 2], height = Module.HEAP32[(size >> 2) + 1];
  Module._free(size);
  if (!at) return null;
  return toDataUrl(Module.HEAPU8.subarray(at, at + width * height * 4), width, height);
}

// A PNG data URL saved by the browser as a download named `name`.
export function saveDataUrl(url, name) {
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
}

// A shot's file name from the time of day, as the window names its own.
export function shotName(date = new Date(), kind = '') {
  const two = n => String(n).padStart(2, '0');
  return `wumple-${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}-` +
    `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}${kind ? '-' + kind : ''}.png`;
}

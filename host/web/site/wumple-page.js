// The page's side of the game: its clock and sleeps (a real turn of the
// event loop each), key and touch events, the canvas and its layout,
// fullscreen, the speaker's audio worklet, the game folder kept in the
// browser's storage, and the end of the game. The game calls these through
// host/web/page.cpp. For tests the page offers window.wumple: screen(),
// shots and done; `?script=NAME` plays a script served beside the page.
// `?workshop=N` plays the level workshop's boards from level N (with
// `&start=played`, as a campaign run reaches it): its files
// (kept by the workshop page under "wumple.workshop.play") stand in for the
// game folder, nothing is kept, and the workshop page hears of the end.
// A shared campaign (index.html#campaign=..., shared-campaign.js) plays
// its boards in the same way.
'use strict';

const WumplePage = (() => {
  const params = new URLSearchParams(location.search);
  const scriptName = params.get('script');
  const workshopLevel = params.get('workshop');
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('picture');
  const context = canvas.getContext('2d', { alpha: false });
  const touchPanel = document.getElementById('touch');
  const notice = document.getElementById('notice');
  const ended = document.getElementById('ended');
  const fullscreenButton = document.getElementById('fullscreen');

  // ---- Sleeping: a timer or a message, so the page always gets its turn.

  const channel = new MessageChannel();
  const turnWaiters = [];
  channel.port1.onmessage = () => {
    const w = turnWaiters.shift();
    if (w) w();
  };
  function nextTurn(resolve) {
    turnWaiters.push(resolve);
    channel.port2.postMessage(0);
  }

  // What ends a sleep that wakes on events, and whether something happened
  // while the game was not asleep.
  let waker = null;
  let woken = false;
  function wake() {
    if (waker) {
      const w = waker;
      waker = null;
      w();
    } else {
      woken = true;
    }
  }

  // How late the page's timers fire, in milliseconds, give or take.
  const kTimerLate = 0.3;
  // The shortest timer the page keeps to when timers are set one from another.
  const kTimerFloor = 4;
  function sleep(seconds, wakeOnEvent) {
    return new Promise(resolve => {
      let timer = 0;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (waker === finish) waker = null;
        resolve();
      };
      if (wakeOnEvent) {
        if (woken || events.length) {
          woken = false;
          nextTurn(finish);
          return;
        }
        waker = finish;
      }
      const ms = seconds * 1000 - kTimerLate;
      if (seconds <= 0) nextTurn(finish);
      else if (ms >= kTimerFloor) {
        if (seconds < 1e6) timer = setTimeout(finish, ms);
      } else {
        // A short timer is set from a message's turn of its own: one set
        // from a timer's turn, again and again, is held back to 4 ms.
        nextTurn(() => {
          if (!done) timer = setTimeout(finish, Math.max(0, ms));
        });
      }
    });
  }

  // ---- Keys and touches, as physical key codes; the game's host makes the
  // key strings and the typematic repeat (the browser's repeats are dropped).

  const events = [];
  const kShift = 1, kCtrl = 2, kAlt = 4, kCapsLock = 8, kNumLock = 16;
  function modifiersOf(e) {
    let m = 0;
    if (e.shiftKey) m |= kShift;
    if (e.ctrlKey) m |= kCtrl;
    if (e.altKey) m |= kAlt;
    if (e.getModifierState && e.getModifierState('CapsLock')) m |= kCapsLock;
    if (e.getModifierState && e.getModifierState('NumLock')) m |= kNumLock;
    return m;
  }
  function push(kind, code, modifiers) {
    events.push({ kind, code, modifiers });
    wake();
  }
  function takeKeyEvent() {
    return events.shift() || null;
  }

  window.addEventListener('keydown', e => {
    startAudio();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // The browser's own shortcuts (reload, close, zoom...) stay the browser's.
    if (e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    if (e.repeat) return;
    push(1, e.code, modifiersOf(e));
  });
  window.addEventListener('keyup', e => {
    if (e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    push(2, e.code, modifiersOf(e));
  });
  window.addEventListener('blur', () => push(3, '', 0));

  // The on-screen buttons appear at the first touch and send the keys they
  // stand for, held as long as the finger stays.
  function showTouch() {
    if (document.body.classList.contains('touch')) return;
    document.body.classList.add('touch');
    layout();
  }
  window.addEventListener('touchstart', () => {
    startAudio();
    showTouch();
  }, { passive: true, capture: true });
  window.addEventListener('pointerdown', e => {
    startAudio();
    if (e.pointerType === 'touch') showTouch();
  }, { capture: true });
  for (const button of touchPanel.querySelectorAll('button')) {
    const code = button.dataset.code;
    let held = false;
    const release = () => {
      if (!held) return;
      held = false;
      button.classList.remove('held');
      push(2, code, 0);
    };
    button.addEventListener('pointerdown', e => {
      e.preventDefault();
      if (held) return;
      held = true;
      button.classList.add('held');
      push(1, code, 0);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('pointerleave', release);
    button.addEventListener('contextmenu', e => e.preventDefault());
  }

  // ---- The picture: 4:3, as large as fits beside the touch buttons, its
  // canvas at the device's own pixels, shown 1:1 (the game scales into it).

  let picture = { width: canvas.width, height: canvas.height };
  function layout() {
    const w = stage.clientWidth, h = stage.clientHeight;
    let box = { x: 0, y: 0, w, h };
    if (document.body.classList.contains('touch')) box = layoutTouch(w, h);
    else fullscreenButton.removeAttribute('style');
    const cssW = Math.min(box.w, box.h * 4 / 3);
    const cssH = cssW * 3 / 4;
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

  // Thumbs: two grids of three by three buttons, the directions on the
  // left (as the board's slant runs: north-east at the top right, south-west
  // at the bottom left) and on the right 1 to 5, Esc, Jump and fullscreen;
  // in portrait both below the picture, in landscape on its two sides.
  // Returns the box left for the picture.
  const padCells = { KeyQ: [2, 0], KeyO: [0, 1], KeyP: [2, 1], KeyA: [0, 2] };
  const actionCells = {
    Digit1: [0, 0], Digit2: [1, 0], Digit3: [2, 0], Digit4: [0, 1], Digit5: [1, 1], Escape: [2, 1],
    Space: [0, 2, 2], fullscreen: [2, 2],
  };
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
        const el = code === 'fullscreen' ? fullscreenButton : touchPanel.querySelector(`button[data-code="${code}"]`);
        place(el, x + col * (size + gap), y + row * (size + gap), span || 1);
      }
    };
    let box;
    if (portrait) {
      const top = h - side - margin;
      grid(padCells, margin, top);
      grid(actionCells, w - side - margin, top);
      box = { x: 0, y: 0, w, h: top - margin };
    } else {
      const top = h - side - margin;
      grid(padCells, margin, top);
      grid(actionCells, w - side - margin, top);
      box = { x: side + margin * 2, y: 0, w: w - (side + margin * 2) * 2, h };
    }
    return box;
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
  fullscreenButton.addEventListener('click', e => {
    e.currentTarget.blur();
    toggleFullscreen();
  });
  // With a mouse the button shows while the mouse moves, and keeps off the
  // picture otherwise.
  let mouseTimer = 0;
  window.addEventListener('mousemove', () => {
    document.body.classList.add('mouse');
    clearTimeout(mouseTimer);
    mouseTimer = setTimeout(() => document.body.classList.remove('mouse'), 2500);
  });

  // ---- The speaker: an AudioWorklet playing the chunks the game renders.
  // It may start only after a key or a touch; the page says so until then.

  const kRate = 48000;
  // The audio device's buffer asked for, in seconds: a little more than the
  // smallest, which wakes the audio threads half as often (a quarter of the
  // sound's cost) for some 40 ms more delay.
  const kOutputBuffer = 0.02;
  let audio = null;
  let unlocked = false;
  let queuedUntil = 0;
  let restTimer = 0;
  function startAudio() {
    if (!window.AudioContext) return;
    if (!audio) {
      const ctx = new AudioContext({ sampleRate: kRate, latencyHint: kOutputBuffer });
      audio = { ctx, node: null, pending: [] };
      ctx.onstatechange = () => {
        if (ctx.state === 'running' && !unlocked) {
          unlocked = true;
          notice.classList.add('gone');
          wake();
        }
      };
      ctx.audioWorklet.addModule('speaker-worklet.js').then(() => {
        audio.node = new AudioWorkletNode(ctx, 'speaker', { numberOfInputs: 0, outputChannelCount: [1] });
        audio.node.connect(ctx.destination);
        for (const chunk of audio.pending) audio.node.port.postMessage(chunk, [chunk.buffer]);
        audio.pending = [];
      });
      ctx.onstatechange();
    }
    if (!unlocked && audio.ctx.state === 'suspended') audio.ctx.resume().catch(() => {});
  }
  if (!window.AudioContext) notice.classList.add('gone');
  function audioRunning() {
    return unlocked;
  }
  function audioQueued() {
    return Math.max(0, queuedUntil - audio.ctx.currentTime);
  }
  function playSamples(samples) {
    if (!samples.length || !audio) return;
    const ctx = audio.ctx;
    if (restTimer) {
      clearTimeout(restTimer);
      restTimer = 0;
    }
    if (ctx.state === 'suspended') ctx.resume().catch(() => {});
    queuedUntil = Math.max(queuedUntil, ctx.currentTime) + samples.length / kRate;
    if (audio.node) audio.node.port.postMessage(samples, [samples.buffer]);
    else audio.pending.push(samples);
  }
  // Quiet: the audio stops a little after what was queued has played, and
  // starts again with the next note.
  function audioRest() {
    if (restTimer || !audio) return;
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (audioQueued() === 0 && audio.ctx.state === 'running') audio.ctx.suspend().catch(() => {});
    }, 1000 + audioQueued() * 1000);
  }

  // ---- The game folder: what the game wrote or deleted is kept in the
  // browser's storage and put back at the next visit.

  const kStore = 'wumple.folder';
  let seen = new Map();  // name -> "mtime size" as last kept
  function readStore() {
    try {
      return JSON.parse(localStorage.getItem(kStore) || '{}');
    } catch (e) {
      return {};
    }
  }
  function listFolder(dir) {
    const now = new Map();
    for (const name of Module.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const st = Module.FS.stat(dir + '/' + name);
      if (Module.FS.isFile(st.mode)) now.set(name, st.mtime.getTime() + ' ' + st.size);
    }
    return now;
  }
  function restoreFolder(dir) {
    // A shared campaign's boards (shared-campaign.js) over the game's own.
    if (window.wumpleSharedCampaign && workshopLevel === null) {
      for (const { name, text } of window.wumpleSharedCampaign) Module.FS.writeFile(dir + '/' + name, Uint8Array.from(text, c => c.charCodeAt(0)));
      return;
    }
    if (workshopLevel !== null) {
      const files = JSON.parse(localStorage.getItem('wumple.workshop.play') || '{}');
      for (const [name, text] of Object.entries(files)) Module.FS.writeFile(dir + '/' + name, Uint8Array.from(text, c => c.charCodeAt(0)));
      return;
    }
    const stored = readStore();
    for (const [name, text] of Object.entries(stored)) {
      const path = dir + '/' + name;
      if (text === null) {
        try { Module.FS.unlink(path); } catch (e) { /* already gone */ }
      } else {
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
        Module.FS.writeFile(path, bytes);
      }
    }
    seen = listFolder(dir);
    folderDir = dir;
  }
  let folderDir = null;
  function keepFolder(dir) {
    if (workshopLevel !== null || window.wumpleSharedCampaign) return;
    const now = listFolder(dir);
    let stored = null;
    const change = (name, text) => {
      if (!stored) stored = readStore();
      stored[name] = text;
    };
    for (const [name, stamp] of now) {
      if (seen.get(name) === stamp) continue;
      const bytes = Module.FS.readFile(dir + '/' + name);
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      change(name, text);
    }
    for (const name of seen.keys()) if (!now.has(name)) change(name, null);
    seen = now;
    if (stored) {
      try {
        localStorage.setItem(kStore, JSON.stringify(stored));
      } catch (e) {
        console.warn('wumple: the game folder could not be kept:', e);
      }
    }
  }
  window.addEventListener('pagehide', () => {
    if (folderDir) keepFolder(folderDir);
  });

  // ---- Shots, the shown screen, and the end of the game.

  function toDataUrl(rgba, width, height) {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
    return c.toDataURL('image/png');
  }
  const shots = {};
  function keepShot(name, rgba, width, height) {
    shots[name] = toDataUrl(rgba, width, height);
  }
  // The game is running (its shown screen can be asked for).
  let running = false;
  let lastScreen = null;
  function screen() {
    if (!running) return lastScreen;
    const size = Module._malloc(8);
    const at = Module._wumple_shown_screen(size);
    const width = Module.HEAP32[size >> 2], height = Module.HEAP32[(size >> 2) + 1];
    Module._free(size);
    if (!at) return lastScreen;
    return toDataUrl(Module.HEAPU8.subarray(at, at + width * height * 4), width, height);
  }

  let settle;
  const done = new Promise(resolve => { settle = resolve; });
  function gameEnded(status) {
    lastScreen = screen();
    running = false;
    ended.hidden = false;
    settle(status);
    if (workshopLevel !== null && parent !== window) parent.postMessage({ workshopPlayEnded: status }, location.origin);
  }
  document.getElementById('again').addEventListener('click', () => location.reload());

  window.wumple = { screen, shots, done };

  // ---- Starting the game: the script first, when one is asked for.

  window.Module = {
    canvas,
    noInitialRun: true,
    print: text => console.log(text),
    printErr: text => console.warn(text),
    // The game starts once a shared campaign's link has been read.
    onRuntimeInitialized: () => (window.wumpleEntry || Promise.resolve()).catch(() => {}).then(() => {
      running = true;
      if (!scriptName) {
        const asPlayed = params.get('start') === 'played' ? ['--as-played'] : [];
        Module.callMain(workshopLevel !== null ? ['--level', workshopLevel, ...asPlayed] : []);
        return;
      }
      fetch(scriptName).then(r => {
        if (!r.ok) throw new Error('no script ' + scriptName);
        return r.text();
      }).then(text => {
        Module.FS.writeFile('/script.txt', text);
        Module.callMain(['--script', '/script.txt']);
      }).catch(e => {
        console.warn('wumple:', e.message);
        settle(2);
      });
    }),
  };

  layout();
  startAudio();

  return {
    sleep, takeKeyEvent, pictureSize, resizeCanvas, putRows,
    audioRunning, audioQueued, playSamples, audioRest,
    keepShot, restoreFolder, keepFolder, gameEnded,
  };
})();

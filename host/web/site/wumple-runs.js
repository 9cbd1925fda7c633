// The page's runs: the folder where the game's recordings, saved moments
// and the note of the run to resume are written (in the page's file
// system) is kept in the browser's storage, one entry a file, at least once
// a second and when the page is hidden or left, and put back at the next
// visit; the session's words for the player over the picture; the button
// that goes on with the game left (it presses F9, the resume key) and the
// one that downloads the run's recording. When the storage is full or
// blocked the game plays on, and the page says so once. The game calls
// these through host/web/page_runs.cpp.
'use strict';

const WumpleRuns = (() => {
  const kPrefix = 'wumple.runs/';
  const kKeepEvery = 1000;
  const message = document.getElementById('runs-message');
  const note = document.getElementById('runs-note');
  const resumeButton = document.getElementById('resume');
  const downloadButton = document.getElementById('download');
  let dir = null;
  let seen = new Map();  // name -> "mtime size" as last kept
  let saidNotKept = false;

  // ---- Words for the player.

  let messageTimer = 0;
  function tell(text, seconds) {
    clearTimeout(messageTimer);
    message.textContent = text;
    message.hidden = !text;
    if (text && seconds > 0) messageTimer = setTimeout(() => { message.hidden = true; }, seconds * 1000);
  }
  function notKept(e) {
    if (saidNotKept) return;
    saidNotKept = true;
    console.warn('wumple: the game\'s runs cannot be kept:', e && e.message);
    note.textContent = 'This browser is not keeping your game (its storage is full or blocked): ' +
      'it plays on, but cannot be resumed once the page is closed.';
    note.hidden = false;
    setTimeout(() => { note.hidden = true; }, 12000);
  }

  // ---- The folder and the storage.

  const nameOk = name => name !== '' && name !== '.' && name !== '..' && !name.includes('/');
  function bytesToText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }
  function list() {
    const now = new Map();
    for (const name of Module.FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const st = Module.FS.stat(dir + '/' + name);
      if (Module.FS.isFile(st.mode)) now.set(name, st.mtime.getTime() + ' ' + st.size);
    }
    return now;
  }
  function keep() {
    if (dir === null) return;
    const now = list();
    for (const [name, stamp] of now) {
      if (seen.get(name) === stamp) continue;
      try {
        localStorage.setItem(kPrefix + name, bytesToText(Module.FS.readFile(dir + '/' + name)));
        seen.set(name, stamp);
      } catch (e) {
        // Tried again at the next look: the storage may have room by then.
        notKept(e);
      }
    }
    for (const name of [...seen.keys()]) {
      if (now.has(name)) continue;
      try {
        localStorage.removeItem(kPrefix + name);
      } catch (e) {
        notKept(e);
      }
      seen.delete(name);
    }
  }
  function restore(folder) {
    dir = folder;
    try {
      Module.FS.mkdir(dir);
    } catch (e) {
      // There already.
    }
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (!key.startsWith(kPrefix)) continue;
        const name = key.slice(kPrefix.length);
        const text = localStorage.getItem(key);
        if (!nameOk(name) || typeof text !== 'string') continue;
        Module.FS.writeFile(dir + '/' + name, Uint8Array.from(text, c => c.charCodeAt(0) & 0xff));
      }
    } catch (e) {
      notKept(e);
    }
    seen = list();
    setInterval(keep, kKeepEvery);
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') keep();
    });
    window.addEventListener('pagehide', keep);
  }

  // ---- Going on, and the recording to take away.

  function offerResume(offered) {
    resumeButton.hidden = !offered;
  }
  function pressKey(code) {
    for (const type of ['keydown', 'keyup']) window.dispatchEvent(new KeyboardEvent(type, { code, key: code }));
  }
  resumeButton.addEventListener('click', e => {
    e.currentTarget.blur();
    pressKey('F9');
  });

  // The run now under way: the newest recording of the folder.
  function currentRun() {
    if (dir === null) return null;
    const runs = Module.FS.readdir(dir).filter(n => /^run-.*\.txt$/.test(n)).sort();
    return runs.length ? runs[runs.length - 1] : null;
  }
  function download() {
    const name = currentRun();
    if (!name) return;
    const url = URL.createObjectURL(new Blob([Module.FS.readFile(dir + '/' + name)], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  downloadButton.addEventListener('click', e => {
    e.currentTarget.blur();
    download();
  });

  return { restore, tell, offerResume, keep, currentRun };
})();

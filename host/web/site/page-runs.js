// The page's runs: the folder where the game's recordings, saved moments
// and the note of the run to resume are written (in the page's file
// system) is kept in the browser's storage, one entry a file, at least once
// a second and when the page is hidden or left, and put back at the next
// visit; the session's words for the player over the picture; the button
// that goes on with the game left (it presses F9, the resume key) and the
// one that downloads the run's recording. When the storage is full or
// blocked the game plays on, and the page says so once. "Share this run"
// makes a link that holds the run's recording (deflated, in the fragment:
// "#run=..."); such a link, or a recording opened or dropped on the page,
// is replayed at the pace it was played before the player takes over (the
// game's --replay). The game calls these through host/web/page_runs.cpp,
// as window.WumpleRuns, which page-main.js sets to what createRuns() gives.
// `keepRuns()` says whether the runs are kept in the browser's storage
// (not those of a shared campaign, whose boards are not the shipped ones).

// The game's runtime (emscripten's Module), there once the page has set it up.
const game = () => window.Module;

export function createRuns({ keepRuns = () => true } = {}) {
  const kPrefix = 'wumple.runs/';
  const kKeepEvery = 1000;
  const message = document.getElementById('runs-message');
  const note = document.getElementById('runs-note');
  const resumeButton = document.getElementById('resume');
  const downloadButton = document.getElementById('download');
  let dir = null;
  // A shared campaign's runs are its own: the browser's storage holds the
  // shipped campaign's, which neither go on with nor make way for runs on
  // other boards, so such runs are played from a folder that is not kept.
  let keeping = true;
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

  const nameOk = name => /^[A-Za-z0-9][A-Za-z0-9_.-]{0,127}$/.test(name);
  // A file's bytes as stored: one character a byte.
  const byteText = text => typeof text === 'string' && ![...text].some(c => c.charCodeAt(0) > 255);
  // An entry the page cannot use (a name that is not a plain file name, or
  // text that is not bytes) is moved out of the runs under
  // "wumple.set-aside/" and said once; the game starts without it.
  const kSetAside = 'wumple.set-aside/';
  let saidSetAside = false;
  function setAside(key, text) {
    try {
      localStorage.setItem(kSetAside + key, String(text));
      localStorage.removeItem(key);
    } catch (e) {
      notKept(e);
    }
    if (saidSetAside) return;
    saidSetAside = true;
    note.textContent = `A run kept from an earlier visit could not be used and was set aside (${key}): ` +
      'the game starts without it.';
    note.hidden = false;
    setTimeout(() => { note.hidden = true; }, 12000);
  }
  function bytesToText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }
  function list() {
    const now = new Map();
    for (const name of game().FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const st = game().FS.stat(dir + '/' + name);
      if (game().FS.isFile(st.mode)) now.set(name, st.mtime.getTime() + ' ' + st.size);
    }
    return now;
  }
  function keep() {
    if (dir === null || !keeping) return;
    const now = list();
    for (const [name, stamp] of now) {
      if (seen.get(name) === stamp) continue;
      try {
        localStorage.setItem(kPrefix + name, bytesToText(game().FS.readFile(dir + '/' + name)));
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
    keeping = keepRuns();
    try {
      game().FS.mkdir(dir);
    } catch {
      // There already.
    }
    try {
      const keys = [];
      for (let i = 0; keeping && i < localStorage.length; ++i) keys.push(localStorage.key(i));
      for (const key of keys) {
        if (!key.startsWith(kPrefix)) continue;
        const name = key.slice(kPrefix.length);
        const text = localStorage.getItem(key);
        if (!nameOk(name) || !byteText(text)) {
          setAside(key, text);
          continue;
        }
        game().FS.writeFile(dir + '/' + name, Uint8Array.from(text, c => c.charCodeAt(0)));
      }
    } catch (e) {
      notKept(e);
    }
    seen = list();
    setInterval(keep, kKeepEvery);
    // Hidden or left, the page may get no other turn: the game seals its
    // run up to this moment, and it is kept at once.
    const leave = () => {
      if (game()._wumple_leaving) game()._wumple_leaving();
      keep();
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') leave();
    });
    window.addEventListener('pagehide', leave);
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

  // The run now under way: of the folder's recordings, the one written
  // last (it is written at least once a second; the others, put back at
  // the start, never again).
  function currentRun() {
    if (dir === null) return null;
    let newest = null, newestTime = -Infinity;
    for (const name of game().FS.readdir(dir)) {
      if (!/^run-.*\.txt$/.test(name)) continue;
      const time = game().FS.stat(dir + '/' + name).mtime.getTime();
      if (time > newestTime || (time === newestTime && name > newest)) {
        newest = name;
        newestTime = time;
      }
    }
    return newest;
  }
  function download() {
    const name = currentRun();
    if (!name) return;
    const url = URL.createObjectURL(new Blob([game().FS.readFile(dir + '/' + name)], { type: 'text/plain' }));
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

  // ---- Shared runs: a recording in a link, or opened, or dropped.

  const kReplayFile = '/replay.txt';
  const kOpened = 'wumple.opened';
  const toBase64Url = bytes => btoa(bytesToText(bytes)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const fromBase64Url = text => Uint8Array.from(atob(text.replace(/-/g, '+').replace(/_/g, '/')), c => c.charCodeAt(0));
  async function through(stream, bytes) {
    return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
  }
  async function linkOf(bytes) {
    const packed = await through(new CompressionStream('deflate-raw'), bytes);
    return location.href.split('#')[0] + '#run=' + toBase64Url(packed);
  }
  // The recording the page is to replay first, if any: the link's, else
  // one opened or dropped just before. The game's arguments for it.
  async function startArguments() {
    let bytes = null;
    try {
      const run = /^#run=([A-Za-z0-9_-]+)$/.exec(location.hash);
      if (run) {
        history.replaceState(null, '', location.href.split('#')[0]);
        bytes = await through(new DecompressionStream('deflate-raw'), fromBase64Url(run[1]));
      } else {
        const opened = sessionStorage.getItem(kOpened);
        if (opened !== null) {
          sessionStorage.removeItem(kOpened);
          bytes = Uint8Array.from(opened, c => c.charCodeAt(0) & 0xff);
        }
      }
    } catch {
      tell('This link holds no recording the page can read: the game starts anew.', 8);
      bytes = null;
    }
    if (!bytes) return [];
    game().FS.writeFile(kReplayFile, bytes);
    return ['--replay', kReplayFile];
  }
  const sharePanel = document.getElementById('share-panel');
  const shareLink = document.getElementById('share-link');
  const openFile = document.getElementById('open-file');
  async function share() {
    const name = currentRun();
    if (!name) return;
    const link = await linkOf(game().FS.readFile(dir + '/' + name));
    shareLink.value = link;
    sharePanel.hidden = false;
    shareLink.focus();
    shareLink.select();
    if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => {});
  }
  // A recording to play: the page starts again with it (in the session's
  // storage, or in the link where that storage is refused).
  async function play(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      sessionStorage.setItem(kOpened, bytesToText(bytes));
    } catch {
      history.replaceState(null, '', await linkOf(bytes));
    }
    location.reload();
  }
  document.getElementById('share').addEventListener('click', e => {
    e.currentTarget.blur();
    share();
  });
  document.getElementById('share-close').addEventListener('click', () => { sharePanel.hidden = true; });
  document.getElementById('open').addEventListener('click', e => {
    e.currentTarget.blur();
    openFile.click();
  });
  openFile.addEventListener('change', () => {
    if (openFile.files.length) play(openFile.files[0]);
  });
  // A run's link given to the page already open changes only its fragment:
  // the page starts again to play it.
  window.addEventListener('hashchange', () => {
    if (/^#run=/.test(location.hash)) location.reload();
  });
  window.addEventListener('dragover', e => e.preventDefault());
  // A zip is a campaign's, for shared-campaign.js.
  window.addEventListener('drop', e => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (file && !/\.zip$/i.test(file.name)) play(file);
  });

  return { restore, tell, offerResume, keep, currentRun, startArguments };
}

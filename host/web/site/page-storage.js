// What the page keeps in the browser's local storage: the game folder's
// files the game wrote or deleted (put back at the next visit), and the
// settings text (as the desktop's settings file holds it), whether a
// gamepad was used here; in a workshop's play, the workshop's files. Stored state the page cannot use (not JSON,
// the wrong type, a file name that is not a plain name of the game folder,
// a damaged entry) is set aside under its key + ".set-aside" and said in
// one line on the page, and the game starts without it. Storage that is
// full or blocked leaves the game playing, and the page says once what is
// not being kept.

export const kFolderKey = 'wumple.folder';
export const kSettingsKey = 'wumple.settings';
export const kWorkshopKey = 'wumple.workshop.play';
export const kGamepadKey = 'wumple.gamepad';
// Longest settings text kept.
const kLongestSettings = 65536;

// A plain file name of the game folder: no folders, no dot files.
export function plainName(name) {
  return typeof name === 'string' && /^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$/.test(name);
}
// A file's bytes as stored: one character a byte.
function byteText(text) {
  if (typeof text !== 'string') return false;
  for (let i = 0; i < text.length; ++i) if (text.charCodeAt(i) > 255) return false;
  return true;
}

// What of a stored folder (parsed JSON) can be used: `files` (name ->
// bytes, or null for a deleted file) and how many entries could not.
// `deletions` says whether null (deleted) entries are allowed.
export function usableFolder(value, deletions = true) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return { files: {}, bad: -1 };
  const files = {};
  let bad = 0;
  for (const [name, text] of Object.entries(value)) {
    if (plainName(name) && (byteText(text) || (deletions && text === null))) files[name] = text;
    else ++bad;
  }
  return { files, bad };
}

export function usableSettings(text) {
  return typeof text === 'string' && text.length <= kLongestSettings && !text.includes('\0');
}

// `say(text)` puts one line on the page.
export function createStorage({ say }) {
  let store = null;
  try {
    store = window.localStorage;
    store.getItem(kFolderKey);
  } catch {
    store = null;
  }
  let toldNotKept = false;
  function notKept(why) {
    if (toldNotKept) return;
    toldNotKept = true;
    say(`${why}: the game plays on, but its files and settings are not being kept.`);
  }
  if (!store) notKept('The browser keeps nothing for this page');

  function get(key) {
    try {
      return store ? store.getItem(key) : null;
    } catch {
      notKept('The browser\'s storage cannot be read');
      return null;
    }
  }
  function set(key, text) {
    if (!store) return false;
    try {
      store.setItem(key, text);
      return true;
    } catch {
      notKept('The browser\'s storage is full or blocked');
      return false;
    }
  }
  function setAside(key, raw, what) {
    set(key + '.set-aside', raw);
    try {
      store.removeItem(key);
    } catch {
      // Nothing more to do: it is not used either way.
    }
    say(`${what} could not be used and was set aside; the game starts without it.`);
  }

  // A stored folder: its usable files, what could not be used set aside.
  function readFolder(key, what, deletions) {
    const raw = get(key);
    if (raw === null) return {};
    let value;
    try {
      value = JSON.parse(raw);
    } catch {
      value = undefined;
    }
    const { files, bad } = usableFolder(value, deletions);
    if (bad === 0) return files;
    setAside(key, raw, what);
    if (bad > 0 && Object.keys(files).length) set(key, JSON.stringify(files));
    return files;
  }

  function writeFile(FS, path, text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    FS.writeFile(path, bytes);
  }

  // The game folder: what the game wrote or deleted is kept and put back.
  let seen = new Map();  // name -> "mtime size" as last kept
  let folderDir = null;
  function listFolder(FS, dir) {
    const now = new Map();
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const st = FS.stat(dir + '/' + name);
      if (FS.isFile(st.mode)) now.set(name, st.mtime.getTime() + ' ' + st.size);
    }
    return now;
  }
  function restoreFolder(FS, dir) {
    const stored = readFolder(kFolderKey, 'The game files kept from an earlier visit', true);
    for (const [name, text] of Object.entries(stored)) {
      const path = dir + '/' + name;
      if (text === null) {
        try {
          FS.unlink(path);
        } catch {
          // Already gone.
        }
      } else {
        writeFile(FS, path, text);
      }
    }
    seen = listFolder(FS, dir);
    folderDir = dir;
  }
  function keepFolder(FS, dir) {
    const now = listFolder(FS, dir);
    let stored = null;
    const change = (name, text) => {
      if (!stored) stored = readFolder(kFolderKey, 'The game files kept from an earlier visit', true);
      stored[name] = text;
    };
    for (const [name, stamp] of now) {
      if (seen.get(name) === stamp) continue;
      const bytes = FS.readFile(dir + '/' + name);
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      change(name, text);
    }
    for (const name of seen.keys()) if (!now.has(name)) change(name, null);
    seen = now;
    if (stored) set(kFolderKey, JSON.stringify(stored));
  }
  function keepFolderNow(FS) {
    if (folderDir) keepFolder(FS, folderDir);
  }

  // A workshop's play: its files stand in for the game folder's.
  function restoreWorkshop(FS, dir) {
    const files = readFolder(kWorkshopKey, 'The workshop\'s boards', false);
    for (const [name, text] of Object.entries(files)) writeFile(FS, dir + '/' + name, text);
  }

  function settingsText() {
    const raw = get(kSettingsKey);
    if (raw === null) return '';
    if (usableSettings(raw)) return raw;
    setAside(kSettingsKey, raw, 'The settings kept from an earlier visit');
    return '';
  }
  function keepSettings(text) {
    set(kSettingsKey, text);
  }

  // Whether a gamepad was used here before ("yes"), and that one is now.
  function padBefore() {
    const raw = get(kGamepadKey);
    if (raw === null || raw === 'yes') return raw === 'yes';
    setAside(kGamepadKey, raw, 'The note of a gamepad used before');
    return false;
  }
  function padSeen() {
    if (get(kGamepadKey) !== 'yes') set(kGamepadKey, 'yes');
  }

  return { restoreFolder, keepFolder, keepFolderNow, restoreWorkshop, settingsText, keepSettings, padBefore, padSeen };
}

// Files in and out: opening level files (picked, dropped, a folder, a
// campaign's zip), refusing at once what is plainly no level file, asking
// which slot a file goes into when its name is none of the campaign's;
// saving a slot's file, the campaign as a folder or as a zip.
import { $, toast } from './dom.js';
import { bytesOfText, textOfBytes } from './kit.js';
import { ask } from './protocol.js';
import { campaignFile, catalogue, fileOf, files, kit, setText, state, textOf } from './session.js';
import { selectSlot } from './slots.js';
import { readZip, zipOf } from './zip.js';

// The folder a campaign is saved as (the name its solve scripts give).
export const kCampaignFolder = 'wumple-campaign';
// The most a level file can plausibly be: the campaign's largest is a
// few kilobytes.
export const kLargestFile = 64 * 1024;
const kMostFindings = 300;

// Bytes a level file holds: printable text and line ends.
const plainByte = b => b === 9 || b === 10 || b === 13 || (b >= 32 && b < 127) || b >= 160;

// Why `bytes` named `name` is plainly no level file, as one sentence; or
// null when it may be one.
export function refusalOf(name, size, bytes = null) {
  if (size > kLargestFile) return `${name} is not a level file: it is ${Math.round(size / 1024)} KB, and a level file is at most 64 KB.`;
  if (bytes && !bytes.every(plainByte)) return `${name} is not a level file: it holds bytes that are not text.`;
  return null;
}

// The text of a picked or dropped file, or the sentence refusing it.
async function readLevelFile(file) {
  const early = refusalOf(file.name, file.size);
  if (early) return { refusal: early };
  const bytes = new Uint8Array(await file.arrayBuffer());
  const refusal = refusalOf(file.name, bytes.length, bytes);
  return refusal ? { refusal } : { text: textOfBytes(bytes) };
}

// Asks which slot a file goes into; resolves with the level, or null.
function askSlot(name) {
  const dialog = $('which-slot');
  const choice = $('which-slot-level');
  if (!choice.options.length) for (let level = 0; level < 16; ++level) choice.append(new Option(`Level ${level} (${catalogue[level].file})`, level));
  choice.value = String(state.level);
  $('which-slot-name').textContent = name;
  return new Promise(resolve => {
    dialog.onclose = () => resolve(dialog.returnValue === 'open' ? Number(choice.value) : null);
    dialog.showModal();
  });
}

// Files named as the campaign's go to the slots that read them; any other
// is asked for. Each refused or left out is said.
export async function openFiles(list) {
  const opened = [], said = [], left = [];
  for (const file of list) {
    const zipped = /\.zip$/i.test(file.name);
    const got = zipped ? { entries: await zipEntries(file) } : await readLevelFile(file);
    if (got.refusal) {
      said.push(got.refusal);
      continue;
    }
    for (const { name, text } of got.entries || [{ name: file.name, text: got.text }]) {
      const f = campaignFile(name);
      const level = f ? (f.slots.includes(state.level) ? state.level : f.slots[0]) : await askSlot(name);
      if (level === null) {
        left.push(name);
        continue;
      }
      const check = await ask('check', level, { text });
      if (check.findings > kMostFindings) {
        said.push(`${name} is not a level file: the game would find ${check.findings} things amiss in it.`);
        continue;
      }
      setText(level, text);
      opened.push({ name, level });
    }
  }
  if (opened.length === 1) {
    const { name, level } = opened[0];
    if (level !== state.level) selectSlot(level);
    said.unshift(`${name} opened in level ${level} (${fileOf(level)}).`);
  } else if (opened.length) {
    said.unshift(`Opened ${opened.length} level files.`);
  }
  if (left.length) said.push(`Not opened: ${left.join(', ')}.`);
  if (said.length) toast(said.join(' '));
}

// A campaign's zip: its level files, by name (the folder they are in
// aside); or the sentence refusing it.
async function zipEntries(file) {
  if (file.size > 16 * kLargestFile) return [];
  try {
    const entries = await readZip(new Uint8Array(await file.arrayBuffer()), kLargestFile);
    return entries.filter(e => campaignFile(e.name.split('/').pop())).map(e => ({ name: e.name.split('/').pop(), text: textOfBytes(e.bytes) }));
  } catch (e) {
    toast(`${file.name} could not be read as a zip: ${e.message}.`);
    return [];
  }
}

// The files of a dropped folder.
export function entryFiles(entry) {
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

export function download(bytes, name, type = 'application/octet-stream') {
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
export function inTheGamesFormat(levels) {
  const off = levels.filter(level => kit.mend(kit.text(level)) !== kit.text(level));
  if (!off.length) return true;
  const which = off.map(level => `level ${level} (${fileOf(level)})`).join(', ');
  if (!confirm(`Not in the game's format: ${which}. Mend ${off.length > 1 ? 'them' : 'it'} and save?`)) return false;
  for (const level of off) setText(level, kit.mend(kit.text(level)));
  return true;
}
export async function saveFile() {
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

export function campaignZip(when = new Date()) {
  return zipOf(files.map(f => ({ name: `${kCampaignFolder}/${f.name}`, bytes: bytesOfText(kit.text(f.slots[0])) })), when);
}
export function saveZip() {
  if (inTheGamesFormat(files.map(f => f.slots[0]))) download(campaignZip(), kCampaignFolder + '.zip', 'application/zip');
}
export async function saveCampaign() {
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

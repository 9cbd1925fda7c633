// Links: a board in the address (the workshop's own page, "level=N&board=
// ..."), and the campaign's changed boards in one link to the game's page
// ("campaign=..."), which the workshop opens for editing too. A link
// opens once: the address then stops holding it, so that a reload keeps
// the edits made since.
import { campaignFragment, campaignOf, pack, unpack } from './campaign-link.js';
import { toast } from './dom.js';
import { kLargestFile } from './files.js';
import { campaignFile, edited, files, kit, record, state } from './session.js';

export async function shareLink(level = state.level) {
  const url = new URL('workshop.html', location.href);
  url.hash = `level=${level}&board=${await pack(kit.text(level))}`;
  return url.href;
}
// The game's page playing every changed board.
export async function campaignLink() {
  const url = new URL('index.html', location.href);
  url.hash = await campaignFragment(files.filter(edited).map(f => ({ name: f.name, text: kit.text(f.slots[0]) })));
  return url.href;
}

function put(level, text) {
  if (text === kit.text(level)) return;
  record(level, kit.text(level));
  kit.open(level, text);
}

// Opens the board or campaign the address holds; returns the slot to show,
// or null.
export async function openLink() {
  const fragment = location.hash.slice(1);
  const params = new URLSearchParams(fragment);
  if (!params.has('board') && !params.has('campaign')) return null;
  history.replaceState(null, '', location.pathname + location.search);
  try {
    if (params.has('campaign')) {
      const opened = [];
      for (const { name, text } of await campaignOf(fragment)) {
        const f = campaignFile(name);
        if (!f) continue;
        put(f.slots[0], text);
        opened.push(f.slots[0]);
      }
      toast(`The shared campaign's ${opened.length} changed board${opened.length === 1 ? '' : 's'} opened.`);
      return opened.length ? Math.min(...opened) : null;
    }
    const level = Number(params.get('level'));
    if (!(level >= 0 && level < 16)) throw new Error('the link names no level');
    put(level, await unpack(params.get('board'), kLargestFile));
    return level;
  } catch (e) {
    toast(`The link was not opened: ${e.message}.`);
    return null;
  }
}

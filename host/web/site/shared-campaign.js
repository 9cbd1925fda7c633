// The game's page playing a shared campaign: a link from the workshop's
// "Share campaign" (index.html#campaign=...) or a campaign's zip dropped on
// the page. The link's boards stand in for the game's own files while the
// page plays them (page-main.js imports them as sharedCampaign, read before
// the game starts, and keeps nothing of such a run); a line on the page
// says it is a shared campaign, with the way back to the shipped one.
import { campaignFragment, campaignOf } from './campaign-link.js';
import { readZip } from './zip.js';

const kLargestFile = 64 * 1024;

function line(text, back) {
  const p = document.createElement('p');
  p.id = 'shared-campaign';
  p.append(text);
  if (back) {
    const a = document.createElement('a');
    a.href = location.pathname + location.search;
    a.textContent = 'Play the shipped campaign';
    p.append(' ', a);
  }
  document.getElementById('lines').append(p);
  // Shown a while, then with the mouse, as the page's other links.
  setTimeout(() => p.classList.add('quiet'), 10000);
}

// The link's boards, [{ name, text }], or null: the shipped campaign.
async function fromLink() {
  if (!new URLSearchParams(location.hash.slice(1)).has('campaign')) return null;
  try {
    const files = await campaignOf(location.hash.slice(1));
    const names = files.map(f => f.name).join(', ');
    // A link that changes no board is the shipped campaign, played and kept as such.
    if (files.length === 0) {
      line('This shared campaign changes no boards: it is the shipped campaign.', false);
      return null;
    }
    line(`A shared campaign: ${files.length} board${files.length === 1 ? '' : 's'} changed (${names}).`, true);
    return files;
  } catch (e) {
    line(`The shared campaign was not opened: ${e.message}. This is the shipped campaign.`, false);
    return null;
  }
}
export const sharedCampaign = await fromLink();

// Whether the game's own folder holds this very file.
function sameAsShipped(name, bytes) {
  try {
    const own = window.Module.FS.readFile('/game/' + name);
    return own.length === bytes.length && own.every((b, i) => b === bytes[i]);
  } catch {
    return false;
  }
}

// A campaign's zip dropped on the page plays as a link to it would, with
// the boards that differ from the game's own.
window.addEventListener('dragover', e => e.preventDefault());
window.addEventListener('drop', async e => {
  e.preventDefault();
  const zip = [...e.dataTransfer.files].find(f => /\.zip$/i.test(f.name));
  if (!zip || zip.size > 16 * kLargestFile) return;
  try {
    const entries = await readZip(new Uint8Array(await zip.arrayBuffer()), kLargestFile);
    const files = entries.map(en => ({ name: en.name.split('/').pop(), bytes: en.bytes }))
      .filter(f => /^[\w.-]+$/.test(f.name) && f.bytes.every(b => b === 10 || b === 13 || b === 9 || (b >= 32 && b < 127) || b >= 160))
      .filter(f => !sameAsShipped(f.name, f.bytes))
      .map(f => ({ name: f.name, text: String.fromCharCode(...f.bytes) }));
    location.replace(location.pathname + location.search + '#' + await campaignFragment(files));
    location.reload();
  } catch (err) {
    line(`${zip.name} was not opened: ${err.message}.`, false);
  }
});

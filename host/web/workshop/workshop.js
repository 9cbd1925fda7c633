// The level workshop's page, its first module (started by load.js). The
// session's files live in the level kit's module in this page; a worker
// with a kit of its own draws each slot's first frame, and another
// solves, so that painting never waits. The board is painted on the
// game's own rows, its first frame shown beside it as the game draws it,
// the checks under it, each finding marked on its tile. Here: the start,
// the buttons, the keys and the files dropped on the page.
import { $, toast } from './dom.js';
import { download, entryFiles, openFiles, saveCampaign, saveFile, saveZip } from './files.js';
import { bytesOfText, loadWorkshopKit } from './kit.js';
import { campaignLink, openLink, shareLink } from './links.js';
import { attachPainting, buildPalette, chooseBrush, chooseGround, chooseMode, kTools } from './painting.js';
import { playIt, playing, stopPlay } from './play.js';
import { begin, files, kit, redo, restoreSession, setText, state, textOf, undo, whenChanged } from './session.js';
import { selectSlot } from './slots.js';
import { markSolveStale, replay, solve, stopRoute, stopSolve } from './solving.js';
import { offerTestApi } from './test-api.js';
import { buildSlots, drawGrid, grid, isTerrain, panBy, picture, requestPicture, resetView, showChecks, showHover, showSlots, zoomBy } from './views.js';

// A new board's rows, as the campaign's boards have them.
const kNewBoardRows = 19;
const kTilesPerRow = 32;

function showShare(what, link) {
  $('share-what').textContent = what;
  $('share-link').value = link;
  $('share-size').textContent = `${link.length} characters`;
  $('share-box').hidden = false;
  $('share-link').select();
}

function wireButtons() {
  attachPainting(grid);
  attachPainting(picture);
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('zoom-in').addEventListener('click', () => zoomBy(1.5));
  $('zoom-out').addEventListener('click', () => zoomBy(1 / 1.5));
  $('zoom-fit').addEventListener('click', resetView);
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
  $('replay').addEventListener('click', replay);
  $('copy-script').addEventListener('click', () => navigator.clipboard.writeText($('script').textContent).then(() => toast('Copied.')));
  $('save-script').addEventListener('click', () => download(bytesOfText($('script').textContent), `level${state.level}-route.txt`, 'text/plain'));
  $('play').addEventListener('click', playIt);
  $('stop-play').addEventListener('click', stopPlay);
  $('open').addEventListener('click', () => $('file-input').click());
  $('open-folder').addEventListener('click', () => $('folder-input').click());
  for (const id of ['file-input', 'folder-input']) {
    $(id).addEventListener('change', async e => {
      const list = [...e.target.files];
      e.target.value = '';
      await openFiles(list);
    });
  }
  $('save').addEventListener('click', saveFile);
  $('save-campaign').addEventListener('click', saveCampaign);
  $('save-zip').addEventListener('click', saveZip);
  $('share').addEventListener('click', async () => showShare(`This link opens the board in slot ${state.level}:`, await shareLink()));
  $('share-campaign').addEventListener('click', async () => {
    const changed = files.filter(f => kit.text(f.slots[0]) !== kit.campaignText(f.slots[0])).length;
    showShare(`This link plays the campaign on the game's page, with the ${changed} changed board${changed === 1 ? '' : 's'}:`, await campaignLink());
  });
  $('copy-link').addEventListener('click', () => navigator.clipboard.writeText($('share-link').value).then(() => toast('Copied.')));
  $('close-share').addEventListener('click', () => ($('share-box').hidden = true));
  window.addEventListener('hashchange', async () => {
    const level = await openLink();
    if (level !== null) selectSlot(level);
  });
}

// Dropping files, a folder or a campaign's zip anywhere.
function wireDrops() {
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
}

const kPan = 60;
function wireKeys() {
  window.addEventListener('keydown', e => {
    if (playing()) return;
    if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement || document.querySelector('dialog[open]')) return;
    const key = e.key.toLowerCase();
    const digit = /^Digit(\d)$/.exec(e.code);
    if ((e.ctrlKey || e.metaKey) && key === 'z') {
      e.preventDefault();
      if (e.shiftKey) redo();
      else undo();
    } else if ((e.ctrlKey || e.metaKey) && key === 'y') {
      e.preventDefault();
      redo();
    } else if (e.ctrlKey || e.metaKey || e.altKey) {
      return;
    } else if (e.shiftKey && digit && isTerrain(digit[1])) {
      chooseGround(digit[1]);
    } else if (isTerrain(key)) {
      chooseBrush(key);
    } else if (key in kTools) {
      chooseMode(kTools[key]);
    } else if (key === '+' || key === '=') {
      zoomBy(1.5);
    } else if (key === '-') {
      zoomBy(1 / 1.5);
    } else if (key === 'z') {
      resetView();
    } else if (e.key.startsWith('Arrow')) {
      e.preventDefault();
      panBy({ ArrowLeft: kPan, ArrowRight: -kPan }[e.key] || 0, { ArrowUp: kPan, ArrowDown: -kPan }[e.key] || 0);
    } else if (key === 's') {
      solve().catch(() => {});
    } else if (key === 'p') {
      playIt();
    } else if (key === 'escape') {
      state.rect = null;
      stopRoute();
      $('share-box').hidden = true;
      drawGrid();
    }
  });
}

const ready = (async () => {
  const started = await loadWorkshopKit();
  if (!started.start()) throw new Error('the campaign\'s own level files are missing from the kit');
  begin(started);
  let level = restoreSession();
  const linked = await openLink();
  if (linked !== null) level = linked;
  whenChanged(() => {
    drawGrid();
    showHover();
    showSlots();
    requestPicture();
    markSolveStale();
    showChecks();
  });
  buildSlots(selectSlot);
  buildPalette();
  wireButtons();
  wireDrops();
  wireKeys();
  chooseBrush('6');
  chooseGround('0');
  chooseMode('paint');
  selectSlot(level);
})();
offerTestApi(ready);

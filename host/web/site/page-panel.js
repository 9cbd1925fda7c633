// The page's settings panel: volume, mute, how the picture fills the page,
// pausing when the page is hidden, the assists (the game's speed, the
// colours, the held key's repeat), and the whole settings text (bindings
// too) as the desktop's settings file holds it. What the panel changes is
// kept by the page and read again by the game's host at once.

// The value a settings text gives `name` (its last line that sets it), for
// the panel's controls; the host reads the text itself.
export function settingValue(text, name) {
  let value = null;
  for (const line of text.split(/\r?\n/)) {
    const m = /^\s*([a-z-]+)\s*=\s*([^#]*?)\s*(#.*)?$/i.exec(line);
    if (m && m[1].toLowerCase() === name) value = m[2];
  }
  return value;
}

// `text()` and `keep(text)` read and keep the settings text; `withValue(text,
// name, value)` is the text with one value rewritten, as the host rewrites
// it; `changed()` tells the host.
export function createPanel({ panel, opener, text, keep, withValue, changed }) {
  const volume = panel.querySelector('#volume');
  const mute = panel.querySelector('#mute');
  const scaling = panel.querySelector('#scaling');
  const pauseHidden = panel.querySelector('#pause-hidden');
  const whole = panel.querySelector('#settings-text');
  const speed = panel.querySelector('#speed');
  const palette = panel.querySelector('#palette');
  const repeatDelay = panel.querySelector('#key-repeat-delay');
  const repeatRate = panel.querySelector('#key-repeat-rate');
  const onePress = panel.querySelector('#one-press-one-step');

  function show() {
    const t = text();
    volume.value = settingValue(t, 'volume') ?? '100';
    mute.checked = settingValue(t, 'mute') === 'yes';
    scaling.value = settingValue(t, 'scaling') ?? 'sharp';
    pauseHidden.checked = settingValue(t, 'pause-on-focus-loss') !== 'no';
    speed.value = settingValue(t, 'speed') ?? '100';
    palette.value = (settingValue(t, 'palette') ?? 'classic').toLowerCase();
    repeatDelay.value = settingValue(t, 'key-repeat-delay') ?? '500';
    repeatRate.value = settingValue(t, 'key-repeat-rate') ?? '10.9';
    onePress.checked = settingValue(t, 'one-press-one-step') === 'yes';
    whole.value = t;
  }
  function set(name, value) {
    const t = withValue(text(), name, value);
    keep(t);
    whole.value = t;
    changed();
  }
  volume.addEventListener('change', () => set('volume', String(volume.value)));
  mute.addEventListener('change', () => set('mute', mute.checked ? 'yes' : 'no'));
  scaling.addEventListener('change', () => set('scaling', scaling.value));
  pauseHidden.addEventListener('change', () => set('pause-on-focus-loss', pauseHidden.checked ? 'yes' : 'no'));
  speed.addEventListener('change', () => set('speed', speed.value));
  palette.addEventListener('change', () => set('palette', palette.value));
  repeatDelay.addEventListener('change', () => set('key-repeat-delay', String(repeatDelay.value)));
  repeatRate.addEventListener('change', () => set('key-repeat-rate', String(repeatRate.value)));
  onePress.addEventListener('change', () => set('one-press-one-step', onePress.checked ? 'yes' : 'no'));
  panel.querySelector('#settings-apply').addEventListener('click', () => {
    keep(whole.value);
    changed();
    show();
  });
  // Closed (by its button or Esc), the panel leaves the keys to the game.
  const leave = () => {
    if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  };
  panel.addEventListener('close', leave);
  panel.querySelector('#settings-close').addEventListener('click', () => {
    panel.close();
    leave();
  });
  opener.addEventListener('click', () => {
    opener.blur();
    show();
    panel.showModal();
  });
  return { show };
}

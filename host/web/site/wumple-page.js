// The page's script: loads the page's modules (page-main.js and the
// modules it imports, page-*.js beside it) from Blob URLs of their text,
// so that the page plays whatever type the site's server gives .js files
// (a module script served as anything but JavaScript is refused). A module
// imports its siblings as `from './page-NAME.js'`; each is listed here
// after the ones it imports.
'use strict';

(async () => {
  const modules = [
    'page-turns.js', 'page-input.js', 'page-picture.js', 'page-sound.js', 'page-storage.js', 'page-panel.js',
    'page-main.js',
  ];
  const texts = await Promise.all(modules.map(async name => {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    return response.text();
  }));
  const urls = {};
  modules.forEach((name, i) => {
    const text = texts[i].replace(/from '\.\/(page-[a-z]+\.js)'/g, (whole, sibling) => {
      if (!urls[sibling]) throw new Error(`${name} imports ${sibling} before it is loaded`);
      return `from '${urls[sibling]}'`;
    });
    urls[name] = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
  });
  await import(urls['page-main.js']);
})().catch(e => {
  document.body.insertAdjacentText('beforeend', `The game could not start: ${e.message}`);
  throw e;
});

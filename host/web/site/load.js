// The pages' module loader, a classic script and the one way both pages
// (index.html, workshop.html) start their modules: it
// fetches the page's modules as text and links them through Blob URLs,
// each import pointed at its module's Blob URL and each `import.meta.url`
// at the module's own address, so that the page and its workers start
// whatever type a host gives .js files (a module script served as
// application/octet-stream is refused by the browser). `data-entry` names
// the page's first module; window.wumpleModule(name), the loader's one
// global, gives any module's linked address, as the workers are started
// from. A page that cannot start says so in a line at its top.
'use strict';

(() => {
  // The relative imports and re-exports of a module's text.
  const kImport = /(\bimport\s*(?:[\w$*{}\s,]+\bfrom\s*)?|\bexport\s*[\w$*{}\s,]+\bfrom\s*|\bimport\s*\(\s*)(['"])(\.{1,2}\/[^'"]+)\2/g;
  const linked = new Map();

  function link(address) {
    if (!linked.has(address)) {
      linked.set(address, (async () => {
        const response = await fetch(address);
        if (!response.ok) throw new Error(`${address}: ${response.status} ${response.statusText}`);
        const text = await response.text();
        const wanted = [...text.matchAll(kImport)].map(m => new URL(m[3], address).href);
        const urls = new Map(await Promise.all(wanted.map(async a => [a, await link(a)])));
        const body = text
          .replace(kImport, (all, head, quote, name) => head + quote + urls.get(new URL(name, address).href) + quote)
          .replace(/\bimport\.meta\.url\b/g, JSON.stringify(address));
        return URL.createObjectURL(new Blob([body], { type: 'text/javascript' }));
      })());
    }
    return linked.get(address);
  }

  window.wumpleModule = name => link(new URL(name, document.baseURI).href);
  const entry = document.currentScript && document.currentScript.dataset.entry;
  if (!entry) return;
  window.wumpleModule(entry).then(url => import(url)).catch(e => {
    const line = Object.assign(document.createElement('p'), { className: 'load-error', textContent: 'The page could not start: ' + e.message });
    (document.body || document.documentElement).prepend(line);
  });
})();

// The site kept in the browser, so that after one visit the game loads and
// plays without the network. site-files.js (made by the build) names the
// site's files and a version drawn from their contents; each version has a
// cache of its own, filled when its worker is installed. A new build is a
// new worker: it fills its cache in the background, takes over, and the
// caches of older builds are dropped. Everything is named relative to the
// worker's own folder, so the site may live under any path.
'use strict';

importScripts('site-files.js');

const kPrefix = 'wumple-site-';
const cacheName = kPrefix + self.wumpleSite.version;
const base = new URL(self.registration.scope);

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Asked of the server again (a plain revalidation), never taken from
    // the browser's ordinary cache as it was.
    await cache.addAll(self.wumpleSite.files.map(name => new Request(new URL(name, base), { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The kept files first, then the network for anything else (a script for
// a test run, a file of a newer build not kept yet). A page asked for with
// a query is the page itself; the folder stands for index.html.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return;
  const page = request.mode === 'navigate';
  const key = page && url.pathname === base.pathname ? new URL('index.html', base) : url;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(key, { ignoreSearch: page });
    return kept || fetch(request);
  })());
});

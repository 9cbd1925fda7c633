// The page kept for play without the network: once the page has loaded,
// the service worker (service-worker.js, beside the page) is registered and
// keeps the site. Where the browser has no service workers, or the page is
// not served from a secure origin, the page simply needs the network.
'use strict';

(() => {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service-worker.js').catch(e => {
      console.warn('wumple: the site is not kept for play without the network:', e.message);
    });
  });
})();

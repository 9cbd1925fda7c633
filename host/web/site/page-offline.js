// The page kept for play without the network: the service worker
// (service-worker.js, beside the page) is registered once the page has
// loaded, and keeps the site. Where the browser has no service workers, or
// the page is not served from a secure origin, the page simply needs the
// network.

export function keepOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const register = () => {
    navigator.serviceWorker.register('service-worker.js').catch(e => {
      console.warn('wumple: the site is not kept for play without the network:', e.message);
    });
  };
  // The page's modules may run after the page's load event.
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}

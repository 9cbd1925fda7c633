// The lint of the pages' scripts (ESLint's flat config), run by the test
// command from tests/web's pinned ESLint. Each folder of scripts is one
// entry of `pages` below: its files, whether they are ES modules, and the
// globals their environment gives them.
import { createRequire } from 'node:module';

// ESLint's own rules come with it, from the tests' pinned packages.
const js = createRequire(new URL('../../tests/web/package.json', import.meta.url))('@eslint/js');

// The browser's globals the pages use.
const browser = Object.fromEntries([
  'window', 'document', 'location', 'navigator', 'console', 'performance', 'parent', 'localStorage',
  'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'fetch', 'URL', 'URLSearchParams', 'Blob',
  'MessageChannel', 'MessagePort', 'AudioContext', 'AudioWorkletNode', 'ImageData', 'Image', 'TextDecoder',
].map(name => [name, 'readonly']));
// What the workshop's modules and the pages' shared ones use besides: its
// workers, zips and links, dialogs and drawing.
const workshop = {
  ...browser,
  ...Object.fromEntries([
    'Worker', 'DataView', 'TextEncoder', 'CompressionStream', 'DecompressionStream', 'Response', 'atob', 'btoa',
    'confirm', 'requestAnimationFrame', 'cancelAnimationFrame', 'Option', 'HTMLInputElement', 'HTMLSelectElement',
    'history', 'File',
  ].map(name => [name, 'readonly'])),
};
// A worker's own.
const worker = { self: 'readonly', performance: 'readonly' };
// An audio worklet's own.
const worklet = { AudioWorkletProcessor: 'readonly', registerProcessor: 'readonly' };
// What the runs' module uses besides (the links, the files opened).
const runs = {
  ...browser,
  ...Object.fromEntries(['sessionStorage', 'history', 'KeyboardEvent', 'CompressionStream', 'DecompressionStream',
    'Response', 'btoa', 'atob'].map(name => [name, 'readonly'])),
};
// A service worker's own.
const serviceWorker = Object.fromEntries(['self', 'caches', 'fetch', 'URL', 'Request', 'importScripts']
  .map(name => [name, 'readonly']));

const pages = [
  { files: ['site/page-*.js'], ignores: ['site/page-runs.js'], sourceType: 'module', globals: browser },
  { files: ['site/page-runs.js'], sourceType: 'module', globals: runs },
  { files: ['site/speaker-worklet.js'], sourceType: 'script', globals: worklet },
  { files: ['site/load.js'], sourceType: 'script', globals: workshop },
  { files: ['site/zip.js', 'site/campaign-link.js', 'site/shared-campaign.js'], sourceType: 'module', globals: workshop },
  { files: ['workshop/*.js'], ignores: ['workshop/workshop-worker.js'], sourceType: 'module', globals: workshop },
  { files: ['workshop/workshop-worker.js'], sourceType: 'module', globals: worker },
  { files: ['site/service-worker.js'], sourceType: 'script', globals: serviceWorker },
];

export default [
  js.configs.recommended,
  ...pages.map(({ files, ignores, sourceType, globals }) => ({
    files,
    ...(ignores ? { ignores } : {}),
    languageOptions: { ecmaVersion: 2022, sourceType, globals },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-unused-vars': ['error', { args: 'after-used' }],
      eqeqeq: 'error',
      'prefer-const': 'error',
      'no-var': 'error',
    },
  })),
  // The game page's modules share nothing through the window: its one
  // bridge to the game's C++ (WumplePage, WumpleRuns, the runtime's Module)
  // and the tests' window.wumple are set by page-main.js, and the loader's
  // wumpleModule by load.js.
  {
    files: ['site/*.js'],
    ignores: ['site/page-main.js', 'site/load.js'],
    rules: {
      'no-restricted-syntax': ['error', {
        selector: "AssignmentExpression > MemberExpression.left[object.name='window']",
        message: 'The page\'s globals are set by page-main.js alone; export this instead.',
      }],
    },
  },
];

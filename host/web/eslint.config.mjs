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
// An audio worklet's own.
const worklet = { AudioWorkletProcessor: 'readonly', registerProcessor: 'readonly' };

const pages = [
  { files: ['site/page-*.js'], sourceType: 'module', globals: browser },
  { files: ['site/wumple-page.js'], sourceType: 'script', globals: browser },
  { files: ['site/speaker-worklet.js'], sourceType: 'script', globals: worklet },
];

export default [
  js.configs.recommended,
  ...pages.map(({ files, sourceType, globals }) => ({
    files,
    languageOptions: { ecmaVersion: 2022, sourceType, globals },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-unused-vars': ['error', { args: 'after-used' }],
      eqeqeq: 'error',
      'prefer-const': 'error',
      'no-var': 'error',
    },
  })),
];

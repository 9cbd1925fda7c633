// The page's side of the workers' protocol (workshop-worker.js): each
// request carries an id, its kind and level and the session's files; the
// picture worker answers pictures, covers and the checks of opened files
// one by one, and a solver worker of its own is started for each search
// (ended to stop it), telling of each level on the way.

import { sessionFiles } from './session.js';

// The worker's address, linked by the page's loader (load.js).
const workerAddress = window.wumpleModule('workshop-worker.js');
async function startWorker() {
  return new Worker(await workerAddress, { type: 'module', name: 'workshop kit' });
}

let pictureWorker = null;
let nextRequest = 1;
const waiting = new Map();
async function pictures() {
  if (!pictureWorker) {
    pictureWorker = startWorker().then(worker => {
      worker.onmessage = e => {
        const resolve = waiting.get(e.data.id);
        waiting.delete(e.data.id);
        if (resolve) resolve(e.data);
      };
      return worker;
    });
  }
  return pictureWorker;
}

// kind 'picture': { rgba, error, ms }; 'cover': { cover };
// 'check' (with `text`): { findings, ok }.
export async function ask(kind, level, extra = {}) {
  const worker = await pictures();
  const id = nextRequest++;
  return new Promise(resolve => {
    waiting.set(id, resolve);
    worker.postMessage({ id, kind, level, files: sessionFiles(), ...extra });
  });
}

// A search for the way to `level`'s pellet. `progress(message)` hears of
// each level on the way; `finished` settles with the worker's answer, or
// fails with "stopped" when `stop` is called first.
export function startSolve(level, free, progress) {
  let worker = null, stopped = false, fail = null;
  const finished = new Promise((resolve, reject) => {
    fail = reject;
    startWorker().then(w => {
      if (stopped) {
        w.terminate();
        return;
      }
      worker = w;
      w.onmessage = e => {
        if (e.data.kind === 'progress') {
          progress(e.data);
          return;
        }
        w.terminate();
        resolve(e.data);
      };
      w.postMessage({ id: 1, kind: 'solve', level, free, files: sessionFiles() });
    }, reject);
  });
  const stop = () => {
    stopped = true;
    if (worker) worker.terminate();
    fail(new Error('stopped'));
  };
  return { finished, stop };
}

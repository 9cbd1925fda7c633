// The page's turns: the game's sleeps, each a real turn of the browser's
// event loop (a timer or a message, never a microtask), ended early by an
// input event when the game asks for that.

// How late the page's timers fire, in milliseconds, give or take.
const kTimerLate = 0.3;
// The shortest timer the page keeps to when timers are set one from another.
const kTimerFloor = 4;

// `pending()` says whether input events wait for the game.
export function createTurns(pending) {
  const channel = new MessageChannel();
  const turnWaiters = [];
  channel.port1.onmessage = () => {
    const w = turnWaiters.shift();
    if (w) w();
  };
  function nextTurn(resolve) {
    turnWaiters.push(resolve);
    channel.port2.postMessage(0);
  }

  // What ends a sleep that wakes on events, and whether something happened
  // while the game was not asleep.
  let waker = null;
  let woken = false;
  function wake() {
    if (waker) {
      const w = waker;
      waker = null;
      w();
    } else {
      woken = true;
    }
  }

  function sleep(seconds, wakeOnEvent) {
    return new Promise(resolve => {
      let timer = 0;
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        if (timer) clearTimeout(timer);
        if (waker === finish) waker = null;
        resolve();
      };
      if (wakeOnEvent) {
        if (woken || pending()) {
          woken = false;
          nextTurn(finish);
          return;
        }
        waker = finish;
      }
      const ms = seconds * 1000 - kTimerLate;
      if (seconds <= 0) nextTurn(finish);
      else if (ms >= kTimerFloor) {
        if (seconds < 1e6) timer = setTimeout(finish, ms);
      } else {
        // A short timer is set from a message's turn of its own: one set
        // from a timer's turn, again and again, is held back to 4 ms.
        nextTurn(() => {
          if (!done) timer = setTimeout(finish, Math.max(0, ms));
        });
      }
    });
  }

  return { sleep, wake };
}

// The page's small helpers: an element by id, and the toast that says
// what just happened.
export const $ = id => document.getElementById(id);

let toastTimer = 0;
export function toast(text) {
  let t = $('toast');
  if (!t) {
    t = document.createElement('div');
    t.id = 'toast';
    t.setAttribute('role', 'status');
    document.body.appendChild(t);
  }
  t.textContent = text;
  t.className = 'shown';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => (t.className = ''), 6000);
}

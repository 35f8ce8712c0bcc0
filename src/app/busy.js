// The busy state: one sign for every operation that can hold the page for a
// while (a load, the repair, an undo, a search of a large file, an export).
//
//   runBusy(label, work)
//       Shows the busy sign with `label`, waits until it has been painted, then
//       runs `await work(step)` and takes the sign down again, before the
//       frame that shows the work's end. While it runs, a layer over the
//       window takes every click (and clicks made while the page was held,
//       handled after the work's end, reach no control either), and a second
//       runBusy is refused: it gives undefined at once and runs nothing, so a
//       control pressed twice acts once. Gives what `work` gives; a failure of
//       `work` passes through once the sign is down.
//         step.label(text)          changes the sign's text
//         step.progress(done, total)
//                                   shows how far the work is (a bar and a
//                                   percentage); progress(null) hides it
//         step.paint()              resolves once the sign as it now stands has
//                                   been painted: call it before a long stretch
//                                   of work that cannot report on its way
//         step.breathe()            lets the page paint when the last paint was
//                                   long enough ago; cheap to call often
//   isBusy()                        whether a busy operation is under way
//
// The shell's file work (reading and saving through the bridge) shows the same
// sign while the bridge reports it busy, unless an operation of the page
// already shows it.
import { esc } from './dom.js';

const BREATHE_MS = 100;   // longest stretch between paints while work reports progress

let active = false;
let shellBusy = false;
let shown = 0;            // counts the signs put up, so a late take-down spares a newer one
let lastPaint = 0;
let layer = null;
let catcher = null;       // the surface over the window that takes clicks while busy
let catching = false;     // clicks are taken from the controls: the work has just ended

// A user's click, and every event of it, that comes while `catching` goes no
// further; the page's own clicks (a download's link) pass, as they passed the layer.
const CLICK_EVENTS = ['pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu'];
function takeClick(e) {
  if (!catching || !e.isTrusted) return;
  e.preventDefault();
  e.stopImmediatePropagation();
}
for (const type of CLICK_EVENTS) window.addEventListener(type, takeClick, { capture: true });

function layerElement() {
  if (layer) return layer;
  catcher = document.createElement('div');
  catcher.className = 'busy-catch';
  catcher.setAttribute('aria-hidden', 'true');
  document.body.appendChild(catcher);
  layer = document.createElement('div');
  layer.id = 'busy';
  layer.className = 'busy-layer';
  layer.hidden = true;
  layer.innerHTML = '<div class="busy-box" role="status" aria-live="polite">'
    + '<span class="busy-spinner" aria-hidden="true"></span>'
    + '<span class="busy-label"></span>'
    + '<span class="busy-progress" hidden><span class="busy-bar"><span class="busy-fill"></span></span>'
    + '<span class="busy-percent"></span></span></div>';
  document.body.appendChild(layer);
  return layer;
}

// Both are laid out from the start, so that the first sign repaints only its box.
if (globalThis.document?.body) layerElement();

function setLabel(text) {
  layerElement().querySelector('.busy-label').innerHTML = esc(text);
}

function setProgress(done, total) {
  const box = layerElement().querySelector('.busy-progress');
  if (done === null || done === undefined || !(total > 0)) {
    box.hidden = true;
    return;
  }
  const share = Math.max(0, Math.min(1, done / total));
  box.hidden = false;
  box.querySelector('.busy-fill').style.width = `${(share * 100).toFixed(1)}%`;
  box.querySelector('.busy-percent').textContent = `${Math.floor(share * 100)}%`;
}

function show(label) {
  shown += 1;
  const el = layerElement();
  setLabel(label);
  setProgress(null);
  el.hidden = false;
  catcher.classList.add('on');
  document.body.setAttribute('aria-busy', 'true');
}

function hide() {
  if (!layer || layer.hidden) return;
  layer.hidden = true;
  catcher.classList.remove('on');
  document.body.removeAttribute('aria-busy');
}

const HIDDEN_WAIT_MS = 100;  // a hidden or minimised window draws no frames: wait no longer

// Resolves after the next frame has been painted (or after HIDDEN_WAIT_MS when
// no frame comes).
function nextPaint() {
  return new Promise((resolve) => {
    const done = () => {
      lastPaint = performance.now();
      resolve();
    };
    requestAnimationFrame(() => setTimeout(done, 0));
    setTimeout(done, HIDDEN_WAIT_MS);
  });
}

const step = Object.freeze({
  label: setLabel,
  progress: setProgress,
  paint: nextPaint,
  breathe: () => (performance.now() - lastPaint >= BREATHE_MS ? nextPaint() : Promise.resolve()),
});

export function isBusy() {
  return active;
}

export async function runBusy(label, work) {
  if (active) return undefined;
  active = true;
  show(label);
  try {
    await nextPaint();
    return await work(step);
  } finally {
    active = false;
    // The sign goes now, so that the next frame shows the work's end without
    // it (one frame, not two). Clicks made while the page was held wait
    // behind the work: they reach no control until they have been handled.
    const mine = shown;
    catching = true;
    if (!shellBusy) hide();
    setTimeout(() => {
      catching = false;
      if (active || mine !== shown) return;
      if (shellBusy) show('Working on the file…');
      else hide();
    }, 0);
  }
}

// The bridge's file work, announced by its "quillmere-busy" event.
window.addEventListener('quillmere-busy', (e) => {
  shellBusy = !!e.detail?.busy;
  if (active) return;
  if (shellBusy) show('Working on the file…');
  else hide();
});

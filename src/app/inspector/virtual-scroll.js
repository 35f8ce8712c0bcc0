// The geometry shared by the inspector's virtualised lists (the raw view and
// the issue list): a scroller holds a spacer as tall as all the rows, and only
// the rows near the scroll position exist.
//
// Browsers cannot lay out or scroll an element of arbitrary height: past about
// 33.5 million px layout breaks down, and compositors keep scroll offsets in
// single-precision floats, exact only up to 2^24 px. So the spacer is capped at
// MAX_SPACER_PX; above the cap the scroll position maps linearly onto the true
// (uncapped) offset, so that the first and last positions of the scroller show
// the first and last rows, and the drawn rows are placed where that true offset
// puts them in view. Rows keep their own height in every case.

import { placeRows } from './dom-patch.js';

// The tallest spacer a list builds (below 2^24, see above).
export const MAX_SPACER_PX = 16_000_000;
// Height assumed for a scroller that has none yet (its tab is hidden).
export const HIDDEN_VIEW_H = 600;

// { trueH, spacerH, scale }: the spacer's height for content `trueH` px tall
// seen through a view `viewH` px tall, and the factor from a scroll offset to
// the true offset (1 below the cap).
export function scrollGeometry(trueH, viewH) {
  if (trueH <= MAX_SPACER_PX) return { trueH, spacerH: trueH, scale: 1 };
  const spacerH = MAX_SPACER_PX;
  const vh = Math.min(viewH, spacerH - 1);
  return { trueH, spacerH, scale: (trueH - vh) / (spacerH - vh) };
}

// The visible height of a scroller, or HIDDEN_VIEW_H while it has none.
export function viewHeight(scroller) {
  return scroller.clientHeight || HIDDEN_VIEW_H;
}

// Where each scroller was last placed by scrollToTrue: the scroll offset it
// took and the true offset asked for.
const placed = new WeakMap();

// Near 2^24 px a scroll offset is only exact to a pixel or two, which scaling
// multiplies; so the true offset is held within the content, and right after
// scrollToTrue it is exactly the one asked for.
export function trueTopOf(scroller, geo, viewH) {
  const top = scroller.scrollTop;
  const last = placed.get(scroller);
  if (last && last.scrollTop === top) return last.trueTop;
  return Math.min(Math.max(0, top * geo.scale), Math.max(0, geo.trueH - viewH));
}

// Scrolls so that the true offset `trueTop` (held within the content) is at
// the top of the view.
export function scrollToTrue(scroller, trueTop, geo, viewH) {
  const t = Math.min(Math.max(0, trueTop), Math.max(0, geo.trueH - viewH));
  scroller.scrollTop = t / geo.scale;
  placed.set(scroller, { scrollTop: scroller.scrollTop, trueTop: t });
}

// Re-draws a list at most once per frame, however many scroll events come.
export function onScrollFrame(scroller, draw) {
  let pending = false;
  scroller.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
    });
  });
}

// The markup each drawn row was made from, so that a redraw keeps the rows
// that would come out the same.
const drawnFrom = new WeakMap();

// The element of one row's markup: the row drawn before when it was made from
// the same markup, else a new one.
function rowElement(old, html, template) {
  if (old && drawnFrom.get(old) === html) return old;
  template.innerHTML = html;
  const el = template.content.firstElementChild;
  drawnFrom.set(el, html);
  return el;
}

// Draws `rows` ([key, markup] pairs, each markup one element whose attribute
// `attr` is its key) as the children of `container`, in that order. A row
// already drawn from the same markup stays as it is (a redraw after a change
// or a scroll by a few rows builds only the rows that differ); the others are
// made anew. The element that had the keyboard focus gets it back when its
// row is drawn again, so that keyboard users keep their place while the list
// moves.
export function redrawRows(container, rows, attr) {
  const focused = document.activeElement;
  const focusKey = container.contains(focused) ? focused.closest(`[${attr}]`)?.getAttribute(attr) : null;
  const old = new Map();
  for (const el of container.children) old.set(el.getAttribute(attr), el);
  const template = document.createElement('template');
  const next = rows.map(([key, html]) => rowElement(old.get(String(key)), html, template));
  placeRows(container, next);
  if (focusKey === null || focusKey === undefined || container.contains(document.activeElement)) return;
  container.querySelector(`[${attr}="${CSS.escape(focusKey)}"]`)?.focus({ preventScroll: true });
}

// Replaces the markup of `container` and gives the focus back to the element
// that had it (matched by `selector` and the attribute `attr`), when it is
// drawn again, so that keyboard users keep their place while the list moves.
export function redrawKeepingFocus(container, html, selector, attr) {
  const focused = document.activeElement;
  const key = container.contains(focused) ? focused.closest(selector)?.getAttribute(attr) : null;
  container.innerHTML = html;
  if (key === null || key === undefined) return;
  container.querySelector(`${selector}[${attr}="${CSS.escape(key)}"]`)?.focus({ preventScroll: true });
}

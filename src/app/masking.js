// "Mask accounts": whether account numbers are shown masked, and the one place
// that masks them for display. Screens that show accounts redraw on a change.
import { maskAccount } from '../core/ach.js';
import { $ } from './dom.js';
import { listenerList } from './state/listeners.js';

let masked = true;
const listeners = listenerList();

export function accountsMasked() {
  return masked;
}

export function setAccountsMasked(on) {
  masked = !!on;
  listeners.notify(masked);
}

// Calls fn(masked) after every change of the setting, in the order of
// subscription; answers the function that ends the subscription.
export const onMaskChange = listeners.subscribe;

// An account number as the screens show it: masked while "Mask accounts" is on.
export function acct(account) {
  const s = account ?? '';
  return masked ? maskAccount(s) : s;
}

// The columns of an account inside a record, masked while "Mask accounts" is
// on: trailing blanks cut, masked, then filled or cut back to the piece's
// length, so every later column stays where it was.
export function acctPiece(piece) {
  if (!masked) return piece;
  const shown = maskAccount(piece.replace(/ +$/, ''));
  return shown.length >= piece.length ? shown.slice(0, piece.length) : shown.padEnd(piece.length);
}

// The top bar's checkbox: on at start-up.
export function wireMaskToggle() {
  const box = $('maskToggle');
  box.checked = true;
  setAccountsMasked(true);
  box.addEventListener('change', () => setAccountsMasked(box.checked));
}

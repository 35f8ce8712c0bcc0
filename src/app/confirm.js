// A question the page asks before it replaces what cannot be brought back (a
// file with changes, a stored vault): a small modal card with the question, a
// "Cancel" button and a button that goes ahead. Escape, Cancel and a click
// beside the card answer no.
//
//   await askToConfirm(question, goAhead)   true when the user goes ahead
import { esc } from './dom.js';

let pending = null;  // the answer of the card shown, while one is

export function askToConfirm(question, goAhead) {
  pending?.(false);  // a new question answers an earlier one no
  const backdrop = document.createElement('div');
  backdrop.className = 'modal-backdrop';
  backdrop.id = 'confirmModal';
  backdrop.innerHTML = '<div class="modal-card" role="alertdialog" aria-modal="true" aria-labelledby="confirmText">'
    + `<p id="confirmText">${esc(question)}</p>`
    + '<div class="modal-actions"><button type="button" id="confirmCancelBtn" class="btn">Cancel</button>'
    + `<button type="button" id="confirmOkBtn" class="btn primary">${esc(goAhead)}</button></div></div>`;
  document.body.appendChild(backdrop);
  return new Promise((resolve) => {
    const keys = (e) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      answer(false);
    };
    function answer(yes) {
      if (pending !== answer) return;
      pending = null;
      window.removeEventListener('keydown', keys, true);
      backdrop.remove();
      resolve(yes);
    }
    pending = answer;
    window.addEventListener('keydown', keys, true);
    backdrop.addEventListener('click', (e) => {
      if (e.target === backdrop) answer(false);
    });
    backdrop.querySelector('#confirmCancelBtn').addEventListener('click', () => answer(false));
    backdrop.querySelector('#confirmOkBtn').addEventListener('click', () => answer(true));
    backdrop.querySelector('#confirmCancelBtn').focus();
  });
}

// Saving the record detail's edited fields (the "Save & Recalculate" button,
// or Enter in any of its inputs) and the routing check-digit fix. Both write
// column ranges of the selected record with updateAchRawLine; the raw view
// then shows the same line where it stood.
import { updateAchRawLine } from '../../core/ach-tools.js';
import { $, toast } from '../dom.js';
import { ask } from '../navigation.js';
import { workspace } from '../state/workspace.js';
import { changeLoadedFile, toastWithWarnings } from './change.js';
import { selection } from './selection.js';

const NUMERIC = new Set(['N', 'AMOUNT']);

// One FieldPatch per input that changes something, in the order of the fields.
export function fieldPatches(inputs) {
  const patches = [];
  for (const input of inputs) {
    const value = input.value;
    if (input.dataset.masked === '1' && value.trim() === '') continue;
    if (input.dataset.orig !== undefined && value === input.dataset.orig) continue;
    const numeric = NUMERIC.has(input.dataset.type);
    patches.push({
      start: Number(input.dataset.start),
      end: Number(input.dataset.end),
      value,
      padChar: numeric ? '0' : ' ',
      align: numeric ? 'right' : 'left',
    });
  }
  return patches;
}

// Where the edited line stood in the raw view, to show it there again.
function viewOf(ln) {
  const scroller = $('rawScroll');
  const row = document.querySelector(`#rawRows .raw-row[data-line="${ln}"]`);
  if (!row || $('tab-raw').hidden) return null;
  const view = scroller.getBoundingClientRect();
  const box = row.getBoundingClientRect();
  const inView = box.bottom > view.top && box.top < view.bottom;
  return inView ? scroller.scrollTop : null;
}

// Selects the edited line again; when it was in view, the view stays where it was.
function showLineAgain(ln, scrollTop) {
  ask('goToLine', ln);
  if (scrollTop === null) return;
  $('rawScroll').scrollTop = scrollTop;
}

function saveLine(ln, patches, label, success) {
  const scrollTop = viewOf(ln);
  return changeLoadedFile(label, {
    compute: () => updateAchRawLine(workspace.analysis, ln, patches),
    done: (r) => {
      showLineAgain(ln, scrollTop);
      toastWithWarnings(success, r.warnings);
    },
    showsTab: true,
  });
}

// The record detail's inputs as patches of the selected line.
export function applyRawDetailEdits() {
  const ln = selection.line;
  if (!ln || !workspace.loaded) return undefined;
  const patches = fieldPatches(document.querySelectorAll('#rawDetail .raw-edit-inp'));
  if (!patches.length) {
    toast('No field changes to save on this line');
    return undefined;
  }
  return saveLine(ln, patches, `Saving line ${ln}…`, `Updated line ${ln} & recalculated totals`);
}

// Writes the check digit into column 12; a refusal (an entry of an IAT or
// ADV batch, whose layout the edits do not write) is shown in a toast.
function fixCheckDigit(cd) {
  const ln = selection.line;
  if (!ln || !workspace.loaded) return;
  const patch = { start: 12, end: 12, value: String(cd), padChar: '0', align: 'right' };
  const scrollTop = viewOf(ln);
  changeLoadedFile(`Fixing line ${ln}…`, {
    compute: () => updateAchRawLine(workspace.analysis, ln, [patch]),
    done: () => {
      showLineAgain(ln, scrollTop);
      toast(`Fixed routing check digit on line ${ln}`);
    },
    showsTab: true,
  });
}

export function wire() {
  const detail = $('rawDetail');
  detail.addEventListener('click', (e) => {
    if (e.target.closest('#rawSaveBtn')) applyRawDetailEdits();
    const fix = e.target.closest('.raw-fix-cd');
    if (fix) fixCheckDigit(fix.dataset.cd);
  });
  detail.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || !e.target.matches('.raw-edit-inp')) return;
    e.preventDefault();
    applyRawDetailEdits();
  });
}

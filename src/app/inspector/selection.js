// The inspector's selected record and highlighted columns, shared by the raw
// view and the record detail: read-only outside this module, changed by
// selectLine and clearSelection.
//
//   selection.line        the selected raw record, 1-based; 0 for none
//   selection.highlight   { line, start?, end? } (frozen), or null
let current = Object.freeze({ line: 0, highlight: null });

export const selection = Object.freeze({
  get line() { return current.line; },
  get highlight() { return current.highlight; },
});

export function selectLine(line, highlight) {
  current = Object.freeze({ line, highlight: highlight ? Object.freeze({ ...highlight }) : null });
}

// A new file starts with nothing selected.
export function clearSelection() {
  selectLine(0, null);
}

// The inspector's selected record and highlighted columns, shared by the raw
// view and the record detail.
export const selection = {
  line: 0,          // selected raw record, 1-based; 0 for none
  highlight: null,  // { line, start?, end? }
};

// A new file starts with nothing selected.
export function clearSelection() {
  selection.line = 0;
  selection.highlight = null;
}

// The inspector state: one record for the page.
export const MAX_ENTRY_ROWS = 250;
export const UNDO_LIMIT = 25;

export const state = {
  fileName: '',
  rawText: '',
  undoStack: [],      // snapshots { name, text }, oldest first
  result: null,       // the AnalysisResult of rawText; a file is loaded while present
  mask: true,         // "Mask accounts"
  selectedLine: 0,    // selected raw record, 1-based; 0 for none
  highlight: null,    // { line, start?, end? }
  lineIssues: null,   // line -> issues of that line, in the result's sorted order
  lineSec: null,      // line -> SEC code of the batch around it ('' elsewhere)
  search: '',         // the entry table's search text
};

// The entry table no longer matches `result` and must be rebuilt before it is shown.
export const flags = { entriesDirty: false };

// The inspector's editing controls: the record detail's saves and check-digit
// fix, the entry editor with the entry table's edit, add and delete buttons,
// and the sidebar's merge and reversal.
import * as entryEditor from './entry-editor.js';
import * as merge from './merge.js';
import * as recordEdits from './record-edits.js';

export function wire() {
  recordEdits.wire();
  entryEditor.wire();
  merge.wire();
}

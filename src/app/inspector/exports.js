// The export menu. Each kind reads the loaded file (and "Mask accounts") when
// the export starts and hands its text to the page's one road for saving a
// text (save-text.js). The long ones (pain.001 XML, the entries and issues
// CSV, the audit report) are made in parts while they are saved, so no export needs one
// string of its whole text; the busy sign shows how far they are, and the
// loaded file cannot change meanwhile (loads wait for the busy state to end).
import { achToPain001Parts, pain001ExportNote } from '../../core/ach-tools.js';
import { entriesCsvParts, issuesCsvParts } from '../../core/csv-parts.js';
import { runBusy } from '../busy.js';
import { $, errorText, toast } from '../dom.js';
import { accountsMasked } from '../masking.js';
import { answer } from '../navigation.js';
import { EXPORT_FAILED, saveText } from '../save-text.js';
import { workspace } from '../state/workspace.js';
import { reportParts } from './report.js';
import { printTabs } from './tabs.js';

// The loaded file's name less its last extension, or "ach-file" when nothing is left.
export function baseName(name) {
  return String(name ?? '').replace(/\.[^.]+$/, '') || 'ach-file';
}

// Parts ({ bytes, done, total }) as UTF-8 bytes, showing their progress and
// letting the page paint between them.
async function* counted(step, parts) {
  for (const part of parts) {
    step.progress(part.done, part.total);
    yield part.bytes;
    await step.breathe();
  }
}

// The same parts; `taken()` runs once the last has been taken.
async function* whenTaken(parts, taken) {
  for await (const part of parts) yield part;
  taken();
}

// Each kind's default name, filter, and contents: build(step) gives the text
// or its parts.
const KINDS = {
  ach: { suffix: '.ach', filter: 'ACH file', ext: 'ach', build: () => workspace.text },
  pain001: {
    suffix: '-pain001.xml',
    filter: 'ISO 20022 pain.001 XML',
    ext: 'xml',
    build: (step) => counted(step,
      achToPain001Parts(workspace.analysis, { maskAccounts: accountsMasked(), fileName: workspace.name })),
    // Told once the document is written: the entries left out (only credits
    // to the receiver are written) and masked accounts.
    note: () => pain001ExportNote(workspace.analysis, { maskAccounts: accountsMasked() }).note,
  },
  report: {
    suffix: '-quillmere-report.html',
    filter: 'HTML report',
    ext: 'html',
    build: (step) => counted(step, reportParts(new Date(), workspace)),
  },
  entries: {
    suffix: '-entries.csv',
    filter: 'CSV',
    ext: 'csv',
    build: (step) => counted(step, entriesCsvParts(workspace.analysis, { maskAccounts: accountsMasked() })),
  },
  issues: {
    suffix: '-issues.csv',
    filter: 'CSV',
    ext: 'csv',
    build: (step) => counted(step, issuesCsvParts(workspace.analysis)),
  },
};

// Why an export failed, in words: a text past the page's string limit (a
// RangeError) or a failure of the core without a message is too large an export.
const TOO_LARGE = 'the export is too large for the page\'s memory.';
function failureText(err) {
  return err instanceof RangeError ? TOO_LARGE : errorText(err, TOO_LARGE);
}

// Saves or prints one export kind; does nothing while no file is loaded or
// while other work holds the page. A failure is reported as "Export failed: "
// and the failure's text.
export async function doExport(kind) {
  if (!workspace.loaded) return;
  if (kind === 'print') {
    // Printing shows both lists, so each tab draws itself first.
    printTabs();
    return;
  }
  const k = KINDS[kind];
  if (!k) return;
  const name = `${baseName(workspace.name)}${k.suffix}`;
  await runBusy(`Exporting ${name}…`, async (step) => {
    try {
      const note = k.note?.() ?? '';
      let written = false;  // a cancelled save dialog takes no part
      await saveText(name, note ? whenTaken(k.build(step), () => { written = true; }) : k.build(step),
        k.filter, k.ext);
      if (written) toast(note, { keep: true });
    } catch (err) {
      toast(EXPORT_FAILED + failureText(err));
    }
  });
}

export function wire() {
  const list = $('exportList');
  const button = $('exportBtn');
  button.addEventListener('click', (e) => {
    e.stopPropagation();
    list.hidden = !list.hidden;
  });
  list.addEventListener('click', (e) => {
    const item = e.target.closest('[data-export]');
    if (item) doExport(item.dataset.export);
  });
  document.addEventListener('click', () => {
    list.hidden = true;
  });
  // Escape closes the menu and leaves the focus on its button.
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || list.hidden) return;
    const inside = list.contains(document.activeElement);
    list.hidden = true;
    if (inside) button.focus();
  });
  $('quickCsvBtn').addEventListener('click', () => doExport('entries'));
  answer('export', doExport);
}

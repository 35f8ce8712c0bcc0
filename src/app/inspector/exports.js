// The export menu: each kind builds its text once, when the export starts and
// before any dialog opens (the loaded text itself for the ACH file), and hands
// it to the page's one road for saving a text (save-text.js).
import { achToPain001, entriesToCsv, issuesToCsv } from '../../core/ach-tools.js';
import { $, toast } from '../dom.js';
import { accountsMasked } from '../masking.js';
import { answer } from '../navigation.js';
import { saveText } from '../save-text.js';
import { workspace } from '../workspace.js';
import { buildReport } from './report.js';
import { printTabs } from './tabs.js';

// The loaded file's name less its last extension, or "ach-file" when nothing is left.
export function baseName(name) {
  return String(name ?? '').replace(/\.[^.]+$/, '') || 'ach-file';
}

// Each kind's default name, contents and filter.
const KINDS = {
  ach: { suffix: '.ach', filter: 'ACH file', ext: 'ach', build: () => workspace.text },
  pain001: {
    suffix: '-pain001.xml',
    filter: 'ISO 20022 pain.001 XML',
    ext: 'xml',
    build: () => achToPain001(workspace.analysis, { maskAccounts: accountsMasked(), fileName: workspace.name }),
  },
  report: { suffix: '-quillmere-report.html', filter: 'HTML report', ext: 'html', build: () => buildReport() },
  entries: {
    suffix: '-entries.csv',
    filter: 'CSV',
    ext: 'csv',
    build: () => entriesToCsv(workspace.analysis, { maskAccounts: accountsMasked() }),
  },
  issues: { suffix: '-issues.csv', filter: 'CSV', ext: 'csv', build: () => issuesToCsv(workspace.analysis) },
};

async function exportKind(kind) {
  if (kind === 'print') {
    // Printing shows both lists, so each tab draws itself first.
    printTabs();
    return;
  }
  const k = KINDS[kind];
  if (!k) return;
  const name = `${baseName(workspace.name)}${k.suffix}`;
  await saveText(name, k.build(), k.filter, k.ext);
}

// Saves or prints one export kind; does nothing while no file is loaded.
// A failure is reported as "Export failed: " and the failure's text.
export async function doExport(kind) {
  if (!workspace.loaded) return;
  try {
    await exportKind(kind);
  } catch (err) {
    toast(`Export failed: ${failureText(err)}`);
  }
}

function failureText(err) {
  if (typeof err === 'string') return err;
  return err?.message ?? String(err);
}

export function wire() {
  const list = $('exportList');
  $('exportBtn').addEventListener('click', (e) => {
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
  $('quickCsvBtn').addEventListener('click', () => doExport('entries'));
  answer('export', doExport);
}

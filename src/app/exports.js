// The export menu and the page's one road for saving a text, `saveText`:
// inside the desktop shell the native save dialog and `save_text_file`,
// elsewhere a browser download.
//
// Large outputs: each export builds its text once (the loaded text itself for
// the ACH file) and hands that one string on. The download road turns it into
// a Blob, the one further copy, and nothing else keeps a reference to either
// beyond the save.
import { core } from './core.js';
import { $, toast } from './dom.js';
import { flags, state } from './state.js';
import { renderEntries } from './entries-table.js';
import { shownTab, switchTab } from './tabs.js';
import { view } from './views.js';
import { buildReport } from './report.js';

export const DOWNLOAD_RELEASE_MS = 1000;

// The loaded file's name less its last extension, or "ach-file" when nothing is left.
export function baseName(name) {
  return String(name ?? '').replace(/\.[^.]+$/, '') || 'ach-file';
}

// The shell bridge when it offers both the save dialog and command calls.
function nativeBridge() {
  const bridge = window.__QUILLMERE__;
  if (bridge && typeof bridge.invoke === 'function' && typeof bridge.dialog?.save === 'function') return bridge;
  return null;
}

function download(fileName, contents) {
  const url = URL.createObjectURL(new Blob([contents], { type: 'text/plain' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_RELEASE_MS);
}

// Saves `contents` under a name the user picks (native), or downloads it.
// Resolves when written, cancelled or the download started; rejects with the
// dialog's or the command's failure.
export async function saveText(defaultName, contents, filterName, extension) {
  const bridge = nativeBridge();
  if (!bridge) {
    download(defaultName, contents);
    return;
  }
  const path = await bridge.dialog.save({
    defaultPath: defaultName,
    filters: [{ name: filterName, extensions: [extension] }],
  });
  if (!path) return;
  await bridge.invoke('save_text_file', { path, contents });
  toast(`Saved ${path}`);
}

// Each kind's default name, contents and filter. Contents are built when the
// export starts, before any dialog opens.
const KINDS = {
  ach: { suffix: '.ach', filter: 'ACH file', ext: 'ach', build: () => state.rawText },
  pain001: {
    suffix: '-pain001.xml',
    filter: 'ISO 20022 pain.001 XML',
    ext: 'xml',
    build: () => core.achToPain001(state.result, { maskAccounts: state.mask, fileName: state.fileName }),
    available: () => typeof core.achToPain001 === 'function',
    missing: 'ISO 20022 pain.001 export is not available in this version yet.',
  },
  report: { suffix: '-quillmere-report.html', filter: 'HTML report', ext: 'html', build: () => buildReport() },
  entries: {
    suffix: '-entries.csv',
    filter: 'CSV',
    ext: 'csv',
    build: () => core.entriesToCsv(state.result, { maskAccounts: state.mask }),
  },
  issues: { suffix: '-issues.csv', filter: 'CSV', ext: 'csv', build: () => core.issuesToCsv(state.result) },
};

// Prints the inspector with the print style, then shows the tab that was shown.
export function printInspector() {
  const tab = shownTab();
  if (flags.entriesDirty) {
    renderEntries();
    flags.entriesDirty = false;
  }
  window.print();
  switchTab(tab);
}

async function exportKind(kind) {
  if (kind === 'print') {
    printInspector();
    return;
  }
  const k = KINDS[kind];
  if (!k) return;
  if (k.available && !k.available()) {
    toast(k.missing);
    return;
  }
  const name = `${baseName(state.fileName)}${k.suffix}`;
  await saveText(name, k.build(), k.filter, k.ext);
}

// Saves or prints one export kind; does nothing while no file is loaded.
// A failure is reported as "Export failed: " and the failure's text.
export async function doExport(kind) {
  if (!state.result) return;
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

export function wireExports() {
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
  Object.assign(view, { doExport });
}

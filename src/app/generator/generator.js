// The CSV-to-ACH screen: bank and batch settings on the left; on the right a
// CSV file or the sample, its column mapping, a status box that says at every
// change whether the file can be generated (or what to fix), "Generate &
// Inspect" and "Save .ach file…".
//
// The loaded CSV's rows stay in the core (a CsvTable, csvState.rows): the preview runs the
// whole generator on every keystroke, and sends nothing but the settings.
// `csvState.lastGenerated` is the last preview's result, kept in the core too;
// its text is read only when it is loaded or saved.
import { SAMPLE_CSV, csvTableToAch, openCsvTable } from '../../core/ach-tools.js';
import { $, esc, toast } from '../dom.js';
import { ENTRY_MSG } from '../entry-messages.js';
import { goHome, showScreen } from '../frame.js';
import { loadText, MAX_FILE_BYTES, readWholeText } from '../loading.js';
import { messageListHtml } from '../message-list.js';
import { answer } from '../navigation.js';
import { saveText } from '../save-text.js';
import { buildMapping, readMapping } from './mapping.js';
import { readConfig, takeFields, wireSettings } from './settings.js';

export const SAMPLE_NAME = 'sample-payroll.csv';
const SHOWN_ERRORS = 8;

// What csvState reads; only this module changes it.
const csv = {
  headers: [],
  rows: null,          // the data rows, kept in the core (a CsvTable); null until a CSV is loaded
  fileName: '',
  lastGenerated: null, // GeneratedFile of the last preview
};

export const csvState = Object.freeze({
  get headers() { return csv.headers; },
  get rows() { return csv.rows; },
  get fileName() { return csv.fileName; },
  get lastGenerated() { return csv.lastGenerated; },
});

const rowCount = () => csvState.rows?.rowCount ?? 0;

// ---- Preview -------------------------------------------------------------------

function statusMarkup(result) {
  if (result.summaryLabel !== undefined) {
    return `<div class="ok">✓ Ready to generate: ${esc(result.summaryLabel)}</div>`;
  }
  const list = messageListHtml({ texts: result.firstErrors, total: result.errorCount, unlisted: result.unlisted }, SHOWN_ERRORS);
  return `<div class="err"><b>${result.errorCount} issue(s) to fix:</b>${list}</div>`;
}

// Runs the generator over the loaded rows with the mapping and settings as
// they stand, and shows whether the file is ready. Nothing before a CSV is loaded.
export function refreshCsvPreview() {
  if (!rowCount()) return;
  const result = csvTableToAch(csvState.rows, readMapping(), readConfig(), new Date(), SHOWN_ERRORS);
  csv.lastGenerated?.release();
  csv.lastGenerated = result;
  showResult(result);
}

function showResult(result) {
  const ready = result.errorCount === 0 && result.summaryLabel !== undefined;
  $('csvGenerateBtn').disabled = !ready;
  $('csvSaveBtn').disabled = !ready;
  $('csvStatus').innerHTML = statusMarkup(result);
}

// ---- Loading a CSV ---------------------------------------------------------------

// Resolves once a frame has been drawn: a busy state set before shows while the work that follows blocks.
const nextFrame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));

// Marks the data card busy while a large CSV is read, so the wait shows.
async function whileReading(name, work) {
  const label = $('csvFileLabel');
  const before = label.textContent;
  const card = label.closest('.csv-card');
  label.textContent = `Reading ${name}…`;
  card.setAttribute('aria-busy', 'true');
  $('csvPickBtn').disabled = true;
  $('csvSampleBtn').disabled = true;
  await nextFrame();
  try {
    if (!work()) label.textContent = before;
  } finally {
    card.removeAttribute('aria-busy');
    $('csvPickBtn').disabled = false;
    $('csvSampleBtn').disabled = false;
  }
}

// Reads a CSV and maps its columns; an empty one (no header or no data rows)
// is refused and the screen stays as it was. Returns whether it loaded.
export function loadCsvText(name, text) {
  let table;
  try {
    table = openCsvTable(text);
  } catch (err) {
    toast(err.message);
    return false;
  }
  if (!table) {
    toast('CSV file appears empty or missing data rows.');
    return false;
  }
  csv.rows?.release();
  Object.assign(csv, { headers: Object.freeze([...table.headers]), rows: table, fileName: String(name) });
  $('csvFileLabel').textContent = `${csvState.fileName} (${table.rowCount} rows)`;
  buildMapping(table.headers, refreshCsvPreview);
  refreshCsvPreview();
  return true;
}

async function loadPickedFile(input) {
  const file = input.files?.[0];
  input.value = '';  // the same file can be picked again
  if (!file) return;
  if (file.size > MAX_FILE_BYTES) {
    toast(ENTRY_MSG.csvTooLarge);
    return;
  }
  let text;
  try {
    text = await readWholeText(file);
  } catch {
    toast(`Could not read ${file.name}.`);
    return;
  }
  await whileReading(file.name, () => loadCsvText(file.name, text));
}

// ---- Output --------------------------------------------------------------------

// The loaded CSV's name with its last extension replaced by ".ach".
export function outputName(fileName) {
  return `${fileName.replace(/\.[^.]+$/, '')}.ach`;
}

// The last preview's file, written now and read by `read` (its text, or
// held() for the workspace to analyse it where the core holds it). A large
// one takes a moment: the button says so in the frame drawn before. Empty
// when there is none or writing refused a value, which the status box then lists.
async function generated(button, label, read) {
  if (!csvState.lastGenerated || button.disabled) return null;
  const before = button.textContent;
  button.textContent = label;
  await nextFrame();
  button.textContent = before;  // shown once the work below is done
  const result = csvState.lastGenerated;  // the latest preview: a keystroke may have come meanwhile
  if (result?.summaryLabel === undefined) return null;
  const out = read(result);
  if (!out) showResult(result);
  return out;
}

async function generateAndInspect() {
  const file = await generated($('csvGenerateBtn'), 'Generating…', (result) => result.held());
  if (!file) return;
  const name = outputName(csvState.fileName);
  loadText(name, file);
  toast(`Generated ${name}`);
}

async function saveAch() {
  const text = await generated($('csvSaveBtn'), 'Writing…', (result) => result.text);
  if (!text) return;
  try {
    await saveText(outputName(csvState.fileName), text, 'ACH file', 'ach');
  } catch (err) {
    toast(`Save failed: ${err?.message ?? err}`);
  }
}

// ---- The screen's contract ---------------------------------------------------------

// Shows the screen as it was left; the preview is not run again.
export function openCsvGen() {
  showScreen('csvGen', 'csv', 'CSV → ACH Converter');
}

export const show = openCsvGen;

// "← Dashboard".
export function closeCsvGen() {
  goHome();
}

// Wires the screen once at start-up: the settings card (its lists, the
// default effective date, its events) and the CSV card.
export function initCsvGen() {
  wireSettings(refreshCsvPreview);
  for (const id of ['csvGenBtn', 'csvGenBtn2']) $(id).addEventListener('click', openCsvGen);
  $('csvCloseBtn').addEventListener('click', closeCsvGen);
  const input = $('csvFileInput');
  $('csvPickBtn').addEventListener('click', () => input.click());
  input.addEventListener('change', () => loadPickedFile(input));
  $('csvSampleBtn').addEventListener('click', () => whileReading(SAMPLE_NAME, () => loadCsvText(SAMPLE_NAME, SAMPLE_CSV)));
  $('csvGenerateBtn').addEventListener('click', generateAndInspect);
  $('csvSaveBtn').addEventListener('click', saveAch);
  answer('refreshCsvPreview', () => {
    takeFields();
    refreshCsvPreview();
  });
}

export const wire = initCsvGen;

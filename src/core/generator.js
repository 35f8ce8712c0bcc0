// The generator for the page, served from the core's WebAssembly module.
//
//   BANK_PRESETS                      { key: { label, destRouting, destName, balancedOffset } },
//                                     in the order the preset lists show them
//   csvToAch(rows, map, config, now?) a GenerateResult for rows of text cells
//   buildPrenoteBatch(rows, config, now?)
//                                     a $0.00 prenote file for seven-cell rows: a
//                                     GenerateResult whose `file` (a ChangedText of
//                                     changed-text.js) is held in the core for
//                                     workspace.load to analyse where it is (null when
//                                     the checks or writing refused), `text` reading it
//                                     on request
//
// GenerateResult: { text, errors, entryCount, totalCreditCents, totalDebitCents,
// summaryLabel (on success only) }. `map` is a ColumnMap { nameCol, routingCol,
// accountCol, amountCol, typeCol, idCol, addendaCol } (missing members take 0 to 6
// in that order); `config` a GeneratorConfig of form texts plus `balancedOffset`.
// `now` (a Date or a time in milliseconds, the present moment by default) gives the
// file creation date and time on the local clock.
//
// The CSV converter re-runs the generator on every keystroke over tables of up to
// hundreds of thousands of rows, so its rows stay in the core:
//   openCsvTable(text)               a CsvTable { headers, rowCount, rows(from, count),
//                                    lines(from, count) (the line of the file each row
//                                    starts on), release() }, or null when the text has no header
//                                    row or no data rows; throws a CsvRefused with the
//                                    core's sentence when it reads no table: a row of
//                                    more than 1,000 cells, or a table that does not
//                                    fit in the core's memory
//   csvTableToAch(table, map, config, now?, errorLimit?)
//                                    a GeneratedFile: the GenerateResult kept in the core,
//                                    its text written and read on first use, its full
//                                    message list read on first use;
//                                    `firstErrors` holds at most `errorLimit` messages and
//                                    `errorCount` counts them all, `unlisted` the rest by
//                                    kind ([{ kind, count }], the kind's text with "…" for
//                                    each value; only those messages are kept, so `errors`
//                                    gives the first `errorLimit`); release() frees it.
//   new RowTable()                   rows of text cells the page holds (the wizard's
//                                    recipients) kept in the core between previews:
//                                    update(rows) sends only the rows between the first and
//                                    the last that differ from the last update's (and tells
//                                    whether any did); after one that did, `lastChange`
//                                    holds { removed, added }: the rows it took out and the
//                                    rows it put in their place, as given (every row, for the
//                                    first update);
//                                    csvTableToAch takes it as it takes a CsvTable
//   file.held()                      a GeneratedFile's text held in the core as a ChangedText
//                                    (changed-text.js), for workspace.load to analyse where it
//                                    is; null when writing refused a value (`text` is then '')
//
// A GenerateResult and a GeneratedFile also carry `creditCount`, `debitCount` and
// `prenoteCount`: the entries the totals hold, counted by their transaction codes
// (the balancing offset entry included).
//
//   dollarInput(text)                a typed amount with two decimals ("$1,250" gives
//                                    "1250.00"), or null: the core's reading of dollar
//                                    text, thousands separators only where they are ones
import { CoreHandle, invoke, timeStampOrNow, toolValue, valueOf } from './wasm-loader.js';
import { ChangedText, withFile } from './changed-text.js';

const ALL = 0xffffffff;  // no limit on the messages sent with a result

export const BANK_PRESETS = Object.freeze(Object.fromEntries(valueOf(invoke('bankPresets'))
  .map(({ key, ...preset }) => [key, Object.freeze(preset)])));

// A column as the core reads it: a whole number, else -1; left out when not given.
function column(value) {
  if (value === undefined || value === null) return undefined;
  const col = Number(value);
  return Number.isInteger(col) ? col : -1;
}

// The column map by name; a member left out takes the core's default.
function mapOf(map) {
  const out = {};
  for (const key in map ?? {}) out[key] = column(map[key]);
  return out;
}

// The settings by name: each a text, and the switch.
function configOf(config, balancedOffset = !!config?.balancedOffset) {
  const out = {};
  for (const key in config ?? {}) out[key] = String(config[key] ?? '');
  out.balancedOffset = balancedOffset;
  return out;
}

// Rows as one text: per row its cell count, per cell its length and the cell,
// each count followed by U+001F (cells may hold any character).
function packRows(rows) {
  let packed = '';
  for (const row of rows ?? []) {
    const cells = row ?? [];
    packed += `${cells.length}\u001f`;
    for (let i = 0; i < cells.length; i++) {
      const cell = String(cells[i] ?? '');
      packed += `${cell.length}\u001f${cell}`;
    }
  }
  return packed;
}

const releaseGenerated = (generated) => valueOf(invoke('generatedRelease', { generated }));
const releaseTable = (table) => valueOf(invoke('csvTableRelease', { table }));

export class GeneratedFile extends CoreHandle {
  constructor(head) {
    super(head.handle, releaseGenerated, 'This generated file was released.');
    this.entryCount = head.entryCount;
    this.totalCreditCents = head.totalCreditCents;
    this.totalDebitCents = head.totalDebitCents;
    this.creditCount = head.creditCount;
    this.debitCount = head.debitCount;
    this.prenoteCount = head.prenoteCount;
    if (head.summaryLabel !== null) this.summaryLabel = head.summaryLabel;
    this.errorCount = head.errorCount;
    this.firstErrors = head.errors;
    this.unlisted = head.unlisted ?? [];
    this._errors = head.errors.length === head.errorCount ? head.errors : null;
    this._text = head.summaryLabel === null ? '' : null;
  }

  get errors() {
    this._errors ??= valueOf(invoke('generatedErrors', { generated: this._live() }));
    return this._errors;
  }

  // A preview's text is written on first use; when writing refuses a value the
  // text is empty, and the result turns into a failure with that message.
  get text() {
    if (this._text === null) {
      this._text = valueOf(invoke('generatedText', { generated: this._live() }));
      if (!this._text) this._refused();
    }
    return this._text;
  }

  held() {
    if (this._text !== null) return this._text ? ChangedText.ofString(this._text) : null;
    if (valueOf(invoke('generatedHold', { generated: this._live() }, { holds: true }))) return ChangedText.held();
    this._text = '';
    this._refused();
    return null;
  }

  _refused() {
    this._errors = valueOf(invoke('generatedErrors', { generated: this.handle }));
    this.errorCount = this._errors.length;
    this.firstErrors = this._errors.slice(0, this.firstErrors.length || 1);
    this.unlisted = [];
    delete this.summaryLabel;
  }

  // A GenerateResult whose `file` is the text held in the core (held()), read on request.
  toHeldResult() {
    const file = this.held();
    const { errors, entryCount, totalCreditCents, totalDebitCents, creditCount, debitCount, prenoteCount } = this;
    const result = withFile({
      errors, entryCount, totalCreditCents, totalDebitCents, creditCount, debitCount, prenoteCount,
    }, file);
    if (this.summaryLabel !== undefined) result.summaryLabel = this.summaryLabel;
    return result;
  }

  // A plain GenerateResult (reads the text and the messages).
  toResult() {
    const {
      text, errors, entryCount, totalCreditCents, totalDebitCents, creditCount, debitCount, prenoteCount,
    } = this;
    const result = {
      text, errors, entryCount, totalCreditCents, totalDebitCents, creditCount, debitCount, prenoteCount,
    };
    if (this.summaryLabel !== undefined) result.summaryLabel = this.summaryLabel;
    return result;
  }
}

// The GeneratedFile of rows, read by `read` (toResult or toHeldResult) and released.
function fromRows(rows, args, read) {
  const file = new GeneratedFile(toolValue(invoke('generateFromRows', args, { texts: [packRows(rows)] })));
  try {
    return read(file);
  } finally {
    file.release();
  }
}

export function csvToAch(rows, map, config, now) {
  const args = { map: mapOf(map), config: configOf(config), now: timeStampOrNow(now), errorLimit: ALL };
  return fromRows(rows, args, (file) => file.toResult());
}

export function buildPrenoteBatch(rows, config, now) {
  const args = { prenote: true, config: configOf(config, false), now: timeStampOrNow(now), errorLimit: ALL };
  return fromRows(rows, args, (file) => file.toHeldResult());
}

// A CSV text the core read no table from (too wide a row, or too large for
// its memory); its message is meant for the user.
export class CsvRefused extends Error {}

export class CsvTable extends CoreHandle {
  constructor(head) {
    super(head.handle, releaseTable, 'This CSV table was released.');
    this.headers = head.headers;
    this.rowCount = head.rowCount;
  }

  // Rows `from` to `from + count` as lists of cells.
  rows(from = 0, count = this.rowCount) {
    return valueOf(invoke('csvTableRows', { table: this._live(), from, count }));
  }

  // The lines of the file on which rows `from` to `from + count` start (1-based).
  lines(from = 0, count = this.rowCount) {
    return valueOf(invoke('csvTableLines', { table: this._live(), from, count }));
  }
}

const sameRow = (a, b) => a.length === b.length && a.every((cell, i) => cell === b[i]);

export class RowTable extends CsvTable {
  constructor() {
    super({ handle: 0, headers: [], rowCount: 0 });
    this._sent = [];  // the rows of the last update, as given
    this.lastChange = { removed: [], added: [] };
  }

  // `rows` are lists of cells; they are kept as given, so they must not change afterwards.
  update(rows) {
    const next = Array.from(rows ?? []);
    const old = this._sent;
    const common = Math.min(old.length, next.length);
    let start = 0;
    while (start < common && sameRow(old[start], next[start])) start++;
    let end = 0;
    while (end < common - start && sameRow(old[old.length - 1 - end], next[next.length - 1 - end])) end++;
    if (this.handle && start === next.length && start === old.length) return false;
    const added = next.slice(start, next.length - end);
    const spliced = invoke('csvTableSplice', { table: this.handle, at: start, removed: old.length - start - end },
      { texts: [packRows(added)] });
    // When memory runs out the core has let the table go: every row is sent again next time.
    this._adopt(spliced.ok ? spliced.value : 0);
    this._sent = this.handle ? next : [];
    this.rowCount = this._sent.length;
    if (!spliced.ok) throw new RangeError(spliced.error);
    this.lastChange = { removed: old.slice(start, old.length - end), added };
    return true;
  }

  release() {
    super.release();
    this._sent = [];
    this.rowCount = 0;
    this.lastChange = { removed: [], added: [] };
  }
}

export function openCsvTable(text) {
  const opened = invoke('csvTableOpen', {}, { texts: [text] });
  if (!opened.ok) throw new CsvRefused(opened.error);
  const table = new CsvTable(opened.value);
  if (table.headers.length && table.rowCount) return table;
  table.release();
  return null;
}

export function csvTableToAch(table, map, config, now, errorLimit = ALL) {
  if (!(table instanceof CsvTable)) throw new TypeError('Expected a CsvTable from openCsvTable.');
  const limit = Math.max(0, Math.min(ALL, Math.trunc(errorLimit) || 0));
  return new GeneratedFile(toolValue(invoke('generateFromTable', {
    table: table._live(), map: mapOf(map), config: configOf(config), now: timeStampOrNow(now), errorLimit: limit,
  })));
}

export function dollarInput(text) {
  return valueOf(invoke('dollarInput', { text: String(text ?? '') }));
}

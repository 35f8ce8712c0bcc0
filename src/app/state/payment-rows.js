// Payment rows: the vault's payees and the wizard's recipients are both rows of
// a payment list (name, routing, account, amount, type, ID, memo). This module
// holds what both do with them: the checks of a new row and of an amount edit,
// the reading of a CSV payment list, and the tally of a list by debits,
// credits and prenotes.
//
//   digitsOf(text)                    the digits of a text
//   checkNewRow({ routing, amount, type })
//                                     { routing, amount } (nine digits, two decimals)
//                                     or { fault }: 'routing', 'amount' or 'prenote'
//   checkAmountEdit(text, type)       { amount } or { fault }: 'editAmount' or 'editPrenote'
//                                     (the faults name ENTRY_MSG's texts, entry-messages.js;
//                                     each screen words 'amount' itself)
//   paymentColumns(headers, extra)    each value's column in a CSV payment list
//   paymentOfRow(row, cols, readAmount)
//                                     { payment }: the row's name, routing, account, amount,
//                                     type and ID, or { fault } ('name', 'account', 'amount'
//                                     or 'routing') when it is no payment
//   strippedAmount, validAmount       the two ways a list's amount cell is read
//   readPaymentRows(table, step, take)
//                                     every row of a CsvTable through take(row, line), in
//                                     chunks; line: the line of the file the row starts on
//   paymentRow(payment)               the seven cells the generator reads
//   kindOf(type)                      'prenote', 'debit' or 'credit'
//   emptyTally / tallyRows / followTally / withOffset
//                                     the counts and cent sums by kind; the amount reader
//                                     (looseCents or decimalCents) is a parameter
import { isValidRouting } from '../../core/ach.js';
import { headerColumns } from '../csv-headers.js';
import { parseValidDollarInput, stripMoneyText } from '../money.js';

const text = (value) => String(value ?? '');

export const digitsOf = (value) => text(value).replace(/\D/g, '');

// ---- checks

export function checkNewRow({ routing, amount, type }) {
  const digits = digitsOf(routing);
  if (!isValidRouting(digits)) return { fault: 'routing' };
  const dollars = parseValidDollarInput(text(amount).trim());
  if (dollars === null) return { fault: 'amount' };
  if (type === 'prenote' && Number(dollars) !== 0) return { fault: 'prenote' };
  return { routing: digits, amount: dollars };
}

// A row of type "prenote" (exactly) carries $0.00.
export function checkAmountEdit(typed, type) {
  const amount = parseValidDollarInput(typed);
  const prenote = type === 'prenote';
  if (amount === null || (prenote && Number(amount) !== 0)) return { fault: prenote ? 'editPrenote' : 'editAmount' };
  return { amount };
}

// ---- CSV payment lists

// Each value, the header words that find its column, and its column without one (-1: none).
const COLUMNS = Object.freeze([
  ['name', ['name', 'employee', 'vendor', 'payee'], 0],
  ['routing', ['routing', 'aba', 'transit'], 1],
  ['account', ['account', 'acct'], 2],
  ['amount', ['amount', 'amt', 'pay'], 3],
  ['type', ['type', 'dir', 'code'], -1],
  ['id', ['id', 'emp', 'inv'], -1],
]);

// { name, routing, ... }: each value is found on its own, so one header can
// serve several. `extra` adds values of the same form.
export function paymentColumns(headers, extra = []) {
  return headerColumns(headers, [...COLUMNS, ...extra]);
}

// The row's cell at `col`, or undefined when there is no column or the row is too short.
export const cellAt = (row, col) => (col >= 0 && col < row.length ? text(row[col]) : undefined);

// A list's amount cell as the vault keeps it: "$", "," and white space
// removed, not validated; "0.00" when the row has no such cell.
export const strippedAmount = (cell) => (cell === undefined ? '0.00' : stripMoneyText(cell));

// A list's amount cell as the wizard takes it: two decimals, or null for no
// amount; a row too short to have the cell counts as 0.
export const validAmount = (cell) => parseValidDollarInput(cell ?? '0');

// A fault when the row lacks a name, an account, an amount (readAmount gives
// null) or a valid routing number, checked in that order. The name is trimmed
// and in upper case, the routing its digits, the account trimmed, the type
// "credit" when empty, the ID in upper case.
export function paymentOfRow(row, cols, readAmount) {
  const routing = digitsOf(cellAt(row, cols.routing));
  const name = (cellAt(row, cols.name) ?? '').trim().toUpperCase();
  const account = (cellAt(row, cols.account) ?? '').trim();
  const amount = readAmount(cellAt(row, cols.amount));
  if (!name) return { fault: 'name' };
  if (!account) return { fault: 'account' };
  if (amount === null) return { fault: 'amount' };
  if (!isValidRouting(routing)) return { fault: 'routing' };
  return {
    payment: {
      name, routing, account, amount,
      type: cellAt(row, cols.type) || 'credit',
      id: (cellAt(row, cols.id) ?? '').toUpperCase(),
    },
  };
}

// What makes two payments the same for the imports' duplicate word: routing,
// account and amount (in cents, however the amount is written).
export const paymentKey = (p) => `${text(p.routing)}|${text(p.account).trim()}|${looseCents(p.amount)}`;

const CSV_CHUNK = 2000;

// Gives every row of `table` to `take`, in chunks that report to the busy
// sign's `step` how far the reading got, so a large list shows its progress.
export async function readPaymentRows(table, step, take) {
  for (let from = 0; from < table.rowCount; from += CSV_CHUNK) {
    step.progress(from, table.rowCount);
    await step.breathe();
    const count = Math.min(CSV_CHUNK, table.rowCount - from);
    const lines = table.lines(from, count);
    table.rows(from, count).forEach((row, k) => take(row, lines[k]));
  }
}

// ---- the generator's rows

export function paymentRow({ name, routing, account, amount, type, id, addenda }) {
  return [text(name), text(routing), text(account), text(amount), text(type), text(id), text(addenda)];
}

const AMOUNT = 3;  // the cells of a row that the tally reads
const TYPE = 4;

// ---- the tally

const PRENOTE_CODES = new Set(['23', '28', '33', '38']);
const DEBIT_CODES = new Set(['27', '37']);

// A type is compared trimmed and in lower case.
export function kindOf(type) {
  const t = text(type).trim().toLowerCase();
  if (t.includes('prenote') || PRENOTE_CODES.has(t)) return 'prenote';
  if (t.includes('deb') || DEBIT_CODES.has(t)) return 'debit';
  return 'credit';
}

// The vault's amount reader: "$", "," and white space removed, read as a
// number; 0 when it is none. Number() reads a text the same way whenever it
// reads it at all (it skips white space at the ends; "$", "," or white space
// inside make it fail), so the stripping runs only for the texts that fail.
export function looseCents(amount) {
  const s = text(amount);
  let value = Number(s);
  if (Number.isNaN(value)) value = Number(stripMoneyText(s));
  return Number.isFinite(value) ? Math.round(value * 100) : 0;
}

const DECIMAL = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?\s*$/i;

// The wizard's amount reader: a decimal number, blanks around it allowed; 0
// when it is none.
export function decimalCents(amount) {
  const s = text(amount);
  return DECIMAL.test(s) ? Math.round(Number(s) * 100) : 0;
}

// Counts and sums by kind; `magnitude` adds up every amount added or taken
// away, whatever its sign: while it is a safe integer, so is every partial sum,
// and the sums are exact.
export const emptyTally = () => ({ debit: 0, debitCents: 0, credit: 0, creditCents: 0, prenote: 0, magnitude: 0 });

// Adds the rows' counts and sums by kind to `t` (`sign` -1 takes them away); a
// prenote's amount is not summed.
export function tallyRows(t, rows, centsOf, sign = 1) {
  for (const row of rows) {
    const kind = kindOf(row[TYPE]);
    if (kind === 'prenote') {
      t.prenote += sign;
      continue;
    }
    const cents = centsOf(row[AMOUNT]);
    t.magnitude += Math.abs(cents);
    if (kind === 'debit') {
      t.debit += sign;
      t.debitCents += sign * cents;
    } else {
      t.credit += sign;
      t.creditCents += sign * cents;
    }
  }
  return t;
}

// The tally of `rows` after a RowTable's update (`change`: { removed, added })
// from the tally `t` of the rows before it (null: none), so a change reads the
// changed rows only. Once the sums might have lost a cent (amounts of
// trillions), the rows are counted again from the start, in their order, as a
// first count does.
export function followTally(t, change, rows, centsOf) {
  const next = tallyRows(tallyRows({ ...(t ?? emptyTally()) }, change.removed, centsOf, -1), change.added, centsOf);
  return next.magnitude <= Number.MAX_SAFE_INTEGER ? next : tallyRows(emptyTally(), rows, centsOf);
}

// With the balancing offset entry of a file whose checks passed (a
// GeneratedFile): the one the generator added beyond the rows' own sum.
export function withOffset(t, result) {
  if (!result || result.errorCount !== 0 || result.summaryLabel === undefined) return t;
  if (result.totalDebitCents > t.debitCents) return { ...t, debit: t.debit + 1, debitCents: result.totalDebitCents };
  if (result.totalCreditCents > t.creditCents) return { ...t, credit: t.credit + 1, creditCents: result.totalCreditCents };
  return t;
}

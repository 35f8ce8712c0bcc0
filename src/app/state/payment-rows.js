// Payment rows: the vault's payees and the wizard's recipients are both rows of
// a payment list (name, routing, account, amount, type, ID, memo). This module
// holds what both do with them: the checks of a new row and of an amount edit,
// the reading of a CSV payment list, and the seven cells the generator reads
// (which counts and sums the file it builds of them).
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
//   validAmount                       how a list's amount cell is read
//   paymentKey(payment)               what makes two payments the same for the imports
//   readPaymentRows(table, step, take)
//                                     every row of a CsvTable through take(row, line), in
//                                     chunks; line: the line of the file the row starts on
//   paymentsOfTable(table, cols, step, report, make)
//                                     the rows as payments: a faulty row reported skipped,
//                                     every other reported taken and made by make
//   paymentRow(payment)               the seven cells the generator reads
import { isValidRouting } from '../../core/ach.js';
import { HEADER_NAMES, headerColumns } from '../csv-headers.js';
import { parseValidDollarInput } from '../money.js';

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

// Each value's header names and words, and its column without one (-1: none).
const COLUMNS = Object.freeze([
  { key: 'name', exact: HEADER_NAMES.name, words: ['name', 'employee', 'vendor', 'payee'], fallback: 0 },
  { key: 'routing', exact: HEADER_NAMES.routing, words: ['routing', 'aba', 'transit'], fallback: 1 },
  { key: 'account', exact: HEADER_NAMES.account, words: ['account', 'acct'], fallback: 2 },
  { key: 'amount', exact: HEADER_NAMES.amount, words: ['amount', 'amt', 'pay'], fallback: 3 },
  { key: 'type', exact: HEADER_NAMES.type, words: ['type', 'dir', 'code'], fallback: -1 },
  { key: 'id', exact: HEADER_NAMES.id, words: ['id', 'emp', 'inv'], fallback: -1 },
]);

// { name, routing, ... }: exact header names first, then header words, never
// one column for two values (csv-headers.js). `extra` adds targets of the same form.
export function paymentColumns(headers, extra = []) {
  return headerColumns(headers, [...COLUMNS, ...extra]);
}

// The row's cell at `col`, or undefined when there is no column or the row is too short.
export const cellAt = (row, col) => (col >= 0 && col < row.length ? text(row[col]) : undefined);

// A list's amount cell as the vault and the wizard take it: two decimals, or
// null for no amount; a row too short to have the cell counts as 0.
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
// account and amount (as the core reads it, however it is written; an amount
// that is none as it stands, trimmed).
export const paymentKey = (p) =>
  `${text(p.routing)}|${text(p.account).trim()}|${parseValidDollarInput(p.amount) ?? text(p.amount).trim()}`;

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

// The payments of `table`'s rows, read with the columns `cols`: a row with a
// fault is reported to `report` as skipped (its line, the fault, its amount
// cell); every other row is reported as taken and becomes
// `make(payment, row, n)`, n counting the rows taken. Answers those, in order.
export async function paymentsOfTable(table, cols, step, report, make) {
  const taken = [];
  await readPaymentRows(table, step, (row, line) => {
    const { payment, fault } = paymentOfRow(row, cols, validAmount);
    if (fault) {
      report.skip(line, fault, cellAt(row, cols.amount));
      return;
    }
    report.take(payment, line);
    taken.push(make(payment, row, taken.length));
  });
  return taken;
}

// ---- the generator's rows

export function paymentRow({ name, routing, account, amount, type, id, addenda }) {
  return [text(name), text(routing), text(account), text(amount), text(type), text(id), text(addenda)];
}

// What the vault's payee import and the wizard's recipient import say besides
// their count: how many rows they skipped, the first few with their line in
// the file and the reason, and the rows taken that repeat a payment already in
// the list (same routing, account and amount), named as possible duplicates.
//
//   const report = new ImportReport(listBefore);
//   report.skip(line, fault, amount)  a row left out (fault of paymentOfRow); for an
//                                     amount that is none, its cell is named
//   report.take(payment, line)        a row taken; repeats are noted
//   report.words()                    the sentences to add to the import's toast
//   report.anything                   whether there is anything to say
import { fmtCount } from './dom.js';
import { paymentKey } from './state/payment-rows.js';

// How many skipped rows and possible duplicates the words name; the rest are counted.
export const NAMED_ROWS = 5;

const REASONS = Object.freeze({
  name: 'no name',
  account: 'no account number',
  amount: 'no valid amount',
  routing: 'invalid routing number',
});

// How much of a refused amount's cell the words show.
const SHOWN_CELL = 40;

// The cell cut to SHOWN_CELL code units, never between the two halves of a character.
function shownCell(cell) {
  if (cell.length <= SHOWN_CELL) return cell;
  const split = /[\uD800-\uDBFF]/.test(cell[SHOWN_CELL - 1]);
  return `${cell.slice(0, split ? SHOWN_CELL - 1 : SHOWN_CELL)}…`;
}

// The reason a row was left out: 'no valid amount ("CarolDavis")' names the cell.
function reason(fault, amount) {
  const words = REASONS[fault] ?? fault;
  return fault === 'amount' && amount !== undefined ? `${words} ("${shownCell(amount)}")` : words;
}

// "line 4: no name; line 9: …; …and 3 more".
function named(items, total) {
  const more = total - items.length;
  return items.join('; ') + (more > 0 ? `; …and ${fmtCount(more)} more` : '');
}

export class ImportReport {
  // `list`: the payments already in the list, against which repeats are found.
  constructor(list) {
    this._keys = new Set(list.map(paymentKey));
    this.skipped = 0;
    this._skipped = [];
    this.duplicates = 0;
    this._duplicates = [];
  }

  skip(line, fault, amount) {
    this.skipped += 1;
    if (this._skipped.length < NAMED_ROWS) this._skipped.push(`line ${fmtCount(line)}: ${reason(fault, amount)}`);
  }

  // A taken payment that repeats one of the list, or one taken before it.
  take(payment, line) {
    const key = paymentKey(payment);
    if (!this._keys.has(key)) {
      this._keys.add(key);
      return;
    }
    this.duplicates += 1;
    if (this._duplicates.length < NAMED_ROWS) this._duplicates.push(`line ${fmtCount(line)}: ${payment.name}`);
  }

  get anything() {
    return this.skipped > 0 || this.duplicates > 0;
  }

  words() {
    const out = [];
    if (this.skipped) {
      out.push(`Skipped ${fmtCount(this.skipped)} row${this.skipped === 1 ? '' : 's'} — `
        + named(this._skipped, this.skipped));
    }
    if (this.duplicates) {
      out.push(`Imported ${fmtCount(this.duplicates)} possible duplicate${this.duplicates === 1 ? '' : 's'} `
        + `(same routing, account and amount as another row of the list) — ${named(this._duplicates, this.duplicates)}`);
    }
    return out;
  }
}

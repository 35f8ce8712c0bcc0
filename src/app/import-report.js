// What the vault's payee import and the wizard's recipient import say besides
// their count: how many rows they skipped, the first few with their line in
// the file and the reason, and the rows taken that repeat a payment already in
// the list (same routing, account and amount), named as possible duplicates.
//
//   const report = new ImportReport(listBefore);
//   report.skip(line, fault)          a row left out (fault of paymentOfRow)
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

  skip(line, fault) {
    this.skipped += 1;
    if (this._skipped.length < NAMED_ROWS) this._skipped.push(`line ${fmtCount(line)}: ${REASONS[fault] ?? fault}`);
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

// Which column of an imported CSV holds each value, guessed from its headers;
// the CSV-to-ACH screen, the Payee Vault and the wizard guess alike.
//
// A target is { key, exact, words, fallback }: the header names that are the
// value's own ("Amount", "Employee ID"), the words a header holding it may
// contain ("amt", "emp"), and its column when no header names it (-1: none).
// The guesses run in three passes, targets in their order within each, and a
// column taken by one target is never given to another:
//   1. a header that is one of the target's exact names (letter case, blanks
//      and marks such as "#" or "." aside);
//   2. a header that contains one of its words, the words in their order (the
//      first word any header contains wins, so "Amount (USD)" is the amount
//      before an earlier "Pay Rate"), then the first such header by position;
//   3. the fallback column, or, when another target has it (or the headers
//      end before it), the first column no target has; none (-1) when every
//      column is taken or the target has no fallback.

// A header as the exact names are written: lower case, each run of characters
// other than letters and digits one blank, no blank at the ends.
const plain = (header) => String(header).toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();

// The exact header names of the values the three screens read.
export const HEADER_NAMES = Object.freeze({
  name: ['name', 'receiver name', 'recipient name', 'payee name', 'employee name', 'vendor name', 'full name',
    'receiver', 'recipient', 'payee', 'employee', 'vendor'],
  routing: ['routing', 'routing number', 'routing no', 'aba', 'aba number', 'aba routing', 'transit',
    'transit number', 'routing transit number', 'bank routing', 'bank routing number'],
  account: ['account', 'account number', 'account no', 'acct', 'acct number', 'acct no', 'dfi account',
    'bank account', 'bank account number'],
  amount: ['amount', 'amt', 'pay', 'payment', 'pay amount', 'payment amount', 'net pay', 'total', 'sum'],
  type: ['type', 'payment type', 'transaction type', 'direction', 'dir', 'code', 'transaction code', 'tx code', 'tc'],
  id: ['id', 'employee id', 'emp id', 'employee number', 'employee no', 'invoice', 'invoice id', 'invoice number',
    'invoice no', 'ref', 'reference', 'receiver id', 'recipient id', 'payee id', 'vendor id', 'identification',
    'identification number'],
  memo: ['addenda', 'addenda note', 'memo', 'note', 'notes', 'description', 'desc', 'remittance'],
  group: ['group', 'dept', 'department', 'category', 'cat'],
});

function firstFree(count, taken, test) {
  for (let col = 0; col < count; col++) if (!taken.has(col) && test(col)) return col;
  return -1;
}

// { key: column } for `targets` over `headers`.
export function headerColumns(headers, targets) {
  const names = headers.map(plain);
  const lower = headers.map((h) => String(h).toLowerCase());
  const taken = new Set();
  const out = {};
  const pass = (find) => {
    for (const t of targets) {
      if (t.key in out) continue;
      const col = find(t);
      if (col < 0) continue;
      out[t.key] = col;
      taken.add(col);
    }
  };
  pass((t) => firstFree(names.length, taken, (col) => t.exact.includes(names[col])));
  pass((t) => {
    for (const w of t.words) {
      const col = firstFree(lower.length, taken, (c) => lower[c].includes(w));
      if (col >= 0) return col;
    }
    return -1;
  });
  pass((t) => {
    if (t.fallback < 0) return -1;
    if (!taken.has(t.fallback) && t.fallback < headers.length) return t.fallback;
    return firstFree(headers.length, taken, () => true);
  });
  for (const t of targets) if (!(t.key in out)) out[t.key] = -1;
  return out;
}

// The ACH code tables for the page, served from the core module. Lookups are
// exact and case-sensitive: plain objects without a prototype, keyed by code.
import { invoke, valueOf } from './wasm-loader.js';

const tables = valueOf(invoke('codeTables'));

function table(pairs) {
  const out = Object.create(null);
  for (const [code, description] of pairs) out[code] = description;
  return Object.freeze(out);
}

export const TRANSACTION_CODES = Object.create(null);
for (const { code, ...row } of tables.transactionCodes) TRANSACTION_CODES[code] = Object.freeze(row);
Object.freeze(TRANSACTION_CODES);

export const SERVICE_CLASS_CODES = table(tables.serviceClassCodes);
export const SEC_CODES = table(tables.secCodes);
export const RETURN_REASON_CODES = table(tables.returnReasonCodes);
export const SINGLE_ADDENDA_SEC = Object.freeze(new Set(tables.singleAddendaSec));
export const DEBIT_ONLY_SEC = Object.freeze(new Set(tables.debitOnlySec));

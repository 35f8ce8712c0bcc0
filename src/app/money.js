// Dollar amounts as users type them, shared by the Payee Vault and the wizard;
// the core reads them (core/generator.js), as it reads the generator's amounts.
import { dollarInput } from '../core/generator.js';

// The text with every "$", "," and white-space character removed.
export function stripMoneyText(raw) {
  return String(raw ?? '').replace(/[$,\s]/g, '');
}

// "1,250" -> "1250.00", "$ 5.5" -> "5.50", "007.5" -> "7.50"; null for anything
// that is not digits with at most two decimals (".5", "12.", "-1", "1e3", ""),
// for a comma that is no thousands separator ("12,50", "1,2345"), and for
// amounts of 10^21 or more.
export function parseValidDollarInput(raw) {
  return dollarInput(raw);
}

// Dollar amounts as users type them, shared by the Payee Vault and the wizard.

// The text with every "$", "," and white-space character removed.
export function stripMoneyText(raw) {
  return String(raw ?? '').replace(/[$,\s]/g, '');
}

// "1,250" -> "1250.00", "$ 5.5" -> "5.50", "007.5" -> "7.50"; null for anything
// that is not digits with at most two decimals (".5", "12.", "-1", "1e3", ""), and
// for amounts of 10^21 or more, which have no two-decimal form as a number.
const LARGEST = 1e21;

export function parseValidDollarInput(raw) {
  const text = stripMoneyText(raw);
  if (!/^\d+(?:\.\d{1,2})?$/.test(text)) return null;
  const value = Number(text);
  return Number.isFinite(value) && value >= 0 && value < LARGEST ? value.toFixed(2) : null;
}

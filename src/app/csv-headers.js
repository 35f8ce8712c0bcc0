// Which column of an imported CSV holds each value, guessed from its headers;
// the CSV-to-ACH screen, the Payee Vault and the wizard guess alike.

// The first header, by position, that contains one of `words` in any letter
// case; `fallback` when none does.
export function headerColumn(headers, words, fallback) {
  const col = headers.findIndex((h) => {
    const header = String(h).toLowerCase();
    return words.some((w) => header.includes(w));
  });
  return col >= 0 ? col : fallback;
}

// { key: column } for targets of [key, words, fallback].
export function headerColumns(headers, targets) {
  return Object.fromEntries(targets.map(([key, words, fallback]) => [key, headerColumn(headers, words, fallback)]));
}

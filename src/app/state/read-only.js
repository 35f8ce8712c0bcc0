// What state modules hand out of their state: records and lists frozen once
// they are made, and a view of a set that reads it but cannot change it. A
// write through either throws (modules run in strict mode), so a screen that
// writes state it does not own fails at once instead of changing it unseen.
//
//   frozenRecords(list)   a frozen copy of `list` whose records are frozen: the
//                         records are taken over, not copied (a list of half a
//                         million is frozen in about a tenth of a second; copied, ten
//                         times that), so a caller hands in records it is done with
//   readOnlySet(set)      has, size, iteration and forEach over the live `set`

export function frozenRecords(list) {
  return Object.freeze(list.map((record) => Object.freeze(record)));
}

export function readOnlySet(set) {
  return Object.freeze({
    has: (value) => set.has(value),
    get size() { return set.size; },
    values: () => set.values(),
    forEach: (fn) => set.forEach((value) => fn(value, value)),
    [Symbol.iterator]: () => set.values(),
  });
}

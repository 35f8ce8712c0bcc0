// What state modules hand out of their state: records and lists frozen once
// they are made, and a view of a set that reads it but cannot change it. A
// write through either throws (modules run in strict mode), so a screen that
// writes state it does not own fails at once instead of changing it unseen.
//
//   frozenRecords(list)   a frozen list of frozen records: a record of `list` that is
//                         frozen already is kept, any other becomes a frozen copy (the
//                         caller's own object stays as it was)
//   readOnlySet(set)      has, size, iteration and forEach over the live `set`

export function frozenRecords(list) {
  return Object.freeze(list.map((record) => (Object.isFrozen(record) ? record : Object.freeze({ ...record }))));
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

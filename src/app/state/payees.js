// What the vault screen and the wizard read of the unlocked vault's address
// book and origination profiles. They change through the vault's own
// functions (vault.js: addPayees, setSelected, setGroupFilter, ...).
import { vaultState } from './vault.js';

// The payees the group filter shows, in list order.
export function visiblePayees() {
  const group = vaultState.groupFilter;
  return group === 'all' ? vaultState.payees : vaultState.payees.filter((p) => p.group === group);
}

// The ticked payees in list order, visible or not.
export function chosenPayees() {
  const { selected } = vaultState;
  return vaultState.payees.filter((p) => selected.has(p.id));
}

// How many ticked payees the group filter hides (they still go into batches).
export function hiddenChosenCount() {
  const { selected, groupFilter } = vaultState;
  if (groupFilter === 'all') return 0;
  let hidden = 0;
  for (const p of vaultState.payees) if (selected.has(p.id) && p.group !== groupFilter) hidden += 1;
  return hidden;
}

export function findPayee(id) {
  return vaultState.payees.find((p) => p.id === id) ?? null;
}

export function findOriginator(id) {
  return vaultState.originators.find((o) => o.id === id) ?? null;
}

// The unlocked vault's address book and origination profiles: what the vault
// screen and the wizard read of them, and every change made to them. A change
// lives in memory; the screen that made it stores it (saveVaultToStorage) and
// reports a refusal.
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

export function setGroupFilter(group) {
  vaultState.groupFilter = group;
}

export function setSelected(ids, on) {
  for (const id of ids) {
    if (on) vaultState.selected.add(id);
    else vaultState.selected.delete(id);
  }
}

// Appends payees, each ticked.
export function addPayees(list) {
  for (const payee of list) {
    vaultState.payees.push(payee);
    vaultState.selected.add(payee.id);
  }
}

// Removes every payee with that id and its tick.
export function removePayee(id) {
  vaultState.payees = vaultState.payees.filter((p) => p.id !== id);
  vaultState.selected.delete(id);
}

export function findPayee(id) {
  return vaultState.payees.find((p) => p.id === id) ?? null;
}

export function setPayeeAmount(payee, amount) {
  payee.amount = amount;
}

// Gives every payee on routing `from` the routing `to`; answers how many.
export function changeRouting(from, to) {
  let count = 0;
  for (const p of vaultState.payees) {
    if (p.routing !== from) continue;
    p.routing = to;
    count += 1;
  }
  return count;
}

export function addOriginator(profile) {
  vaultState.originators.push(profile);
}

export function findOriginator(id) {
  return vaultState.originators.find((o) => o.id === id) ?? null;
}

export function setActiveOrigin(id) {
  vaultState.activeOrigId = id;
}

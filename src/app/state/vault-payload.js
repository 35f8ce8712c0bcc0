// The shape of a vault's plaintext, checked whole before any of it is stored,
// put in memory or drawn: a backup or a stored vault that decrypts to anything
// else is refused, and nothing that the screens read can be missing or of the
// wrong kind.
//
//   vaultPayloadProblem(value, { listsRequired })
//       '' when `value` is a vault's contents; else a short text naming what is
//       wrong ('payee 3 has no "routing"'). With `listsRequired` the `payees`
//       and `originators` lists must both be there (a backup); without it an
//       absent list reads as empty (a stored vault).
//   NO_VAULT_LISTS   the problem of a value that is no object with both lists

export const NO_VAULT_LISTS = 'it has no "payees" and "originators" lists';

// Members every payee has as text, and those it may lack (read as empty).
const PAYEE_TEXTS = ['id', 'group', 'name', 'routing', 'account', 'amount', 'type'];
const PAYEE_OPTIONAL_TEXTS = ['receiverId', 'addenda'];
// A profile's name and id are text; each setting it holds is text, but may be
// absent (it then writes an empty field); the balancing switch is true or false.
const PROFILE_TEXTS = ['id', 'label'];
const PROFILE_OPTIONAL_TEXTS = ['destRouting', 'destName', 'originId', 'originName', 'companyName', 'companyId',
  'secCode', 'entryDesc', 'offsetRouting', 'offsetAccount'];

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// The problem of one record, or ''.
function recordProblem(record, what, required, optional, more = () => '') {
  if (!isRecord(record)) return `${what} is not an object`;
  for (const member of required) {
    if (!Object.hasOwn(record, member)) return `${what} has no "${member}"`;
    if (typeof record[member] !== 'string') return `${what}: "${member}" is not text`;
  }
  for (const member of optional) {
    if (Object.hasOwn(record, member) && typeof record[member] !== 'string') return `${what}: "${member}" is not text`;
  }
  return more(record);
}

const switchProblem = (what) => (profile) =>
  (Object.hasOwn(profile, 'balancedOffset') && typeof profile.balancedOffset !== 'boolean'
    ? `${what}: "balancedOffset" is not true or false` : '');

// The problem of the first bad record of `list`, numbered from 1, or ''.
function listProblem(list, check) {
  for (let i = 0; i < list.length; i += 1) {
    const problem = check(list[i], i + 1);
    if (problem) return problem;
  }
  return '';
}

export function vaultPayloadProblem(value, { listsRequired = false } = {}) {
  if (!isRecord(value)) return listsRequired ? NO_VAULT_LISTS : 'it is not an object';
  for (const name of ['payees', 'originators']) {
    const present = Object.hasOwn(value, name);
    if (!present && listsRequired) return NO_VAULT_LISTS;
    if (present && !Array.isArray(value[name])) return listsRequired ? NO_VAULT_LISTS : `"${name}" is not a list`;
  }
  return listProblem(value.payees ?? [], (p, n) => recordProblem(p, `payee ${n}`, PAYEE_TEXTS, PAYEE_OPTIONAL_TEXTS))
    || listProblem(value.originators ?? [], (o, n) =>
      recordProblem(o, `profile ${n}`, PROFILE_TEXTS, PROFILE_OPTIONAL_TEXTS, switchProblem(`profile ${n}`)));
}

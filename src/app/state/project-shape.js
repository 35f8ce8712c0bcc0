// The shape a project must have before it enters the list, whether it comes
// from a project file or from the store: the wizard reads every member as the
// type it is written with, so a project whose members have other types (a
// recipient that is null, a step that is text) is refused here with a plain
// reason, never half shown. Missing members are allowed (an opened project
// takes the defaults for them; a stored one leaves the wizard's fields as they
// are, and gets an empty recipient list), and members beyond the known ones
// are kept.

const TEXT_MEMBERS = Object.freeze([
  'id', 'projectName', 'purpose', 'preset', 'companyName', 'companyId', 'destRouting', 'destName', 'effDate',
  'offsetRouting', 'offsetAccount',
]);
const RECIPIENT_MEMBERS = Object.freeze(['name', 'routing', 'account', 'amount', 'type', 'id', 'addenda']);

// What each purpose gives the generator (SEC code and entry description); any
// other purpose gives the payroll one.
const PURPOSES = Object.freeze({
  vendor: Object.freeze({ secCode: 'CCD', entryDesc: 'PURCHASE' }),
  collect: Object.freeze({ secCode: 'PPD', entryDesc: 'COLLECT' }),
});
const DEFAULT_PURPOSE = Object.freeze({ secCode: 'PPD', entryDesc: 'PAYROLL' });

export const purposeSettings = (purpose) => (Object.hasOwn(PURPOSES, purpose) ? PURPOSES[purpose] : DEFAULT_PURPOSE);

export const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

const present = (record, key) => Object.hasOwn(record, key) && record[key] !== undefined;

// The first member of `record` among `keys` that is present and not text.
function notText(record, keys) {
  return keys.find((key) => present(record, key) && typeof record[key] !== 'string');
}

function recipientFault(r, i) {
  if (!isObject(r)) return `recipient ${i + 1} is not an object`;
  const key = notText(r, RECIPIENT_MEMBERS);
  return key ? `the "${key}" of recipient ${i + 1} is not text` : '';
}

// Why `project` cannot be taken as a project, or '' when it can.
export function projectFault(project) {
  if (!isObject(project)) return 'it is not an object';
  if (present(project, 'recipients') && !Array.isArray(project.recipients)) return 'its "recipients" is not a list';
  const key = notText(project, TEXT_MEMBERS);
  if (key) return `its "${key}" is not text`;
  if (present(project, 'step') && typeof project.step !== 'number') return 'its "step" is not a number';
  if (present(project, 'balanced') && typeof project.balanced !== 'boolean') return 'its "balanced" is not true or false';
  if (present(project, 'filePath') && project.filePath !== null && typeof project.filePath !== 'string') {
    return 'its "filePath" is not text';
  }
  const list = project.recipients ?? [];
  for (let i = 0; i < list.length; i++) {
    const fault = recipientFault(list[i], i);
    if (fault) return fault;
  }
  return '';
}

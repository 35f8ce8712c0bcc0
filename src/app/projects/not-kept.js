// What Edit as Project does not keep of the file it makes a project of: a
// project makes one batch, with the SEC code and description of its purpose
// and the company of the file's first batch, so a file of several batches, or
// of batches that differ from that one, loses something, and the page says what.
// The batches' headers are the analysis's (the core read them).
import { fmtCount } from '../dom.js';
import { purposeSettings } from '../state/project-shape.js';

const trimmed = (value) => (value === undefined || value === null ? '' : String(value)).trim();

// How many batches a note about what a project does not keep names; the rest are counted.
const NAMED_BATCHES = 5;

// The batch's Effective Entry Date as written (YYMMDD); the project keeps one
// date (its effDate, YYYY-MM-DD) for all.
const sixDigitDate = (header) => trimmed(header?.raw?.effectiveEntryDate ?? header?.effectiveEntryDate);

// The parts of a batch's header that the project does not keep.
function lostParts(header, project) {
  const { secCode, entryDesc } = purposeSettings(project.purpose);
  const parts = [];
  if (trimmed(header?.secCode).toUpperCase() !== secCode) parts.push('SEC code');
  if (trimmed(header?.companyEntryDescription).toUpperCase() !== entryDesc) parts.push('description');
  if (trimmed(header?.companyName) !== project.companyName || trimmed(header?.companyIdentification) !== project.companyId) {
    parts.push('company');
  }
  if (project.effDate && sixDigitDate(header) !== project.effDate.replace(/-/g, '').slice(2)) parts.push('effective date');
  return parts;
}

const joinedParts = (parts) => (parts.length > 1 ? `${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}` : parts[0]);

// What the project does not keep of a file of several batches, or of batches
// that differ from the one batch it makes: '' when it keeps everything.
export function notKeptNote(headers, project) {
  const { secCode, entryDesc } = purposeSettings(project.purpose);
  const notes = [];
  headers.forEach((header, k) => {
    const parts = lostParts(header, project);
    if (!parts.length) return;
    const sec = trimmed(header?.secCode) || 'blank SEC';
    const desc = trimmed(header?.companyEntryDescription);
    const name = `batch ${fmtCount(k + 1)} (${sec}${desc ? ` ${desc}` : ''})`;
    notes.push(`${name}: its ${joinedParts(parts)} ${parts.length > 1 ? 'are' : 'is'} not kept`);
  });
  if (headers.length < 2 && !notes.length) return '';
  const shown = notes.slice(0, NAMED_BATCHES);
  if (notes.length > shown.length) shown.push(`…and ${fmtCount(notes.length - shown.length)} more batches`);
  const head = headers.length > 1
    ? `${fmtCount(headers.length)} batches joined into one ${secCode} ${entryDesc} batch`
    : `The project makes one ${secCode} ${entryDesc} batch`;
  return [head, ...shown].join('; ');
}

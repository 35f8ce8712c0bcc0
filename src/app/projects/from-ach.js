// Edit as Project: the loaded ACH file becomes a new project. Its entries become
// recipients (every batch, in file order) and its headers the project's
// settings. Nothing is validated on the way: the wizard's review reports what
// the generator refuses.
import { runBusy } from '../busy.js';
import { fmtCount, toast } from '../dom.js';
import { ask } from '../navigation.js';
import { notKeptNote } from './not-kept.js';
import { workspace } from '../state/workspace.js';
import { addProject, allProjects, defaultProjectData } from '../state/projects.js';

const COLLECT_CODES = new Set([27, 28, 37, 38]);

const text = (value) => (value === undefined || value === null ? '' : String(value));
const trimmed = (value) => text(value).trim();

// "payroll.ach" gives "payroll"; a name with no extension stays.
export function nameWithoutExtension(name) {
  return text(name).replace(/\.[^.]+$/, '');
}

function purposeOf(batchHeader, collectEntry) {
  const desc = text(batchHeader?.companyEntryDescription).toUpperCase();
  if (collectEntry || desc.includes('COLLECT')) return 'collect';
  const sec = text(batchHeader?.secCode).toUpperCase();
  if (sec === 'CCD' || desc.includes('PURCH') || desc.includes('BILL')) return 'vendor';
  return 'payroll';
}

function effectiveDateOf(batchHeader) {
  const raw = text(batchHeader?.raw?.effectiveEntryDate ?? batchHeader?.effectiveEntryDate);
  const m = /^(\d\d)(\d\d)(\d\d)$/.exec(raw);
  return m ? `20${m[1]}-${m[2]}-${m[3]}` : new Date().toISOString().slice(0, 10);
}

function destRoutingOf(fileHeader) {
  const digits = text(fileHeader?.raw?.immediateDestination ?? fileHeader?.immediateDestination).replace(/\D/g, '');
  return digits ? digits.slice(0, 9) : '021000021';
}

function memoOf(entry) {
  return (entry.addenda ?? [])
    .filter((a) => a.addendaTypeCode === '05' && trimmed(a.paymentRelatedInfo) !== '')
    .map((a) => a.paymentRelatedInfo)
    .join(' ')
    .trim();
}

export function recipientOf(entry) {
  const raw = entry.raw ?? {};
  const cents = entry.amountCents;
  return {
    name: trimmed(entry.receiverName),
    routing: `${text(raw.rdfiId)}${text(raw.checkDigit)}`,
    account: trimmed(entry.dfiAccountNumber),
    amount: Number.isFinite(cents) ? (cents / 100).toFixed(2) : '0.00',
    type: trimmed(entry.transactionCode) || '22',
    id: trimmed(entry.identificationNumber),
    addenda: memoOf(entry),
  };
}

// The recipients of every batch, whether any entry is a collection (a
// debit code 27, 28, 37 or 38), and each batch's header as the analysis read
// it; the busy sign shows how far it got.
async function readEntries(analysis, step) {
  const recipients = [];
  const headers = [];
  let collect = false;
  const total = analysis.summary.entryCount;
  for (const batch of analysis.batches) {
    headers.push(batch.header);
    for (const entry of batch.entries) {
      if (COLLECT_CODES.has(Number(trimmed(entry.transactionCode)))) collect = true;
      recipients.push(recipientOf(entry));
      if (recipients.length % 4096 === 0) {
        step?.progress(recipients.length, total);
        await step?.breathe();
      }
    }
  }
  return { recipients, collect, headers };
}

export async function projectFromAnalysis(name, analysis, step) {
  const fileHeader = analysis.fileHeader;
  const first = analysis.batches.length ? analysis.batches.get(0).header : null;
  const { recipients, collect, headers } = await readEntries(analysis, step);
  const project = defaultProjectData(allProjects().length + 1);
  const made = {
    ...project,
    step: 2,
    projectName: nameWithoutExtension(name) || project.projectName,
    purpose: purposeOf(first, collect),
    companyName: (trimmed(first?.companyName) || 'ACME WIDGETS INC').trim(),
    companyId: (trimmed(first?.companyIdentification) || trimmed(fileHeader?.immediateOrigin) || '1234567890').trim(),
    destRouting: destRoutingOf(fileHeader),
    destName: trimmed(fileHeader?.immediateDestinationName) || 'JPMORGAN CHASE',
    effDate: effectiveDateOf(first),
    recipients,
    updatedAt: new Date().toISOString(),
  };
  return { project: made, note: notKeptNote(headers, made) };
}

// Edit as Project: nothing happens without a loaded file.
export async function openInspectorInWizard() {
  if (!workspace.loaded) return;
  const made = await runBusy('Reading the entries into a project…', (step) =>
    projectFromAnalysis(workspace.name, workspace.analysis, step));
  if (!made) return;
  const project = addProject(made.project);
  ask('openWizard', 2);
  const loaded = `Loaded ${fmtCount(project.recipients.length)} entry/entries into project "${project.projectName}"`;
  toast(made.note ? `${loaded} · ${made.note}.` : loaded, { keep: !!made.note });
}

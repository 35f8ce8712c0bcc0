// Edit as Project's reading of a file (projects/from-ach.js) on the core's
// analysis: the purpose its first batch and its entries' codes give, the
// settings its headers give or the defaults where a header is missing or
// unreadable, and each entry as a recipient.
import './screen-globals.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
import { projectFromAnalysis } from '../../src/app/projects/from-ach.js';
import { defaultProjectData } from '../../src/app/state/projects.js';

const SAMPLE = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8').split(/\r?\n/);
const [FILE_HEADER, PAYROLL_HEADER, ...REST] = SAMPLE;
const CREDITS = REST.slice(0, 5).filter((l) => l.startsWith('622') || l.startsWith('632'));
const DEBIT = SAMPLE.find((l) => l.startsWith('627'));
const VENDOR_HEADER = SAMPLE.find((l) => l.startsWith('5') && l.includes('CCDVENDOR PMT'));

// A batch header with its SEC code (columns 51-53) and description (54-63) replaced.
const batchHeader = (sec, desc) => `${PAYROLL_HEADER.slice(0, 50)}${sec}${desc.padEnd(10)}${PAYROLL_HEADER.slice(63)}`;

// The project made of `lines` (a file whose totals need not add up: the
// reading takes what the analysis read).
async function projectOf(lines, name = 'pay.ach') {
  const analysis = analyzeAch(lines.join('\r\n'));
  try {
    return (await projectFromAnalysis(name, analysis)).project;
  } finally {
    analysis.release();
  }
}

test('the purpose: collect for a debit or a COLLECT description, vendor for CCD, PURCH or BILL, else payroll', async () => {
  for (const [lines, purpose] of [
    [[FILE_HEADER, PAYROLL_HEADER, ...CREDITS], 'payroll'],
    [[FILE_HEADER, PAYROLL_HEADER, ...CREDITS, DEBIT], 'collect'],
    [[FILE_HEADER, batchHeader('PPD', 'COLLECTION'), ...CREDITS], 'collect'],
    [[FILE_HEADER, VENDOR_HEADER, ...CREDITS], 'vendor'],
    [[FILE_HEADER, batchHeader('PPD', 'PURCHASE'), ...CREDITS], 'vendor'],
    [[FILE_HEADER, batchHeader('PPD', 'BILLS'), ...CREDITS], 'vendor'],
    [[FILE_HEADER, batchHeader('PPD', 'PAYROLL'), ...CREDITS, VENDOR_HEADER], 'payroll'],  // the first batch decides
  ]) assert.equal((await projectOf(lines)).purpose, purpose, lines[1]);
});

test('settings from the headers; the defaults where the file has no header or an unreadable date', async () => {
  const fromFile = await projectOf([FILE_HEADER, PAYROLL_HEADER, ...CREDITS], 'dec/pay.ach');
  assert.deepEqual(
    [fromFile.step, fromFile.projectName, fromFile.companyName, fromFile.companyId, fromFile.destRouting, fromFile.destName, fromFile.effDate],
    [2, 'dec/pay', 'ACME WIDGETS INC', '1234567890', '021000021', 'JPMORGAN CHASE', '2026-12-01']);

  const defaults = defaultProjectData();
  const bare = await projectOf([`${PAYROLL_HEADER.slice(0, 69)}2612AB${PAYROLL_HEADER.slice(75)}`, ...CREDITS], '.ach');
  assert.match(bare.projectName, /^payroll-batch(-\d+)?$/, 'a name with nothing before its extension');
  assert.deepEqual(
    [bare.companyId, bare.destRouting, bare.destName, bare.effDate],
    ['1234567890', '021000021', 'JPMORGAN CHASE', defaults.effDate]);

  // Immediate Destination (columns 4-13) and its name (41-63) of another bank.
  const otherBank = `${FILE_HEADER.slice(0, 3)} 121000248${FILE_HEADER.slice(13, 40)}${'WELLS FARGO'.padEnd(23)}${FILE_HEADER.slice(63)}`;
  const fromOther = await projectOf([otherBank, PAYROLL_HEADER, ...CREDITS]);
  assert.deepEqual([fromOther.destRouting, fromOther.destName], ['121000248', 'WELLS FARGO']);
});

test('each entry becomes a recipient: routing with its check digit, amount in dollars, its code, ID and memo', async () => {
  const project = await projectOf(SAMPLE);
  assert.equal(project.recipients.length, 7);
  assert.deepEqual(project.recipients[1], {
    name: 'BRIAN MILLER', routing: '111000614', account: '9876543210', amount: '1983.20', type: '22', id: 'EMP0002', addenda: '',
  });
  assert.deepEqual(project.recipients[4], {
    name: 'EMMA TAYLOR', routing: '121000358', account: '33300077', amount: '0.00', type: '23', id: 'EMP0005', addenda: '',
  });
  assert.deepEqual(project.recipients[5].addenda, 'INV 20931 NET30 PO 4471');
  assert.equal(project.recipients[6].type, '27');
});

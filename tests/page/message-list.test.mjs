// Lists of messages: the first 100 with their text, the rest counted by kind,
// whether they come from the generator, the analysis of a file about to be
// saved, or Edit as Project's word on what a project does not keep.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
import { RowTable, csvTableToAch } from '../../src/core/generator.js';
import { messageListHtml, SHOWN_MESSAGES } from '../../src/app/message-list.js';
import { generatedFindings } from '../../src/app/generated-findings.js';
import { notKeptNote } from '../../src/app/projects/not-kept.js';

const CONFIG = {
  destRouting: '021000021', destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
  effectiveDate: '2099-03-17', balancedOffset: false, offsetRouting: '021000021', offsetAccount: '',
};
const items = (html) => [...html.matchAll(/<li[^>]*>(?:<span>)?([^<]*)/g)].map((m) => m[1]);

test('a list of 25,000 generator messages makes 100 items and one per kind', () => {
  const table = new RowTable();
  // Each row: an invalid routing number and an invalid amount.
  table.update(Array.from({ length: 12500 }, (_, i) => [`R${i}`, '1', '1', 'x', '', '', '']));
  const result = csvTableToAch(table, null, CONFIG, undefined, SHOWN_MESSAGES);
  assert.equal(result.errorCount, 25000);
  assert.equal(result.firstErrors.length, 100);
  const html = messageListHtml({ texts: result.firstErrors, total: result.errorCount, unlisted: result.unlisted });
  assert.equal((html.match(/<li/g) ?? []).length, 100 + 1 + 2);
  const shown = items(html);
  assert.equal(shown[0], 'CSV row 2: Invalid routing number &quot;1&quot;.');
  assert.deepEqual(shown.slice(100), [
    '…and 24,900 more, not listed:',
    '12,450 × CSV row …: Invalid routing number &quot;…&quot;.',
    '12,450 × CSV row …: Invalid amount &quot;…&quot;.',
  ]);
  result.release();
  table.release();

  // Texts beyond those shown that have no kind are counted alone; markup stays text.
  const mixed = messageListHtml({ texts: ['<b>a</b>', 'b', 'c'], total: 5, unlisted: [{ kind: 'K', count: 1 }] }, 2);
  assert.deepEqual(items(mixed), ['&lt;b&gt;a&lt;/b&gt;', 'b', '…and 3 more, not listed:', '1 × K', '2 more']);
  assert.equal(items(messageListHtml({ texts: ['a'] })).length, 1);
});

test('the findings of the file a clean list would save: duplicates and dates are named', () => {
  const table = new RowTable();
  const row = ['ANA', '021000021', '111', '10.00', 'credit', '', ''];
  table.update([row, row, ['BEN', '021000021', '222', '5.00', 'credit', '', '']]);
  const ready = csvTableToAch(table, null, CONFIG);
  assert.equal(ready.errorCount, 0);
  const findings = generatedFindings(ready);
  assert.equal(findings.total, 1);
  assert.match(findings.texts[0], /\(POSSIBLE_DUPLICATE\)$/);
  ready.release();

  table.update([['BEN', '021000021', '222', '5.00', 'credit', '', '']]);
  const past = csvTableToAch(table, null, { ...CONFIG, effectiveDate: '2020-01-02' });
  const dated = generatedFindings(past);
  assert.ok(dated.texts.some((t) => t.endsWith('(EFFECTIVE_PAST)') || t.endsWith('(EFFECTIVE_BEFORE_TODAY)')),
    dated.texts.join(' | '));
  past.release();

  const clean = csvTableToAch(table, null, CONFIG);
  assert.deepEqual(generatedFindings(clean), { texts: [], total: 0, unlisted: [] });
  clean.release();
  table.release();
});

test('Edit as Project says what a project does not keep of batches it joins', () => {
  const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');
  const analysis = analyzeAch(sample);
  const headers = analysis.batches.map((b) => b.header);
  analysis.release();
  // The project Edit as Project makes of it: the offset debit (27) makes it a collection.
  const project = { purpose: 'collect', companyName: 'ACME WIDGETS INC', companyId: '1234567890' };
  assert.equal(notKeptNote(headers, project), '2 batches joined into one PPD COLLECT batch; '
    + 'batch 1 (PPD PAYROLL): its description is not kept; '
    + 'batch 2 (CCD VENDOR PMT): its SEC code and description are not kept');

  const header = (secCode, companyEntryDescription, companyName = 'ACME', companyIdentification = '1') =>
    ({ secCode, companyEntryDescription, companyName, companyIdentification });
  const payroll = { purpose: 'payroll', companyName: 'ACME', companyId: '1' };
  assert.equal(notKeptNote([header('PPD', 'PAYROLL')], payroll), '', 'one batch the project makes alike');
  assert.equal(notKeptNote([header('PPD', 'PAYROLL'), header('PPD', 'PAYROLL')], payroll),
    '2 batches joined into one PPD PAYROLL batch');
  assert.equal(notKeptNote([header('PPD', 'PAYROLL'), header('PPD', 'PAYROLL', 'OTHER CO', '2')], payroll),
    '2 batches joined into one PPD PAYROLL batch; batch 2 (PPD PAYROLL): its company is not kept');
  // Batches that settle on another day than the project's one date are named.
  const dated = (effectiveEntryDate) => ({ ...header('PPD', 'PAYROLL'), effectiveEntryDate });
  const onDay = { ...payroll, effDate: '2026-12-01' };
  for (const [dates, expected] of [
    [['261201', '261201'], '2 batches joined into one PPD PAYROLL batch'],
    [['261201', '261204'], '2 batches joined into one PPD PAYROLL batch; batch 2 (PPD PAYROLL): its effective date is not kept'],
    [['261201'], ''],
    [['2612'], 'The project makes one PPD PAYROLL batch; batch 1 (PPD PAYROLL): its effective date is not kept'],
  ]) assert.equal(notKeptNote(dates.map(dated), onDay), expected, dates.join(' '));
  assert.equal(notKeptNote([dated('261201'), { ...header('CCD', 'VENDOR PMT'), effectiveEntryDate: '261202' }], onDay),
    '2 batches joined into one PPD PAYROLL batch; batch 2 (CCD VENDOR PMT): its SEC code, description and effective date are not kept');
  const many = Array.from({ length: 8 }, () => header('WEB', 'X'));
  assert.match(notKeptNote(many, payroll), /; …and 3 more batches$/);
});

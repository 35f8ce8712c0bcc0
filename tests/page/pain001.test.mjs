import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
import { achToPain001, achToPain001Parts, pain001ExportNote, pain001ToAch } from '../../src/core/ach-tools.js';

const root = new URL('../../', import.meta.url);
const VALID = readFileSync(new URL('src/samples/valid-payroll.ach', root), 'utf8');
const records = (text) => text.split('\r\n').slice(0, -1);

const tx = (name, amount, extra = '') => `<CdtTrfTxInf><Amt><InstdAmt Ccy="USD">${amount}</InstdAmt></Amt>`
  + '<CdtrAgt><FinInstnId><ClrSysMmbId><MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt>'
  + `<Cdtr><Nm>${name}</Nm></Cdtr><CdtrAcct><Id><Othr><Id>12345</Id></Othr></Id></CdtrAcct>${extra}</CdtTrfTxInf>`;
const block = (inner, date = '') => '<PmtInf><Dbtr><Nm>Müller &amp; Co</Nm></Dbtr>'
  + `<ReqdExctnDt>${date}</ReqdExctnDt><DbtrAgt><FinInstnId><ClrSysMmbId><MmbId>021000021</MmbId>`
  + `</ClrSysMmbId></FinInstnId></DbtrAgt>${inner}</PmtInf>`;
const documentOf = (blocks) => `<?xml version="1.0"?><Document><CstmrCdtTrfInitn>${blocks}</CstmrCdtTrfInitn></Document>`;

test('an exported file reads back with its credits, amounts and masked accounts; the export says what it left out', () => {
  const original = analyzeAch(VALID);
  const xml = achToPain001(original, { fileName: 'valid-payroll.ach', maskAccounts: true });
  assert.match(xml, /^<\?xml version="1.0" encoding="UTF-8" \?>\n<Document /);
  assert.match(xml, /<MsgId>valid-payroll<\/MsgId>/);
  assert.match(xml, /<Id><Othr><Id>\*{8}6789<\/Id><\/Othr><\/Id>/);
  assert.match(xml, /<NbOfTxs>5<\/NbOfTxs>\n {12}<CtrlSum>20935.40<\/CtrlSum>/);  // the offset debit left out
  const conv = pain001ToAch(xml);
  assert.deepEqual({ errors: conv.errors, errorCount: conv.errorCount }, { errors: [], errorCount: 0 });
  assert.deepEqual(conv.meta, { batches: 2, entries: 5, converted: 5 });
  const back = analyzeAch(conv.text);
  const amounts = (r, keep) => r.batches.toArray().flatMap((b) => b.entries.filter(keep).map((e) => e.amountCents));
  const paysReceiver = (e) => e.tx.direction === 'credit' && e.tx.kind === 'live';
  assert.deepEqual(amounts(back, () => true), amounts(original, paysReceiver));
  assert.ok(back.batches.toArray().every((b) => b.entries.every((e) => e.tx.direction === 'credit')));
  assert.equal(back.batches.get(0).entries.get(0).dfiAccountNumber, '********6789');
  assert.deepEqual(pain001ExportNote(original, { maskAccounts: true }), {
    written: 5,
    leftOut: 2,
    note: 'Left out 2 of 7 entries (1 debit, 1 prenote): a pain.001 credit transfer only pays money to its receiver.'
      + ' Accounts are masked; to write them whole, turn off "Mask accounts" and export again.',
  });
  assert.equal(pain001ExportNote(back, { maskAccounts: false }).note, '');
  original.release();
  back.release();
});

test('the page moment stamps both directions, past 2038 too', () => {
  const later = new Date(2040, 0, 2, 13, 45);  // local time
  const conv = pain001ToAch(documentOf(block(tx('Ann', '1.00'))), later);
  const [fileHeader, batchHeader, entry] = records(conv.text);
  assert.equal(fileHeader.slice(23, 33), '4001021345');
  assert.equal(batchHeader.slice(69, 75), '400102');             // no date: the local day
  assert.equal(batchHeader.slice(4, 20), 'MULLER & CO     ');    // non-ASCII text crossed and folded
  assert.equal(entry.slice(54, 57), 'ANN');
  const result = analyzeAch(conv.text);
  const xml = achToPain001(result, { fileName: 'x.ach' }, new Date(Date.UTC(2040, 0, 2, 3, 4, 5)));
  assert.match(xml, /<CreDtTm>2040-01-02T03:04:05Z<\/CreDtTm>/);
  result.release();
  assert.throws(() => achToPain001(result, {}), Error);
  assert.throws(() => achToPain001({}, {}), TypeError);
});

test('messages cross with their full counts; only the first hundred are listed', () => {
  const none = pain001ToAch('<Document/>');
  assert.deepEqual(none, {
    file: null,
    text: '',
    errors: ['Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn).'],
    errorCount: 1,
    warnings: [],
    warningCount: 0,
    meta: { batches: 0, entries: 0, converted: 0 },
  });
  const many = pain001ToAch(documentOf(block(tx('A', 'x'), '1/2/2026').repeat(150) + block(tx('B', '2.00'))));
  assert.equal(many.errorCount, 150);
  assert.equal(many.errors.length, 100);
  assert.equal(many.errors[0], 'Batch 1: Transaction 1: Invalid amount "x" (an amount is digits with an optional point'
    + ' and at most two decimals).');
  assert.equal(many.warningCount, 150);
  assert.equal(many.warnings.length, 100);
  assert.equal(records(many.text).filter((r) => r.startsWith('6')).length, 1);
  assert.equal(many.meta.entries, 151);
  assert.equal(many.meta.converted, 1);
});

test('pain.001 is read as an XML reader reads it: a DOCTYPE, another encoding and loose amounts are refused', () => {
  const good = documentOf(block(tx('A', '1.00')));
  const refusals = [
    [`<!DOCTYPE Document [<!ENTITY a "1">]>${good}`, 'a DOCTYPE or other declaration, which a payment message does not carry'],
    [`<?xml version="1.0" encoding="ISO-8859-1"?>${good}`, 'the declared encoding is not UTF-8 or UTF-16'],
  ];
  for (const [xml, reason] of refusals) {
    assert.deepEqual(pain001ToAch(xml).errors, [`The file is not well-formed XML (line 1: ${reason}); nothing was converted.`]);
  }
  const loose = pain001ToAch(documentOf(block(tx('A', '12,50') + tx('B', '$100'))));
  assert.deepEqual(loose.errors.map((e) => e.split(' (an amount')[0]),
    ['Batch 1: Transaction 1: Invalid amount "12,50"', 'Batch 1: Transaction 2: Invalid amount "$100"']);
  assert.equal(loose.text, '');
});

test('the export in parts joins to the whole document, as UTF-8', () => {
  const result = analyzeAch(VALID);
  const now = new Date(Date.UTC(2026, 10, 27, 9, 15));
  const options = { fileName: 'valid-payroll.ach', maskAccounts: true };
  const bytes = [];
  const done = [];
  // Each part is a view of the core's memory: it is copied before the next is asked for.
  for (const part of achToPain001Parts(result, options, now, 600)) {
    bytes.push(Buffer.from(part.bytes));
    done.push(part.done);
    assert.equal(part.total, 9);   // 7 entries and 2 blocks
  }
  assert.ok(bytes.length > 2, `${bytes.length} parts`);
  assert.equal(Buffer.concat(bytes).toString('utf8'), achToPain001(result, options, now));
  assert.ok(done.every((d, i) => i === 0 || d >= done[i - 1]), done.join());
  assert.equal(done.at(-1), 9);
  result.release();
});

// Every tool that changes or makes a file answers one changed-text type, as its
// own enumerable member `file`, with the change's undo step inside it: a
// spread or a copy of the answer keeps both. The pain.001 import and the
// prenote batches take the held road of their siblings: the text stays in the
// core and is analysed there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch, analyzeAchBytes } from '../../src/core/ach.js';
import { FileBytes } from '../../src/core/wasm-loader.js';
import { ChangedText } from '../../src/core/changed-text.js';
import {
  addAchEntry, autoFixAch, autoFixAnalysis, buildPrenoteBatch, csvTableToAch, deleteAchEntry, openCsvTable, pain001ToAch,
  reverseAchFile, SAMPLE_CSV, updateAchEntry, updateAchRawLine,
} from '../../src/core/ach-tools.js';
import { mergeAchFiles } from '../../src/core/merge.js';
import { UndoStep } from '../../src/core/undo-steps.js';

const read = (name) => readFileSync(new URL(`../../src/samples/${name}`, import.meta.url), 'utf8');
const valid = read('valid-payroll.ach');
const broken = read('broken-payroll.ach');
const NOW = new Date(2025, 2, 14, 20, 5);
const CONFIG = {
  destRouting: '021000021', destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
  effectiveDate: '2025-03-17', balancedOffset: false, offsetRouting: '021000021', offsetAccount: '',
};
const MAP = { nameCol: 0, routingCol: 1, accountCol: 2, amountCol: 3, typeCol: 4, idCol: 5, addendaCol: 6 };
const XML = '<?xml version="1.0"?><Document><CstmrCdtTrfInitn><PmtInf><Dbtr><Nm>ACME</Nm></Dbtr>'
  + '<DbtrAgt><FinInstnId><ClrSysMmbId><MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></DbtrAgt>'
  + '<CdtTrfTxInf><Amt><InstdAmt Ccy="USD">12.50</InstdAmt></Amt><CdtrAgt><FinInstnId><ClrSysMmbId>'
  + '<MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt><Cdtr><Nm>Ann</Nm></Cdtr>'
  + '<CdtrAcct><Id><Othr><Id>12345</Id></Othr></Id></CdtrAcct></CdtTrfTxInf></PmtInf></CstmrCdtTrfInitn></Document>';
const prenoteRows = [['Ann', '021000021', '12345', '0.00', 'credit', 'ID1', '']];
const patch = [{ start: 55, end: 76, value: 'CHANGED', align: 'left' }];

// Each tool, run on the text or on its analysis: [name, run, where its file is, whether it carries its own step].
const TOOLS = [
  ['the repair of a text', () => autoFixAch(broken), 'held', false],
  ['the repair of an analysis', () => autoFixAnalysis(analyzeAch(broken)), 'analysed', true],
  ['an edit of a record', () => updateAchRawLine(analyzeAch(valid), 3, patch), 'analysed', true],
  ['an edit of an entry', () => updateAchEntry(analyzeAch(valid), 3, { amountCents: 4242 }), 'analysed', true],
  ['an entry added', () => addAchEntry(valid, { transactionCode: '22', routing: '021000021', account: '1', amountCents: 1, receiverName: 'ANN' }), 'held', false],
  ['an entry deleted', () => deleteAchEntry(analyzeAch(valid), 3), 'analysed', true],
  ['the reversal', () => reverseAchFile(analyzeAch(valid)), 'held', false],
  ['the merge', () => mergeAchFiles([valid, valid]), 'held', false],
  ['the pain.001 import', () => pain001ToAch(XML, NOW), 'held', false],
  ['a prenote batch', () => buildPrenoteBatch(prenoteRows, CONFIG, NOW), 'held', false],
];

test('every tool that changes or makes a file answers its file as its own member; a spread or a copy keeps it and its undo', () => {
  for (const [what, run, where, ownStep] of TOOLS) {
    const answer = run();
    assert.ok(Object.keys(answer).includes('file'), what);
    assert.ok(answer.file instanceof ChangedText, what);
    assert.equal(answer.file.where, where, what);
    assert.equal(answer.file.undo instanceof UndoStep, ownStep, what);
    for (const copy of [{ ...answer }, Object.assign({}, answer)]) {
      assert.equal(copy.file, answer.file, what);
      assert.equal(copy.file.undo, answer.file.undo, what);
    }
    const text = answer.text;
    const analysis = answer.file.analyse(NOW);
    assert.equal(analysis.text(), text, `${what}: the file analyses to its text`);
    assert.throws(() => answer.file.analyse(NOW), /handed over/, `${what}: taken once`);
    analysis.release();
    answer.file.undo?.release();
  }
});

test('a failed tool has no file and keeps its text; a generated file refused in writing holds none', () => {
  const failures = [
    ['an edit refused', updateAchRawLine(valid, 999, patch), valid],
    ['the merge refused', mergeAchFiles([valid]), ''],
    ['the pain.001 import refused', pain001ToAch('<Document/>'), ''],
    ['a prenote batch refused', buildPrenoteBatch([['Ann', 'x', '', '0.00', 'credit', '', '']], CONFIG, NOW), ''],
  ];
  for (const [what, answer, text] of failures) {
    assert.equal(answer.file, null, what);
    assert.equal(answer.text, text, what);
  }
});

test('the pain.001 import and a prenote batch are held in the core and analysed there, as the generator\'s file is', () => {
  const conv = pain001ToAch(XML, NOW);
  const prenote = buildPrenoteBatch(prenoteRows, CONFIG, NOW);  // holds its own: the import's text is read out first
  assert.equal(conv.file.where, 'held');
  const fromPage = analyzeAch(conv.text, NOW);
  const imported = conv.file.analyse(NOW);
  assert.equal(imported.text(), fromPage.text());
  assert.equal(imported.summary.entryCount, 1);
  const made = prenote.file.analyse(NOW);
  assert.equal(made.summary.prenotes, 1);

  const table = openCsvTable(SAMPLE_CSV);
  const generated = csvTableToAch(table, MAP, CONFIG, NOW);
  const file = generated.held();
  assert.equal(file.where, 'held');
  assert.equal(file.analyse(NOW).text(), generated.text);
  for (const r of [fromPage, imported, made, generated, table]) r.release();
});

test('a file\'s bytes read as the core analyses them, and stay for the analysis', () => {
  const utf16 = new Uint8Array([0xff, 0xfe, ...Array.from(valid, (c) => [c.charCodeAt(0), 0]).flat()]);
  for (const [what, bytes] of [['UTF-8', new TextEncoder().encode(valid)], ['UTF-16', utf16]]) {
    const expected = analyzeAchBytes(bytes);
    const file = ChangedText.ofBytes(FileBytes.of(bytes));
    assert.equal(file.text(), expected.text(), what);
    const analysis = file.analyse(NOW);
    assert.equal(analysis.text(), expected.text(), what);
    for (const r of [expected, analysis]) r.release();
  }
});

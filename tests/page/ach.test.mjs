import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  analyzeAch, analyzeAchBytes, splitRecords, abaCheckDigit, isValidRouting, parseYYMMDD, formatMoney,
  maskAccount, HASH_MOD, isDigits, toInt, trimAll,
} from '../../src/core/ach.js';
import { TRANSACTION_CODES } from '../../src/core/codes.js';

const root = new URL('../../', import.meta.url);
const readBytes = (path) => readFileSync(new URL(path, root));
const VALID = readBytes('src/samples/valid-payroll.ach').toString('utf8');
const BROKEN = readBytes('src/samples/broken-payroll.ach').toString('utf8');
const TODAY = new Date(2026, 10, 27, 12);  // local noon, before every effective date of the samples

test('the result has the model members in order; small parts are plain objects', () => {
  const r = analyzeAch(VALID, TODAY);
  assert.deepEqual(Object.keys(r), ['lineEnding', 'lines', 'lineCount', 'fileHeader', 'batches', 'fileControl',
    'paddingLines', 'issues', 'computed', 'summary']);
  assert.equal(r.lineEnding, 'LF');
  assert.equal(r.lineCount, 20);
  assert.equal(r.paddingLines, 6);
  assert.deepEqual(r.summary, {
    status: 'pass', errors: 0, warnings: 0, infos: 0, batchCount: 2, entryCount: 7, addendaCount: 1,
    creditCount: 6, debitCount: 1, prenotes: 1, totalCreditCents: 2093540, totalDebitCents: 1250000,
    netCents: 843540,
  });
  assert.deepEqual(r.computed, {
    batchCount: 2, blockCount: 2, entryAddendaCount: 8, entryHash: 69208138, totalDebit: 1250000,
    totalCredit: 2093540,
  });
  assert.equal(r.fileHeader.line, 1);
  assert.equal(r.fileHeader.immediateDestinationName, 'JPMORGAN CHASE');
  assert.equal(r.fileHeader.raw.immediateDestination, ' 021000021');
  assert.equal(r.fileControl.line, 14);
  assert.equal(r.issues.length, 0);
  r.release();
});

test('large parts read by index: lines, batches with entries and addenda, issues', () => {
  const r = analyzeAch(BROKEN, TODAY);
  assert.equal(r.lines[0].length, 79);
  assert.equal(r.lines.at(-1), '9'.repeat(94));
  assert.equal(r.lines[20], undefined);
  assert.deepEqual([...r.lines], BROKEN.split('\n').slice(0, 20));

  assert.equal(r.batches.length, 2);
  const [b1, b2] = r.batches;
  assert.equal(b1.line, 2);
  assert.equal('line' in b1.header, false);
  assert.equal(b1.header.secCode, 'PPD');
  assert.deepEqual(b1.effectiveDate, new Date(Date.UTC(2026, 11, 1)));
  assert.equal(b1.control.line, 8);
  assert.equal(b1.computed.entryCount, 5);
  assert.equal(b1.entries.length, 5);
  const e = b1.entries[1];
  assert.equal(e.line, 4);
  assert.equal(e.routing, '111000615');
  assert.equal(e.tx, TRANSACTION_CODES['22']);
  assert.equal(e.amountCents, 198320);
  assert.equal(e.raw.dfiAccountNumber, '9876543210       ');
  assert.equal(e.dfiAccountNumber, '9876543210');
  const globex = b2.entries[0];
  assert.equal(globex.addenda.length, 1);
  assert.equal(globex.addenda[0].line, 11);
  assert.equal(globex.addenda[0].paymentRelatedInfo, 'INV 20931 NET30 PO 4471');

  assert.equal(r.summary.errors, 5);
  const severities = r.issues.map((i) => i.severity);
  assert.deepEqual(severities, [...severities].sort((a, b) =>
    ['error', 'warning', 'info'].indexOf(a) - ['error', 'warning', 'info'].indexOf(b)));
  const routing = r.issues.find((i) => i.code === 'ROUTING_CHECK_DIGIT');
  assert.deepEqual(routing, {
    severity: 'error', code: 'ROUTING_CHECK_DIGIT', line: 4, start: 4, end: 12, field: 'Routing Number',
    message: 'Routing number 111000615 fails the ABA check digit (expected 4). This entry will be rejected.',
  });
  const fileWide = r.issues.filter((i) => !('line' in i));
  assert.ok(fileWide.every((i) => !('start' in i) && !('field' in i)));
  r.release();
});

test('issues and SEC codes by line, without a pass over the whole list in the page', () => {
  const r = analyzeAch(BROKEN, TODAY);
  assert.deepEqual(r.lineIssues(4).map((i) => i.code), ['ROUTING_CHECK_DIGIT']);
  assert.deepEqual(r.lineIssueIndices(4).map((k) => r.issues[k].line), [4]);
  for (let line = 1; line <= r.lineCount; line++) {
    assert.deepEqual(r.lineIssues(line), r.issues.filter((i) => i.line === line), `line ${line}`);
  }
  assert.deepEqual(r.lineIssues(0), []);
  assert.deepEqual(r.lineIssues(999), []);
  assert.deepEqual([1, 2, 8, 9, 12, 13, 14].map((l) => r.lineSec(l)), ['', 'PPD', 'PPD', 'CCD', 'CCD', 'CCD', '']);
  r.release();
});

test('by line across the pages the core answers them in: every line, in any order, and numbers that are no line', () => {
  // The sample's two batches 40 times over: 482 lines, more than one page of lines.
  const lines = BROKEN.split('\n');
  const text = [lines[0], ...Array(40).fill(lines.slice(1, 13)).flat(), ...lines.slice(13)].join('\n');
  const r = analyzeAch(text, TODAY);
  assert.ok(r.lineCount > 300);
  const byLine = new Map();
  r.issues.forEach((issue, k) => {
    if (issue.line) byLine.set(issue.line, [...(byLine.get(issue.line) ?? []), k]);
  });
  const secOf = new Map();
  for (const b of r.batches) for (let l = b.line; l <= b.control.line; l++) secOf.set(l, b.header.secCode);
  const order = Array.from({ length: r.lineCount }, (_, i) => (i * 7919) % r.lineCount + 1);  // out of order
  for (const line of order) {
    assert.deepEqual(r.lineIssueIndices(line), byLine.get(line) ?? [], `line ${line}`);
    assert.equal(r.lineSec(line), secOf.get(line) ?? '', `line ${line}`);
  }
  const indices = r.lineIssueIndices(4);
  indices.push(-1);
  assert.notDeepEqual(r.lineIssueIndices(4), indices, 'a copy each time');
  for (const line of [0, -1, r.lineCount + 1, 2 ** 31, NaN]) {
    assert.deepEqual([r.lineIssues(line), r.lineSec(line)], [[], ''], `line ${line}`);
  }
  r.release();
});

test('effective dates: distinct, trimmed, in order of first appearance, without a batch object each', () => {
  for (const text of [VALID, BROKEN]) {
    const r = analyzeAch(text, TODAY);
    const fromBatches = [...new Set(r.batches.map((b) => b.header.effectiveEntryDate))];
    assert.deepEqual(r.effectiveDates(), fromBatches);
    r.release();
  }
  // Three batches, the third repeating the first one's date.
  const lines = VALID.split('\n');
  const batchOf = (from, to, date) => lines.slice(from, to).map((l) => (l[0] === '5' ? l.slice(0, 69) + date + l.slice(75) : l));
  const start = lines.findIndex((l) => l[0] === '5');
  const end = lines.findIndex((l) => l[0] === '8') + 1;
  const text = [lines[0], ...batchOf(start, end, '261203'), ...batchOf(start, end, '261204'),
    ...batchOf(start, end, '261203')].join('\n');
  const r = analyzeAch(text, TODAY);
  assert.deepEqual(r.effectiveDates(), ['261203', '261204']);
  r.release();
});

test('entry search covers the listed values, full accounts and addenda text', () => {
  const r = analyzeAch(VALID, TODAY);
  const hits = (q, limit) => [...r.searchEntries(q, limit)];
  assert.deepEqual(hits('globex'), [1, 0]);
  assert.deepEqual(hits('6789'), [0, 0]);            // last four of a full account number
  assert.deepEqual(hits('12500.00'), [1, 0, 1, 1]);  // amount in dollars, both batch-2 entries
  assert.deepEqual(hits('po 4471'), [1, 0]);         // payment-related information of the addenda
  assert.deepEqual(hits('acme widgets inc'), [0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 1, 0, 1, 1]);
  assert.deepEqual(hits('acme', 3), [0, 0, 0, 1, 0, 2]);
  assert.deepEqual(hits(''), hits('acme widgets inc'));
  assert.deepEqual(hits('GLOBEX'), []);  // the page lower-cases the query
  assert.deepEqual(hits('nobody'), []);
  assert.equal(r.entryMatches(1, 0, 'inv-20931'), true);
  assert.equal(r.entryMatches(1, 1, 'inv-20931'), false);
  r.release();

  // Text beyond ASCII is lower-cased as the page does it.
  const accented = VALID.replace('ALICE JOHNSON', 'ÉLODIE ÅBERG ');
  const r2 = analyzeAch(accented, TODAY);
  assert.deepEqual([...r2.searchEntries('élodie åberg')], [0, 0]);
  r2.release();
});

test('a released analysis refuses to be read', () => {
  const r = analyzeAch(VALID);
  assert.equal(r.issues.length, 0);
  const batches = r.batches;
  r.release();
  r.release();
  assert.throws(() => batches[0], /released/);
  assert.throws(() => r.lines[0], /released/);
  assert.throws(() => r.lineSec(2), /released/);
});

test('without a date no effective date is compared with today', () => {
  const past = new Date(2027, 0, 4, 12);
  const dated = analyzeAch(VALID, past);
  assert.deepEqual(dated.issues.map((i) => i.code), ['EFFECTIVE_BEFORE_TODAY', 'EFFECTIVE_BEFORE_TODAY']);
  assert.equal(analyzeAch(VALID).issues.length, 0);
  // A moment is a Date: any other object is refused rather than read as no date.
  assert.throws(() => analyzeAch(VALID, { today: past }), TypeError);
  // A moment past 2038 still gives its own local day (no 32-bit clock on the way).
  const later = analyzeAch(VALID, new Date(2040, 0, 2, 12));
  assert.match(later.issues[0].message, /is in the past/);
  assert.equal(analyzeAch(BROKEN.replace(/261201/g, '400102'), new Date(2040, 0, 2, 0, 30)).issues
    .filter((i) => i.code === 'EFFECTIVE_BEFORE_TODAY').length, 0, 'the same local day is not in the past');
});

test('bytes decode as the browser decodes files, byte-order marks kept, across chunk boundaries too', () => {
  const cases = [
    Buffer.from('\uFEFF\uFEFF' + VALID),                               // both marks kept, for the analysis to report
    Buffer.concat([Buffer.from('ab'), Buffer.from([0xe2, 0x82]), Buffer.from('c\xff\n'), Buffer.from([0xf0, 0x9f])]),
    Buffer.from(''),
    // A two-byte, a four-byte and a broken three-byte sequence astride the 16 MiB chunk boundary.
    Buffer.concat([Buffer.alloc((1 << 24) - 1, 0x41), Buffer.from('é😀'), Buffer.alloc((1 << 24) - 2, 0x42),
      Buffer.from([0xe2, 0x82]), Buffer.from('Z')]),
  ];
  const browser = new TextDecoder('utf-8', { ignoreBOM: true });
  for (const bytes of cases) {
    const r = analyzeAchBytes(bytes);
    assert.equal(r.text() === browser.decode(bytes), true);
    assert.equal(r.lineCount, splitRecords(browser.decode(bytes)).lines.length);
    r.release();
  }
  const marked = Buffer.from('\uFEFF' + VALID);
  const r = analyzeAchBytes(marked.buffer.slice(marked.byteOffset, marked.byteOffset + marked.length));
  assert.deepEqual(r.issues.map((i) => i.code), ['BOM']);
  r.release();
});

test('strings cross whole, surrogate pairs kept across chunk boundaries', () => {
  const big = 'A'.repeat((1 << 22) - 1) + '😀' + 'B'.repeat(10);
  const r = analyzeAch(big);
  assert.equal(r.text() === big, true);
  const bad = r.issues.find((i) => i.code === 'BAD_CHAR');
  assert.match(bad.message, /code 55357\)/);
  r.release();
});

test('texts read back from the core whole, ASCII or not, on either side of the 64 Ki-unit pieces they are read in', () => {
  const piece = 1 << 16;
  const cases = [
    ['ASCII, one unit short of a piece', 'A'.repeat(piece - 1)],
    ['ASCII, a piece and one', 'B'.repeat(piece + 1)],
    ['ASCII over many pieces', 'C'.repeat(5 * piece + 7)],
    ['not ASCII in the first unit', 'é' + 'D'.repeat(piece + 3)],
    ['not ASCII in the third piece', 'E'.repeat(2 * piece + 5) + '—' + 'F'.repeat(10)],
    ['a pair astride two pieces', 'G'.repeat(piece - 1) + '😀' + 'H'.repeat(piece)],
    ['a DEL and the last ASCII units', `${'\u007f'.repeat(piece)}\u0080`],
  ];
  for (const [name, text] of cases) {
    const r = analyzeAch(text);
    assert.equal(r.text() === text, true, name);
    r.release();
  }
});

test('splitRecords gives lines, line ending and its issues', () => {
  assert.deepEqual(splitRecords('\uFEFFA\r\nB\nC\rD'), {
    lines: ['A', 'B', 'C', 'D'], lineEnding: 'CRLF',
    issues: [{
      severity: 'warning', code: 'BOM', line: 1,
      message: 'File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain ASCII.',
    }],
  });
  assert.deepEqual(splitRecords('A\n\rB'), { lines: ['A', '', 'B'], lineEnding: 'LF', issues: [] });
  assert.deepEqual(splitRecords('x'.repeat(95)).lines.map((l) => l.length), [94, 1]);
  assert.equal(splitRecords('x'.repeat(95)).issues[0].code, 'NO_LINE_BREAKS');
  assert.deepEqual(splitRecords(''), { lines: [], lineEnding: 'none', issues: [] });
});

test('value helpers come from the core', () => {
  assert.equal(abaCheckDigit('02100002'), 1);
  assert.equal(abaCheckDigit('00000000'), 0);
  assert.deepEqual(['021000021', '021000022', '02100002', '021000021 ', '０２１００００２１'].map(isValidRouting),
    [true, false, false, false, false]);
  assert.deepEqual(parseYYMMDD('261201'), new Date(Date.UTC(2026, 11, 1)));
  assert.deepEqual(parseYYMMDD('000229'), new Date(Date.UTC(2000, 1, 29)));
  assert.deepEqual(['260229', '261301', '261232', '26120', '2612 1'].map(parseYYMMDD), [null, null, null, null, null]);
  assert.deepEqual([123456, -123456, 5, 0, 100000000000, NaN].map(formatMoney),
    ['$1,234.56', '-$1,234.56', '$0.05', '$0.00', '$1,000,000,000.00', '—']);
  assert.deepEqual(['12345', ' 1234 ', '', '7788990011', '12345678901234567'].map(maskAccount),
    ['•2345', '1234', '', '••••••0011', '••••••••4567']);
  assert.equal(HASH_MOD, 10_000_000_000);
  assert.deepEqual(['0', '0000001', '', '1 2', 'a'].map(isDigits), [true, true, false, false, false]);
  assert.deepEqual(['0000001', '', '1 2'].map(toInt), [1, NaN, NaN]);
  assert.deepEqual(Object.entries(trimAll({ b: ' x\u00a0', a: '\u3000y\t' })), [['b', 'x'], ['a', 'y']]);
});

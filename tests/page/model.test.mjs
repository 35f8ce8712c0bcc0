import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ADDENDA_05, ADDENDA_GENERIC, ADDENDA_RETURN, BATCH_CONTROL, BATCH_HEADER, BLOCKING_FACTOR,
  ENTRY_DETAIL, ENTRY_DETAIL_CTX, ENTRY_DETAIL_IAT, FILE_CONTROL, FILE_HEADER, RECORD_LENGTH, RECORD_NAMES,
  extract, fieldDef, layoutForLine,
} from '../../src/core/layouts.js';
import {
  DEBIT_ONLY_SEC, RETURN_REASON_CODES, SEC_CODES, SERVICE_CLASS_CODES, SINGLE_ADDENDA_SEC,
  TRANSACTION_CODES,
} from '../../src/core/codes.js';

const ALL = [FILE_HEADER, BATCH_HEADER, ENTRY_DETAIL, ENTRY_DETAIL_CTX, ENTRY_DETAIL_IAT, ADDENDA_05,
  ADDENDA_RETURN, ADDENDA_GENERIC, BATCH_CONTROL, FILE_CONTROL];

test('layouts come from the core and cover columns 1 to 94', () => {
  assert.equal(RECORD_LENGTH, 94);
  assert.equal(BLOCKING_FACTOR, 10);
  for (const layout of ALL) {
    let next = 1;
    for (const f of layout) {
      assert.equal(f.start, next);
      next = f.end + 1;
    }
    assert.equal(next, 95);
  }
  assert.deepEqual(FILE_HEADER[2], {
    key: 'immediateDestination', label: 'Immediate Destination', start: 4, end: 13, type: 'ID',
  });
  assert.equal(ENTRY_DETAIL_CTX[0], ENTRY_DETAIL[0], 'CTX shares the standard definitions');
  assert.equal(fieldDef(ENTRY_DETAIL_CTX, 'receiverName').label, 'Receiving Company Name');
  assert.equal(fieldDef(ENTRY_DETAIL, 'numberOfAddenda'), null);
  assert.equal(fieldDef(ENTRY_DETAIL_IAT, 'amount'), fieldDef(ENTRY_DETAIL, 'amount'), 'IAT shares the amount');
  assert.deepEqual(fieldDef(ENTRY_DETAIL_IAT, 'dfiAccountNumber'), {
    key: 'dfiAccountNumber', label: "Foreign Receiver's Account Number", start: 40, end: 74, type: 'AN',
  });
  assert.equal(RECORD_NAMES['8'], 'Batch Control');
  assert.equal(RECORD_NAMES['2'], undefined);
});

test('layoutForLine and extract agree with the native model', () => {
  const cases = [
    ['622', 'CTX', ENTRY_DETAIL_CTX], ['622', 'ctx', ENTRY_DETAIL], ['622', undefined, ENTRY_DETAIL],
    ['622', 'IAT', ENTRY_DETAIL_IAT], ['622', 'iat', ENTRY_DETAIL_IAT], ['622', ' IAT', ENTRY_DETAIL],
    ['705', undefined, ADDENDA_05], ['799', undefined, ADDENDA_RETURN], ['7', undefined, ADDENDA_GENERIC],
    ['9'.repeat(94), undefined, null], ['9'.repeat(50) + ' '.repeat(44), undefined, FILE_CONTROL],
    ['', undefined, null], [' 1', undefined, null],
  ];
  for (const [line, sec, expected] of cases) assert.equal(layoutForLine(line, sec), expected, line);
  const values = extract('101 021000021', FILE_HEADER);
  assert.equal(values.immediateDestination, ' 021000021');
  assert.equal(values.immediateOrigin, '');
  assert.deepEqual(Object.keys(values), FILE_HEADER.map((f) => f.key));
});

test('code tables are exact and complete', () => {
  assert.equal(Object.keys(TRANSACTION_CODES).length, 30);
  assert.deepEqual(TRANSACTION_CODES['55'], {
    label: 'Loan debit (reversal only)', account: 'Loan', direction: 'debit', kind: 'live',
  });
  assert.equal(TRANSACTION_CODES['26'].label, 'Checking debit \u2013 return / NOC');
  assert.equal(TRANSACTION_CODES[' 22'], undefined);
  assert.equal(TRANSACTION_CODES.toString, undefined, 'no prototype keys');
  assert.equal(Object.keys(SEC_CODES).length, 23);
  assert.equal(SEC_CODES.ppd, undefined);
  assert.equal(SERVICE_CLASS_CODES['220'], 'Credits only');
  assert.equal(Object.keys(RETURN_REASON_CODES).length, 83);
  assert.equal(RETURN_REASON_CODES.C01, 'NOC: Incorrect DFI account number');
  assert.ok(SINGLE_ADDENDA_SEC.has('TEL') && DEBIT_ONLY_SEC.has('TEL'));
  assert.ok(!SINGLE_ADDENDA_SEC.has('CTX') && !DEBIT_ONLY_SEC.has('IAT'));
});

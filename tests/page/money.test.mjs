import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseValidDollarInput } from '../../src/app/money.js';

test('parseValidDollarInput: typed amounts to two decimals (the core\'s reading), anything else refused', () => {
  const cases = [
    ['1,250', '1250.00'], ['$ 5.5', '5.50'], ['007.5', '7.50'], ['0', '0.00'], [' 12.34\t', '12.34'],
    ['12.', null], ['.5', null], ['-1', null], ['1.234', null], ['1e3', null], ['', null], [undefined, null],
    ['١٢', null], ['1'.padEnd(22, '0'), null], ['9'.repeat(20), '99999999999999999999.00'],
    ['1,234.50', '1234.50'], ['12,50', null], ['12,5', null], ['1,2345', null], ['1,23,456.00', null],
  ];
  for (const [typed, answer] of cases) assert.equal(parseValidDollarInput(typed), answer, String(typed));
});

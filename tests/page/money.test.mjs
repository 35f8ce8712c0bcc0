import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseValidDollarInput } from '../../src/app/money.js';

test('parseValidDollarInput: typed amounts to two decimals, anything else refused', () => {
  const cases = [
    ['1,250', '1250.00'], ['$ 5.5', '5.50'], ['007.5', '7.50'], ['0', '0.00'], [' 12.34\t', '12.34'],
    ['12.', null], ['.5', null], ['-1', null], ['1.234', null], ['1e3', null], ['', null], [undefined, null],
    ['١٢', null], ['9'.repeat(21), null], ['9'.repeat(20), '100000000000000000000.00'],
  ];
  for (const [typed, answer] of cases) assert.equal(parseValidDollarInput(typed), answer, String(typed));
});

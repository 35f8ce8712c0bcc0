// The names the inspector gives what it makes from the loaded file: a
// repaired or reversed file's name (banner.js) and the base of an export's
// name (exports.js).
import './screen-globals.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renamedWith } from '../../src/app/inspector/banner.js';
import { baseName } from '../../src/app/inspector/exports.js';

test('a result is named with its suffix in place of the last extension, or after a name without one', () => {
  for (const [name, want] of [
    ['payroll.ach', 'payroll-fixed.ach'],
    ['payroll', 'payroll-fixed.ach'],
    ['payroll-fixed.ach', 'payroll-fixed-fixed.ach'],
    ['a.b.c', 'a.b-fixed.ach'],
  ]) assert.equal(renamedWith(name, '-fixed.ach'), want, name);
});

test('an export\'s base name drops the last extension only, and is "ach-file" when nothing is left', () => {
  for (const [name, want] of [
    ['pay.ach', 'pay'], ['a.b.ach', 'a.b'], ['noext', 'noext'], ['ends.', 'ends.'], ['.ach', 'ach-file'],
    ['pay-fixed.ach', 'pay-fixed'], ['', 'ach-file'], [null, 'ach-file'], [undefined, 'ach-file'],
  ]) assert.equal(baseName(name), want, String(name));
});

// The workspace: the one owner of the loaded file and its undo history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { UNDO_LIMIT, workspace } from '../../src/app/workspace.js';
import { updateAchRawLine } from '../../src/core/edits.js';
import { autoFixAnalysis } from '../../src/core/repair.js';

const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');

// One module instance serves every test: each starts from a fresh load.
const events = [];
workspace.subscribe((e) => events.push(`${e.how}:${workspace.name}`));

test('load, change and undo: name, text, history and one event each, in that order', () => {
  workspace.load('a.ach', sample);
  const first = workspace.analysis;
  workspace.change('b.ach', `${sample}\n`);
  assert.throws(() => first.text(), /released/, 'the replaced analysis is released');
  assert.equal(workspace.text, `${sample}\n`);
  assert.deepEqual(workspace.undoNames, ['a.ach']);
  assert.equal(workspace.undo(), true);
  assert.equal(workspace.name, 'a.ach');
  assert.equal(workspace.text, sample);
  assert.equal(workspace.canUndo, false);
  assert.equal(workspace.undo(), false);
  assert.deepEqual(events.splice(0), ['load:a.ach', 'change:b.ach', 'undo:a.ach']);
});

test('the history keeps the last UNDO_LIMIT snapshots; a new file empties it unless kept', () => {
  workspace.load('start.ach', sample);
  for (let k = 1; k <= UNDO_LIMIT + 1; k++) workspace.change(`c${k}.ach`, `${workspace.text}\n`);
  const names = workspace.undoNames;
  assert.equal(names.length, UNDO_LIMIT);
  assert.deepEqual([names[0], names.at(-1)], ['c1.ach', `c${UNDO_LIMIT}.ach`]);
  workspace.load('kept.ach', sample, { keepUndo: true });
  assert.equal(workspace.undoNames.length, UNDO_LIMIT);
  workspace.load('new.ach', sample);
  assert.deepEqual(workspace.undoNames, []);
  events.length = 0;
});

test('a change whose analysis fails throws and changes nothing; an empty file is no snapshot', () => {
  workspace.load('kept.ach', sample);
  const before = workspace.analysis;
  const bad = { toString() { throw new Error('unreadable'); } };
  assert.throws(() => workspace.change('bad.ach', bad), /unreadable/);
  assert.equal(workspace.analysis, before);
  assert.equal(workspace.name, 'kept.ach');
  assert.deepEqual(workspace.undoNames, []);
  assert.deepEqual(events.splice(0), ['load:kept.ach']);

  workspace.load('empty.ach', '');
  workspace.change('filled.ach', sample);
  assert.equal(workspace.canUndo, false);
  events.length = 0;
});

test('an edit held in the core loads without crossing to the page; undo goes back; a text no longer held changes nothing', () => {
  const bytes = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url));
  workspace.load('bytes.ach', bytes);
  assert.equal(workspace.text, sample, 'a file\'s bytes load as its text');
  const patch = [{ start: 55, end: 76, value: 'EDITED', align: 'left' }];
  const expected = updateAchRawLine(sample, 3, patch).text;
  workspace.change('edited.ach', updateAchRawLine(workspace.analysis, 3, patch).held);
  assert.equal(workspace.text, expected);
  assert.deepEqual(workspace.undoNames, ['bytes.ach']);

  const stale = updateAchRawLine(workspace.analysis, 3, patch);
  autoFixAnalysis(workspace.analysis);  // holds its own text: the edit's is read out first
  workspace.change('again.ach', stale.held);
  assert.equal(workspace.text, expected);
  const gone = updateAchRawLine(workspace.analysis, 3, patch);
  workspace.change('third.ach', gone.held);
  const before = workspace.analysis;
  assert.throws(() => workspace.change('twice.ach', gone.held), /handed over/);
  assert.equal(workspace.analysis, before);
  assert.deepEqual(workspace.undoNames, ['bytes.ach', 'edited.ach', 'again.ach']);

  assert.equal(workspace.undo(), true);
  assert.equal(workspace.name, 'again.ach');
  workspace.undo();
  workspace.undo();
  assert.equal(workspace.text, sample);
  assert.deepEqual(events.splice(0).map((e) => e.split(':')[0]), ['load', 'change', 'change', 'change', 'undo', 'undo', 'undo']);

  const wide = sample.replace('ALICE', '\u00c9LICE');
  workspace.load('wide.ach', wide);
  workspace.change('wider.ach', `${wide}\n`);
  workspace.undo();
  assert.equal(workspace.text, wide, 'the snapshot of a text held as UTF-16');
  events.length = 0;
});

test('an ended subscription hears nothing more', () => {
  const heard = [];
  const stop = workspace.subscribe(({ how }) => heard.push(how));
  workspace.load('x.ach', sample);
  stop();
  workspace.load('y.ach', sample);
  assert.deepEqual(heard, ['load']);
  events.length = 0;
});

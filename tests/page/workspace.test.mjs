// The workspace: the one owner of the loaded file and its undo history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { UNDO_BUDGET, UNDO_LIMIT, workspace } from '../../src/app/state/workspace.js';
import { reverseAchFile, updateAchRawLine } from '../../src/core/edits.js';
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

test('the history keeps the last UNDO_LIMIT steps; a new file empties it', () => {
  workspace.load('start.ach', sample);
  for (let k = 1; k <= UNDO_LIMIT + 1; k++) workspace.change(`c${k}.ach`, `${workspace.text}\n`);
  const names = workspace.undoNames;
  assert.equal(names.length, UNDO_LIMIT);
  assert.deepEqual([names[0], names.at(-1)], ['c1.ach', `c${UNDO_LIMIT}.ach`]);
  for (let k = 0; k < UNDO_LIMIT; k++) workspace.undo();
  assert.equal(workspace.text, `${sample}\n`, 'back to the text after the first change');
  assert.equal(workspace.canUndo, false);
  workspace.change('again.ach', sample);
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

const patch = (value) => [{ start: 55, end: 76, value, align: 'left' }];

test('edits written over the text where the core holds it: each undo step costs what changed, undo gives back the text exactly', () => {
  const bytes = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url));
  workspace.load('bytes.ach', bytes);
  assert.equal(workspace.text, sample, 'a file\'s bytes load as its text');
  const opened = workspace.analysis;
  const first = updateAchRawLine(opened, 3, patch('EDITED'));
  assert.ok(first.analysed && !first.held, 'the LF file grows to CR LF in the room kept for it where it is held');
  assert.throws(() => opened.text(), /released/, 'the analysis it was written over is released');
  workspace.change('edited.ach', first.analysed, first.undo);
  assert.equal(workspace.text, updateAchRawLine(sample, 3, patch('EDITED')).text);
  assert.ok(workspace.undoCost < sample.length, `one record's change costs ${workspace.undoCost} bytes`);

  const second = updateAchRawLine(workspace.analysis, 4, patch('AGAIN'));
  workspace.change('again.ach', second.analysed, second.undo);
  assert.equal(workspace.analysis, second.analysed.analysis);
  const fix = autoFixAnalysis(workspace.analysis);
  assert.equal(fix.changed, false);
  const reversed = reverseAchFile(workspace.analysis);
  assert.equal(reversed.undo, null, 'the reversal rewrites nearly every record: its step is a copy');
  workspace.change('reversed.ach', reversed.held, reversed.undo);
  const refused = updateAchRawLine(workspace.analysis, 999, patch('X'));
  assert.equal(refused.error, 'Line 999 does not exist.');
  assert.equal(workspace.analysis.lineCount, 20, 'a refused edit leaves the analysis as it was');
  assert.deepEqual(workspace.undoNames, ['bytes.ach', 'edited.ach', 'again.ach']);

  const back = [];
  while (workspace.undo()) back.push(workspace.name);
  assert.deepEqual(back, ['again.ach', 'edited.ach', 'bytes.ach']);
  assert.equal(workspace.text, sample);
  assert.equal(workspace.undoCost, 0);
  events.length = 0;
});

test('a text held as UTF-16 is changed in new memory; a held text no longer held changes nothing', () => {
  const wide = sample.replace('ALICE', '\u00c9LICE');
  workspace.load('wide.ach', wide);
  const stale = updateAchRawLine(workspace.analysis, 4, patch('STALE'));
  assert.ok(stale.held && !stale.analysed);
  autoFixAnalysis(workspace.analysis);  // holds its own text: the edit's is read out first
  workspace.change('stale.ach', stale.held, stale.undo);
  const gone = updateAchRawLine(workspace.analysis, 5, patch('JOS\u00c9'));
  workspace.change('gone.ach', gone.held, gone.undo);
  const before = workspace.analysis;
  assert.throws(() => workspace.change('twice.ach', gone.held), /handed over/);
  assert.equal(workspace.analysis, before);
  assert.deepEqual(workspace.undoNames, ['wide.ach', 'stale.ach']);
  workspace.undo();
  workspace.undo();
  assert.equal(workspace.text, wide, 'a text held as UTF-16 comes back as it was');
  events.length = 0;
});

test('the undo budget: the oldest steps go with a word, and a change larger than the budget cannot be undone', () => {
  const heard = [];
  const stop = workspace.subscribe(({ how, forgotten, lost }) => heard.push([how, forgotten, lost]));
  const big = (mib) => `${sample}${' '.repeat(94)}\n`.repeat(Math.ceil((mib * 1024 * 1024) / (sample.length + 95)));
  const text = big(UNDO_BUDGET / (1024 * 1024) * 0.6);
  workspace.load('big.ach', text);
  workspace.change('one.ach', `${text}\n`);
  workspace.change('two.ach', `${text}\n\n`);
  assert.deepEqual(workspace.undoNames, ['one.ach'], 'the copy of big.ach went for the copy of one.ach');
  workspace.load('bigger.ach', `${text}${text}`);
  workspace.change('three.ach', sample);
  assert.equal(workspace.canUndo, false);
  assert.deepEqual(heard, [['load', 0, false], ['change', 0, false], ['change', 1, false], ['load', 0, false],
    ['change', 0, true]]);
  stop();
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

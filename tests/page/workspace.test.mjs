// The workspace: the one owner of the loaded file and its undo history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { UNDO_BUDGET, UNDO_LIMIT, workspace } from '../../src/app/state/workspace.js';
import { reverseAchFile, updateAchRawLine } from '../../src/core/edits.js';
import { autoFixAnalysis } from '../../src/core/repair.js';
import { ChangedText } from '../../src/core/changed-text.js';
import { FileBytes } from '../../src/core/wasm-loader.js';

const sample = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');

const ofString = (text) => ChangedText.ofString(text);

// One module instance serves every test: each starts from a fresh load.
const events = [];
workspace.subscribe((e) => events.push(`${e.how}:${workspace.name}`));

test('load, change and undo: name, text, history and one event each, in that order', () => {
  workspace.load('a.ach', ofString(sample));
  const first = workspace.analysis;
  workspace.change('b.ach', ofString(`${sample}\n`));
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
  workspace.load('start.ach', ofString(sample));
  for (let k = 1; k <= UNDO_LIMIT + 1; k++) workspace.change(`c${k}.ach`, ofString(`${workspace.text}\n`));
  const names = workspace.undoNames;
  assert.equal(names.length, UNDO_LIMIT);
  assert.deepEqual([names[0], names.at(-1)], ['c1.ach', `c${UNDO_LIMIT}.ach`]);
  for (let k = 0; k < UNDO_LIMIT; k++) workspace.undo();
  assert.equal(workspace.text, `${sample}\n`, 'back to the text after the first change');
  assert.equal(workspace.canUndo, false);
  workspace.change('again.ach', ofString(sample));
  workspace.load('new.ach', ofString(sample));
  assert.deepEqual(workspace.undoNames, []);
  events.length = 0;
});

test('a change whose analysis fails throws and changes nothing; an empty file is no snapshot', () => {
  workspace.load('kept.ach', ofString(sample));
  const before = workspace.analysis;
  const gone = FileBytes.of(new TextEncoder().encode(sample));
  gone.release();
  assert.throws(() => workspace.change('bad.ach', ChangedText.ofBytes(gone)), /handed over/);
  assert.equal(workspace.analysis, before);
  assert.equal(workspace.name, 'kept.ach');
  assert.deepEqual(workspace.undoNames, []);
  assert.deepEqual(events.splice(0), ['load:kept.ach']);

  workspace.load('empty.ach', ofString(''));
  workspace.change('filled.ach', ofString(sample));
  assert.equal(workspace.canUndo, false);
  events.length = 0;
});

const patch = (value) => [{ start: 55, end: 76, value, align: 'left' }];

test('edits written over the text where the core holds it: each undo step costs what changed, undo gives back the text exactly', () => {
  const bytes = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url));
  workspace.load('bytes.ach', ChangedText.ofBytes(bytes));
  assert.equal(workspace.text, sample, 'a file\'s bytes load as its text');
  const opened = workspace.analysis;
  const first = updateAchRawLine(opened, 3, patch('EDITED'));
  assert.equal(first.file.where, 'analysed', 'the LF file grows to CR LF in the room kept for it where it is held');
  assert.throws(() => opened.text(), /released/, 'the analysis it was written over is released');
  workspace.change('edited.ach', first.file);
  assert.equal(workspace.text, updateAchRawLine(sample, 3, patch('EDITED')).text);
  assert.ok(workspace.undoCost < sample.length, `one record's change costs ${workspace.undoCost} bytes`);

  const second = updateAchRawLine(workspace.analysis, 4, patch('AGAIN'));
  workspace.change('again.ach', second.file);
  assert.equal(workspace.analysis, second.file.analysis);
  const fix = autoFixAnalysis(workspace.analysis);
  assert.equal(fix.changed, false);
  const reversed = reverseAchFile(workspace.analysis);
  assert.equal(reversed.file.undo, null, 'the reversal rewrites nearly every record: its step is a copy');
  workspace.change('reversed.ach', reversed.file);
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
  workspace.load('wide.ach', ofString(wide));
  const stale = updateAchRawLine(workspace.analysis, 4, patch('STALE'));
  assert.equal(stale.file.where, 'held');
  autoFixAnalysis(workspace.analysis);  // holds its own text: the edit's is read out first
  workspace.change('stale.ach', stale.file);
  const gone = updateAchRawLine(workspace.analysis, 5, patch('JOS\u00c9'));
  workspace.change('gone.ach', gone.file);
  const before = workspace.analysis;
  assert.throws(() => workspace.change('twice.ach', gone.file), /handed over/);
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
  workspace.load('big.ach', ofString(text));
  workspace.change('one.ach', ofString(`${text}\n`));
  workspace.change('two.ach', ofString(`${text}\n\n`));
  assert.deepEqual(workspace.undoNames, ['one.ach'], 'the copy of big.ach went for the copy of one.ach');
  workspace.load('bigger.ach', ofString(`${text}${text}`));
  workspace.change('three.ach', ofString(sample));
  assert.equal(workspace.canUndo, false);
  assert.deepEqual(heard, [['load', 0, false], ['change', 0, false], ['change', 1, false], ['load', 0, false],
    ['change', 0, true]]);
  stop();
  events.length = 0;
});

test('an ended subscription hears nothing more', () => {
  const heard = [];
  const stop = workspace.subscribe(({ how }) => heard.push(how));
  workspace.load('x.ach', ofString(sample));
  stop();
  workspace.load('y.ach', ofString(sample));
  assert.deepEqual(heard, ['load']);
  events.length = 0;
});

test('the workspace takes a ChangedText and nothing else: a text, bytes, a tool\'s answer or a copy of a file is refused', () => {
  workspace.load('kept.ach', ofString(sample));
  const before = workspace.analysis;
  const edit = updateAchRawLine(sample, 3, patch('X'));
  const refused = [
    ['a text', sample],
    ['bytes', new TextEncoder().encode(sample)],
    ['a tool\'s answer', edit],
    ['a spread of its file', { ...edit.file }],
    ['a clone of its file', structuredClone(edit.file)],
    ['nothing', undefined],
  ];
  for (const [what, content] of refused) {
    assert.throws(() => workspace.load('x.ach', content), TypeError, what);
    assert.throws(() => workspace.change('x.ach', content), TypeError, what);
  }
  assert.equal(workspace.analysis, before);
  assert.deepEqual(workspace.undoNames, []);
  assert.deepEqual(events.splice(0), ['load:kept.ach']);
  assert.throws(() => new ChangedText(), TypeError, 'made only by its static functions');
});

test('a spread or a copy of a tool\'s answer keeps its file and the file\'s undo step', () => {
  workspace.load('start.ach', ofString(sample));
  const answer = updateAchRawLine(workspace.analysis, 3, patch('SPREAD'));
  const { undo } = answer.file;
  assert.ok(undo, 'an edit of the analysis has its own step');
  const copies = [{ ...answer }, Object.assign({}, answer), Object.fromEntries(Object.entries(answer))];
  for (const copy of copies) {
    assert.equal(copy.file, answer.file);
    assert.equal(copy.file.undo, undo);
  }
  workspace.change('spread.ach', copies[0].file);
  assert.ok(workspace.undoCost < sample.length, 'the change\'s own step went onto the history, not a copy');
  assert.equal(workspace.undo(), true);
  assert.equal(workspace.text, sample);
  events.length = 0;
});

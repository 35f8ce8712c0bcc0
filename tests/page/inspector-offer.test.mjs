// The banner's repair offer, answered once per text and again after an undo
// from the answer kept for the text it gives back: always the core's own
// answer for the loaded text, across the history's limit, an empty file and
// a new load.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { repairOffered } from '../../src/app/inspector/repair-offer.js';
import { UNDO_LIMIT, workspace } from '../../src/app/state/workspace.js';
import { autoFixAch, autoFixWouldChangeAnalysis } from '../../src/core/repair.js';
import { ChangedText } from '../../src/core/changed-text.js';

const ofString = (text) => ChangedText.ofString(text);

const raw = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');
const settled = autoFixAch(raw).text;

function agrees(what) {
  assert.equal(repairOffered(), autoFixWouldChangeAnalysis(workspace.analysis), what);
}

test('texts that need the repair and texts that do not, changed past the limit and undone', () => {
  assert.notEqual(autoFixAch(raw).changed, autoFixAch(settled).changed, 'the two texts answer differently');
  workspace.load('start.ach', ofString(settled));
  agrees('loaded');
  // Alternating texts: an answer kept for the wrong step gives the other answer.
  for (let k = 1; k <= UNDO_LIMIT + 2; k++) {
    workspace.change(`c${k}.ach`, ofString(k % 2 ? raw : settled));
    agrees(`change ${k}`);
  }
  for (let k = 1; workspace.canUndo; k++) {
    workspace.undo();
    agrees(`undo ${k}`);
  }
});

test('a change from an empty file (no step kept), undone past; a new load', () => {
  workspace.load('start.ach', ofString(settled));
  workspace.change('raw.ach', ofString(raw));
  workspace.change('empty.ach', ofString(''));
  agrees('empty');
  workspace.change('settled.ach', ofString(settled));
  agrees('from empty');
  for (let k = 1; workspace.canUndo; k++) {
    workspace.undo();
    agrees(`undo ${k}`);
  }
  workspace.load('again.ach', ofString(settled));
  agrees('a new load');
  assert.equal(workspace.undo(), false);
  workspace.change('raw.ach', ofString(raw));
  workspace.undo();
  agrees('after a new load');
});

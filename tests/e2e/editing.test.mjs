// The inspector's editing controls in Chromium: the repair button, field saves
// from the record detail, the check-digit fix, the entry editor, delete, merge
// and reversal, each with undo.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useBrowser, WAIT_MS } from './harness.mjs';
import {
  chooseFile, fileChooserFrom, FIXTURES, loadGoingAhead, loadSample, openViewer, SAMPLES, text, texts, waitForToast,
} from './viewer-helpers.mjs';

const web = useBrowser();
let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-editing-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

const SAMPLE = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
const sampleLines = SAMPLE.split('\n');

// Writes `content` to a file called `name` and opens it.
async function openAs(page, name, content = SAMPLE) {
  const path = join(dir, name);
  writeFileSync(path, content);
  await loadGoingAhead(page, name, () => chooseFile(page, path));
}

const loadedName = (page) => page.evaluate(() => window.testHook.workspace.name);
const loadedLine = (page, n) => page.evaluate((ln) => window.testHook.workspace.analysis.lines.get(ln - 1), n);
const canUndo = (page) => page.evaluate(() => window.testHook.workspace.canUndo);

// Undoes one step and waits for its own toast (the one before it may still be
// the last toast shown).
async function undo(page) {
  const shown = await page.evaluate(() => window.shownToasts.length);
  await page.click('#undoBtn');
  await page.waitForFunction((n) => window.shownToasts.length > n, shown);
  await waitForToast(page, 'Undid last change');
}

// Opens the raw tab on `line` with its record detail.
async function selectLine(page, line) {
  await page.evaluate((ln) => window.testHook.ask('goToLine', ln), line);
  await page.waitForSelector(`#rawDetail .rd-title`);
}

test('the repair button names the result, toasts its fixes and undoes', async () => {
  const page = await openViewer(web.browser, web.server);
  await openAs(page, 'payroll.ach');
  await page.click('#autoFixBtn');
  await waitForToast(page, 'Fixed: Normalized line endings to CRLF');
  assert.equal(await loadedName(page), 'payroll-fixed.ach');
  assert.equal(await page.$('#autoFixBtn'), null);
  assert.equal(await loadedLine(page, 3), sampleLines[2]);
  await undo(page);
  assert.equal(await loadedName(page), 'payroll.ach');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('saving record detail fields: Enter, masked accounts, untouched inputs, check digit', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  await selectLine(page, 3);
  // Nothing typed: nothing to save.
  await page.click('#rawSaveBtn');
  await waitForToast(page, 'No field changes to save on this line');
  // The masked account input is empty; left so, it keeps the account.
  const account = '#rawDetail .raw-edit-inp[data-start="13"]';
  assert.equal(await page.inputValue(account), '');
  await page.fill('#rawDetail .raw-edit-inp[data-start="55"]', 'NEW NAME');
  await page.press('#rawDetail .raw-edit-inp[data-start="55"]', 'Enter');
  await waitForToast(page, 'Updated line 3 & recalculated totals');
  let rec = await loadedLine(page, 3);
  assert.equal(rec.slice(54, 76), 'NEW NAME'.padEnd(22));
  assert.equal(rec.slice(12, 29), '000123456789     ');
  assert.equal(await page.isVisible('#tab-raw'), true);
  assert.match(await text(page, '#rawDetail .rd-title'), /^Line 3 · Entry Detail$/);
  // Unmasked, the account shows in full and a numeric field is written right-aligned.
  await page.uncheck('#maskToggle');
  await selectLine(page, 3);
  assert.equal(await page.inputValue(account), '000123456789');
  await page.fill(account, '42');
  await page.fill('#rawDetail .raw-edit-inp[data-start="30"]', '5');
  await page.click('#rawSaveBtn');
  await waitForToast(page, 'Updated line 3 & recalculated totals');
  rec = await loadedLine(page, 3);
  assert.equal(rec.slice(12, 29), '42'.padEnd(17));
  assert.equal(rec.slice(29, 39), '0000000005');
  assert.equal(await loadedName(page), 'valid-payroll.ach');
  await undo(page);
  assert.equal((await loadedLine(page, 3)).slice(12, 29), '000123456789     ');

  // A wrong check digit on line 4: the fix writes the right one.
  const broken = [...sampleLines];
  broken[3] = `${broken[3].slice(0, 11)}5${broken[3].slice(12)}`;
  await openAs(page, 'digit.ach', broken.join('\n'));
  await selectLine(page, 4);
  assert.equal(await text(page, '#rawDetail .raw-fix-cd'), 'Fix check digit (4)');
  await page.click('#rawDetail .raw-fix-cd');
  await waitForToast(page, 'Fixed routing check digit on line 4');
  assert.equal((await loadedLine(page, 4)).slice(3, 12), '111000614');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Fills the entry editor's fields (those given).
async function fillEditor(page, values) {
  for (const [id, value] of Object.entries(values)) {
    if (id === 'edTxCode') await page.selectOption('#edTxCode', value);
    else await page.fill(`#${id}`, value);
  }
}

const submitEditor = (page) => page.click('#editEntryForm button[type="submit"]');

async function editorError(page, expected) {
  await page.waitForFunction((t) => document.querySelector('#editModalErr .err')?.textContent === t, expected);
}

test('the entry editor: opening values, amounts, blank names, codes, markup, add and its failures', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  const options = await page.$$eval('#edTxCode option', (os) => os.map((o) => [o.value, o.textContent]));
  assert.deepEqual(options[1], ['22', '22 — Checking credit']);
  await page.click('tr.entry-row[data-line="3"] .e-edit');
  assert.equal(await text(page, '#editModalTitle'), 'Edit Entry · Line 3');
  assert.deepEqual(await Promise.all(['edName', 'edId', 'edRouting', 'edAccount', 'edAmount', 'edTxCode']
    .map((id) => page.inputValue(`#${id}`))), ['ALICE JOHNSON', 'EMP0001', '021000021', '000123456789', '2450.75', '22']);
  // The click on the pencil does not select the row.
  assert.equal(await page.isVisible('#tab-entries'), true);
  // Amount forms.
  await fillEditor(page, { edAmount: '-5' });
  await submitEditor(page);
  await editorError(page, 'Enter a valid dollar amount (e.g. 1250.00).');
  await fillEditor(page, { edAmount: ' $1,250.00 ', edName: '   ' });
  await submitEditor(page);
  await waitForToast(page, 'Updated line 3 & recalculated totals');
  assert.equal(await page.isHidden('#editEntryModal'), true);
  let rec = await loadedLine(page, 3);
  assert.equal(rec.slice(29, 39), '0000125000');
  assert.equal(rec.slice(54, 76), ' '.repeat(22), 'an edit saves a blank name');
  // Markup typed into the fields shows literally in the error.
  await page.click('tr.entry-row[data-line="3"] .e-edit');
  await fillEditor(page, { edName: 'X', edRouting: '<b>1</b>' });
  await submitEditor(page);
  await editorError(page, 'Routing number "<b>1</b>" fails the ABA check digit.');
  assert.equal(await page.$('#editModalErr b'), null);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#editEntryModal'), true);

  // An addition with a blank name fails inside the dialog; a good one is added.
  await page.click('#addEntryBtn');
  assert.equal(await text(page, '#editModalTitle'), 'Add New ACH Entry');
  assert.equal(await page.inputValue('#edAmount'), '0.00');
  await fillEditor(page, { edName: '  ', edRouting: '021000021', edAccount: '99', edAmount: '  ' });
  await submitEditor(page);
  await editorError(page, 'Receiver name cannot be blank.');
  await fillEditor(page, { edName: 'New <Payee>', edAmount: '10' });
  await submitEditor(page);
  await waitForToast(page, 'Added new entry & recalculated totals');
  rec = await loadedLine(page, 8);
  assert.equal(rec.slice(54, 76), 'NEW <PAYEE>'.padEnd(22));
  assert.equal(rec.slice(79), '021000020000008');
  assert.equal(await text(page, 'tr.entry-row[data-line="8"] td:nth-child(6)'), 'NEW <PAYEE>');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the entry editor takes only digits with at most two decimals as an amount', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  const before = await loadedLine(page, 3);
  await page.click('tr.entry-row[data-line="3"] .e-edit');
  for (const typed of ['12.345', '1e3', '0x10', '12.', '.5', '1.2.3', 'Infinity', '١٢']) {
    await page.evaluate(() => { document.getElementById('editModalErr').innerHTML = ''; });
    await fillEditor(page, { edAmount: typed });
    await submitEditor(page);
    await editorError(page, 'Enter a valid dollar amount (e.g. 1250.00).');
  }
  assert.equal(await loadedLine(page, 3), before, 'no refused amount changed the file');
  assert.equal(await canUndo(page), false);
  await fillEditor(page, { edAmount: '$ 0,007.5' });
  await submitEditor(page);
  await waitForToast(page, 'Updated line 3 & recalculated totals');
  assert.equal((await loadedLine(page, 3)).slice(29, 39), '0000000750');
  await page.close();
});

test('markup in names shows literally in the editor; an unknown code opens with no choice', async () => {
  const page = await openViewer(web.browser, web.server);
  const lines = readFileSync(join(FIXTURES, 'markup-names.ach'), 'utf8').split('\n');
  lines[3] = `6${'19'}${lines[3].slice(3)}`;  // a code the table lacks
  await openAs(page, 'markup.ach', lines.join('\n'));
  await page.click('.tab[data-tab="entries"]');
  await page.click('tr.entry-row[data-line="3"] .e-edit');
  assert.equal(await page.inputValue('#edName'), '<b>O\'NEIL & "CO"</b>');
  assert.equal(await page.inputValue('#edId'), 'EMP<1>&\'"');
  await page.click('#editCancelBtn');
  await page.click('tr.entry-row[data-line="4"] .e-edit');
  assert.equal(await page.$eval('#edTxCode', (s) => s.selectedIndex), -1);
  await submitEditor(page);
  await editorError(page, 'Invalid transaction code "".');
  await page.click('#editCancelBtn2');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the entry editor keeps its fields, the transaction-code list included, inside its card', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  await page.click('.tab[data-tab="entries"]');
  for (const [width, height] of [[1366, 768], [1280, 860], [600, 700]]) {
    await page.setViewportSize({ width, height });
    await page.click('tr.entry-row[data-line="5"] .e-edit');
    const out = await page.$eval('#editEntryModal .modal-card', (card) => {
      const edge = card.getBoundingClientRect().right;
      return [...card.querySelectorAll('input, select')].filter((f) => f.getBoundingClientRect().right > edge).map((f) => f.id);
    });
    assert.deepEqual(out, [], `${width}x${height}`);
    await page.keyboard.press('Escape');
  }
  await page.close();
});

test('closing the entry editor gives the focus back to the button that opened it', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  await page.click('.tab[data-tab="entries"]');
  const focused = () => page.evaluate(() => {
    const el = document.activeElement;
    return el.id || `${el.className} ${el.dataset.editLine ?? ''}`.trim();
  });
  await page.focus('tr.entry-row[data-line="5"] .e-edit');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'edName');
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#editEntryModal'), false);
  assert.match(await focused(), /e-edit 5$/);
  await page.focus('#addEntryBtn');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'edName');
  await page.click('#editCancelBtn2');
  assert.equal(await focused(), 'addEntryBtn');
  await page.click('tr.entry-row[data-line="4"] .e-edit');
  await page.click('#editCancelBtn');
  assert.match(await focused(), /e-edit 4$/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('adding to a batch without its control, and to a file without batches', async () => {
  const page = await openViewer(web.browser, web.server);
  const noControl = sampleLines.filter((_, i) => i !== 7);
  await openAs(page, 'open-batch.ach', noControl.join('\n'));
  await page.click('.tab[data-tab="entries"]');
  await page.click('#addEntryBtn');
  await fillEditor(page, { edName: 'A', edRouting: '021000021', edAccount: '1', edAmount: '1' });
  await submitEditor(page);
  await editorError(page, 'Could not find a valid batch (5/8 records) to add the entry to.');
  assert.equal(await canUndo(page), false);
  await page.click('#editCancelBtn');
  await openAs(page, 'no-batch.ach', [sampleLines[0], sampleLines[13]].join('\n'));
  await page.click('.tab[data-tab="entries"]');
  await page.click('#addEntryBtn');
  await waitForToast(page, 'No batch found in file. Use Edit as Project to build in the Wizard.');
  assert.equal(await page.isHidden('#editEntryModal'), true);
  await page.close();
});

test('delete without a question, then Ctrl+Z restores it', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  await page.click('tr.entry-row[data-line="10"] .e-del');
  await waitForToast(page, 'Removed entry on line 10 (Ctrl+Z to undo)');
  assert.equal(await page.$('tr.entry-row[data-line="12"]'), null);
  assert.equal(await page.$$eval('.addenda-row', (r) => r.length), 0);
  await page.keyboard.press('Control+z');
  await waitForToast(page, 'Undid last change');
  assert.equal(await page.$$eval('.addenda-row', (r) => r.length), 1);
  assert.equal(await canUndo(page), false);
  await page.close();
});

async function chooseForMerge(page, files) {
  const chooser = await fileChooserFrom(page, () => page.click('#mergeBtn'));
  await chooser.setFiles(files);
}

// The reversal's toast on the samples' day (the page's clock reads 2026-11-27 12:00).
const REVERSED = 'Created REVERSAL batch (7 entries flipped) with a new File Creation Date and Time, 2026-11-27 12:00, '
  + 'so that the bank does not take it for the original file sent again';

test('merge: one file refused, two merged into a new history; reversal names and undo', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  await chooseForMerge(page, [join(SAMPLES, 'valid-payroll.ach')]);
  await waitForToast(page, 'Select 2 or more .ach files to merge.');
  assert.equal(await loadedName(page), 'valid-payroll.ach');

  await page.click('#reverseBtn');
  await waitForToast(page, REVERSED);
  assert.equal(await loadedName(page), 'valid-payroll-reversal.ach');
  assert.equal((await loadedLine(page, 2)).slice(0, 4), '5225');
  assert.equal((await loadedLine(page, 1)).slice(23, 33), '2611271200', 'the File Header takes the present moment');
  assert.notEqual(sampleLines[0].slice(23, 33), '2611271200');
  await undo(page);
  assert.equal(await loadedName(page), 'valid-payroll.ach');

  await page.click('#reverseBtn');
  await waitForToast(page, REVERSED);
  assert.equal(await canUndo(page), true);
  // The merged file replaces one with changes: asked first; Cancel keeps the file and its history.
  const twice = [join(SAMPLES, 'valid-payroll.ach'), join(SAMPLES, 'valid-payroll.ach')];
  await chooseForMerge(page, twice);
  await page.waitForSelector('#confirmModal');
  assert.equal(await page.textContent('#confirmText'), 'valid-payroll-reversal.ach has changes. '
    + 'Opening merged.ach replaces it, and its changes can no longer be undone.');
  await page.click('#confirmCancelBtn');
  await page.waitForSelector('#confirmModal', { state: 'detached' });
  assert.equal(await loadedName(page), 'valid-payroll-reversal.ach');
  assert.equal(await canUndo(page), true);
  await chooseForMerge(page, twice);
  await page.click('#confirmOkBtn');
  await page.waitForFunction(() => window.shownToasts.at(-1)?.startsWith('Merged 2 files (4 batches)'));
  assert.match(await page.evaluate(() => window.shownToasts.at(-1)), /renumbered/);
  assert.equal(await loadedName(page), 'merged.ach');
  assert.equal(await canUndo(page), false);
  assert.equal(await page.isDisabled('#undoBtn'), true);
  // The same payments twice are worth a warning; the renumbered traces raise no error.
  assert.notEqual(await page.getAttribute('#status', 'class'), 'status fail');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('merge: a file for another bank or from another originator is named with both values', async () => {
  const page = await openViewer(web.browser, web.server);
  const other = join(dir, 'other-bank.ach');
  const header = `${sampleLines[0].slice(0, 3)} 026009593${sampleLines[0].slice(13)}`;
  writeFileSync(other, [header, ...sampleLines.slice(1)].join('\n'));
  await chooseForMerge(page, [join(SAMPLES, 'valid-payroll.ach'), other]);
  await page.waitForFunction(() => window.shownToasts.at(-1)?.startsWith('Merged 2 files (4 batches)'));
  const said = await page.evaluate(() => window.shownToasts.at(-1));
  assert.ok(said.includes(`File #2's Immediate Destination "026009593" differs from File #1's "${sampleLines[0].slice(3, 13).trim()}"; `
    + "the merged file goes out under File #1's File Header"), said);
  assert.equal(await loadedName(page), 'merged.ach');
  assert.equal((await loadedLine(page, 1)).slice(3, 13), sampleLines[0].slice(3, 13), 'the first file\'s header leads');
  await page.close();
});

test('the reversal of an empty file does nothing: no new name, no undo step', async () => {
  const page = await openViewer(web.browser, web.server);
  await openAs(page, 'empty.ach', '');
  assert.equal(await page.isDisabled('#reverseBtn'), false);
  const toasts = await page.evaluate(() => window.shownToasts.length);
  await page.click('#reverseBtn');
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 100))));
  assert.equal(await loadedName(page), 'empty.ach');
  assert.equal(await canUndo(page), false);
  assert.equal(await page.evaluate(() => window.shownToasts.length), toasts, 'nothing is said');
  // A file of line breaks only is a loaded text: its reversal can be undone.
  await openAs(page, 'breaks.ach', '\r\n\r\n');
  await page.click('#reverseBtn');
  await waitForToast(page, 'Created REVERSAL batch (0 entries flipped)');
  assert.equal(await loadedName(page), 'breaks-reversal.ach');
  assert.equal(await canUndo(page), true);
  await page.close();
});

test('26 in-place changes keep the last 25 snapshots', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  for (let i = 1; i <= 26; i++) {
    await page.click('#reverseBtn');
    await page.waitForFunction((n) => window.shownToasts.filter((t) => t.startsWith('Created REVERSAL')).length === n, i);
  }
  const names = await page.evaluate(() => window.testHook.workspace.undoNames);
  assert.equal(names.length, 25);
  assert.equal(names[0], 'valid-payroll-reversal.ach', 'the loaded sample itself was dropped');
  for (let i = 0; i < 25; i++) await undo(page);
  assert.equal(await loadedName(page), 'valid-payroll-reversal.ach');
  assert.equal(await canUndo(page), false);
  await page.close();
});

test('an edit of a large file shows the busy sign first and keeps the raw view on the line', { timeout: 300000 }, async () => {
  // 100,000 entries in one batch.
  const head = sampleLines.slice(0, 2);
  const entries = [];
  for (let n = 1; n <= 100000; n++) {
    entries.push(`622021000021${'123'.padEnd(17)}0000001000${'ID'.padEnd(15)}${'RECEIVER'.padEnd(22)}  0021000020${String(n).padStart(6, '0')}`);
  }
  const text = [...head, ...entries, sampleLines[7], sampleLines[13]].join('\r\n');
  const page = await openViewer(web.browser, web.server);
  page.setDefaultTimeout(WAIT_MS * 2);
  await openAs(page, 'large.ach', text);
  await page.evaluate(() => {
    window.busySeen = [];
    new MutationObserver(() => {
      const layer = document.getElementById('busy');
      if (layer && !layer.hidden) window.busySeen.push(layer.textContent);
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['hidden'], childList: true });
  });
  const line = 50000;
  await selectLine(page, line);
  const before = await page.$eval('#rawScroll', (s) => s.scrollTop);
  await page.fill('#rawDetail .raw-edit-inp[data-start="55"]', 'EDITED');
  await page.press('#rawDetail .raw-edit-inp[data-start="55"]', 'Enter');
  await waitForToast(page, `Updated line ${line} & recalculated totals`);
  assert.ok((await page.evaluate(() => window.busySeen)).some((t) => t.includes(`Saving line ${line}`)));
  assert.equal(await page.$eval('#rawScroll', (s) => s.scrollTop), before);
  await page.waitForSelector(`#rawRows .raw-row.selected[data-line="${line}"]`);
  assert.equal((await loadedLine(page, line)).slice(54, 60), 'EDITED');
  assert.deepEqual(page.errors, []);
  await page.close();
});

const IAT_REFUSAL = "Entries of an IAT batch have a layout of their own (the foreign receiver's account stands in columns "
  + '40-74), which the editor does not write.';

test('IAT entries: the entry table shows the foreign account, and every edit of an entry is refused', async () => {
  const page = await openViewer(web.browser, web.server);
  // The fixture with CR LF line ends and the second entry's check digit broken, so that the fix is offered.
  const lines = readFileSync(join(FIXTURES, 'iat-credits.ach'), 'utf8').split('\n');
  lines[10] = `${lines[10].slice(0, 11)}5${lines[10].slice(12)}`;
  await openAs(page, 'iat.ach', lines.join('\r\n'));
  await page.uncheck('#maskToggle');
  await page.click('.tab[data-tab="entries"]');
  await page.waitForSelector('tr.entry-row[data-line="11"]');
  assert.deepEqual(await texts(page, 'tr.entry-row td:nth-child(4)'), ['gb29nwbk60161331926819', 'GB82WEST12345698765432']);
  assert.equal(await page.$('#autoFixBtn'), null, 'the lower-case foreign account is no fault to repair');
  const issues = await page.evaluate(() => {
    const { workspace } = window.testHook;
    const list = workspace.analysis.issues;
    return Array.from({ length: list.length }, (_, i) => list.get(i).code);
  });
  assert.equal(issues.includes('POSSIBLE_DUPLICATE'), false);

  // The entry editor refuses inside the dialog.
  await page.click('tr.entry-row[data-line="3"] .e-edit');
  assert.equal(await page.inputValue('#edAccount'), 'gb29nwbk60161331926819');
  await fillEditor(page, { edName: 'OLIVER SMITH' });
  await submitEditor(page);
  await editorError(page, IAT_REFUSAL);
  await page.click('#editCancelBtn2');

  // The record detail shows the entry's own fields; its save and the check-digit fix are refused.
  await selectLine(page, 11);
  assert.deepEqual(await texts(page, '#rawDetail .rd-pos'), ['1–1', '2–3', '4–11', '12–12', '13–16', '17–29', '30–39',
    '40–74', '75–76', '77–77', '78–78', '79–79', '80–94']);
  await page.fill('#rawDetail .raw-edit-inp[data-start="40"]', 'GB00WEST00000000000000');
  await page.click('#rawSaveBtn');
  await waitForToast(page, IAT_REFUSAL);
  await page.click('#rawDetail .raw-fix-cd');
  await waitForToast(page, IAT_REFUSAL);
  assert.equal(await loadedLine(page, 11), lines[10], 'nothing was written');
  assert.equal(await canUndo(page), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a batch whose SEC code reads "iat" is read as IAT: the foreign accounts, no duplicate, the offer to repair', async () => {
  const page = await openViewer(web.browser, web.server);
  const lines = readFileSync(join(FIXTURES, 'iat-credits.ach'), 'utf8').split('\n');
  lines[1] = lines[1].replace('IATTRADE', 'iatTRADE');
  await openAs(page, 'iat-lower.ach', lines.join('\r\n'));
  await page.uncheck('#maskToggle');
  await page.click('.tab[data-tab="entries"]');
  await page.waitForSelector('tr.entry-row[data-line="11"]');
  assert.deepEqual(await texts(page, 'tr.entry-row td:nth-child(4)'), ['gb29nwbk60161331926819', 'GB82WEST12345698765432']);
  const issues = await page.evaluate(() => {
    const { workspace } = window.testHook;
    const list = workspace.analysis.issues;
    return Array.from({ length: list.length }, (_, i) => list.get(i).code);
  });
  assert.equal(issues.includes('POSSIBLE_DUPLICATE'), false);
  assert.ok(await page.$('#autoFixBtn'), 'the lower-case SEC code is repaired');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the record detail's Amount takes digits or a dollar amount and refuses anything else", async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  const before = await loadedLine(page, 3);
  await selectLine(page, 3);
  const amount = '#rawDetail .raw-edit-inp[data-start="30"]';
  for (const typed of ['900.5x', '1e3', '12.345']) {
    await page.fill(amount, typed);
    await page.click('#rawSaveBtn');
    await waitForToast(page, `Amount "${typed}" must be digits (cents) or a dollar amount such as 900.00.`);
  }
  assert.equal(await loadedLine(page, 3), before, 'no refused amount changed the file');
  assert.equal(await canUndo(page), false);
  for (const typed of ['900.00', '$900']) {
    await selectLine(page, 3);
    await page.fill(amount, typed);
    await page.press(amount, 'Enter');
    await waitForToast(page, 'Updated line 3 & recalculated totals');
    assert.equal((await loadedLine(page, 3)).slice(29, 39), '0000090000', typed);
  }
  assert.equal(await page.inputValue(amount), '0000090000');
  assert.deepEqual(page.errors, []);
  await page.close();
});

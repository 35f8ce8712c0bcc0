// Opening and dropping files, the load step, undo and the frame's helpers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { useBrowser } from './harness.mjs';
import {
  chooseFile, fileChooserFrom, FIXTURES, lastToast, loadSample, openViewer, SAMPLES, text, texts, waitForToast,
} from './viewer-helpers.mjs';

const web = useBrowser();

const loaded = (page, key) => page.evaluate((k) => window.testHook.workspace[k], key);

test('a file through the chooser: notes only open on the entries tab; an empty file opens on issues', async () => {
  const page = await openViewer(web.browser, web.server);
  await chooseFile(page, join(FIXTURES, 'notes-only.ach'));
  await page.waitForSelector('#results:not([hidden])');
  assert.match(await text(page, '#fileName'), /^notes-only\.ach · 10 records · checked in \d+ ms$/);
  assert.equal(await text(page, '#status .status-big'), 'No problems found');
  assert.deepEqual(await texts(page, '.issue-group'), ['Notes (1)']);
  assert.equal(await text(page, '.issue .issue-icon'), 'i');
  assert.equal(await page.isVisible('#tab-entries'), true);
  for (const id of ['navInspector', 'reverseBtn', 'quickCsvBtn', 'editAsProjectBtn', 'exportBtn']) {
    assert.equal(await page.isDisabled(`#${id}`), false, id);
  }

  await chooseFile(page, { name: 'empty.ach', mimeType: 'text/plain', buffer: Buffer.alloc(0) });
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('empty.ach'));
  assert.match(await text(page, '#fileName'), /^empty\.ach · 0 records · checked in \d+ ms$/);
  assert.equal(await page.getAttribute('#status', 'class'), 'status fail');
  assert.equal(await page.isVisible('#tab-issues'), true);
  assert.equal(await text(page, '#batches'), 'No entries match your search.');

  // A project file goes to the project store whatever it holds; the inspector keeps its file.
  await page.evaluate(() => {
    const { answer } = window.testHook;
    answer('openProject', (t) => { window.projectText = t; });
  });
  await chooseFile(page, { name: 'BATCH.QUILLSET', mimeType: 'text/plain', buffer: Buffer.from('101 not json') });
  await page.waitForFunction(() => window.projectText === '101 not json');
  assert.match(await text(page, '#fileName'), /^empty\.ach · 0 records/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a drop anywhere loads its first file only; a drop without a file only hides the overlay', async () => {
  const page = await openViewer(web.browser, web.server);
  const clean = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
  const drop = (files) => page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const [name, body] of list) dt.items.add(new File([body], name, { type: 'text/plain' }));
    if (!list.length) dt.setData('text/plain', 'just text');
    const target = document.querySelector('.statusbar');
    target.dispatchEvent(new DragEvent('dragenter', { bubbles: true, dataTransfer: dt }));
    const shown = !document.getElementById('dragOverlay').hidden;
    target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
    return shown;
  }, files);

  assert.equal(await drop([]), true);
  assert.equal(await page.isHidden('#dragOverlay'), true);
  assert.equal(await page.isVisible('#empty'), true);

  assert.equal(await drop([['first.ach', clean], ['second.ach', ''], ['third.ach', '']]), true);
  await page.waitForSelector('#results:not([hidden])');
  assert.match(await text(page, '#fileName'), /^first\.ach · 20 records/);
  assert.equal(await page.isHidden('#dragOverlay'), true);
  await page.close();
});

test('a read that stops short is taken up where it stopped; one that cannot go on loads nothing', async () => {
  const page = await openViewer(web.browser, web.server);
  const clean = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
  // A file whose streams end early without an error: the first after 100
  // bytes, the next ones whole (`resumes`) or empty (a file that changed).
  const open = (name, resumes) => page.evaluate(async ([n, text, whole]) => {
    const { readFile } = window.testHook;
    const real = new File([text], n);
    let streams = 0;
    const flaky = {
      name: n,
      size: real.size,
      slice(from, to) {
        streams += 1;
        if (streams === 1) return real.slice(from, Math.min(to, from + 100));
        return whole ? real.slice(from, to) : real.slice(0, 0);
      },
    };
    await readFile(flaky);
    return streams;
  }, [name, clean, resumes]);

  assert.equal(await open('resumed.ach', true), 2);
  assert.match(await text(page, '#fileName'), /^resumed\.ach · 20 records/);
  assert.equal(await loaded(page, 'text'), clean);

  assert.equal(await open('changed.ach', false), 2);
  await waitForToast(page, 'Could not read changed.ach.');
  assert.match(await text(page, '#fileName'), /^resumed\.ach · 20 records/);
  assert.equal(await loaded(page, 'text'), clean);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('undo after the repair restores text and name; a new load empties the history', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'broken-payroll.ach');
  const original = await loaded(page, 'text');
  await page.click('#autoFixBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('broken-payroll-fixed.ach · '));
  assert.match(await lastToast(page), /^Fixed: .*Normalized line endings to CRLF/);
  assert.notEqual(await loaded(page, 'text'), original);
  assert.equal(await page.isDisabled('#undoBtn'), false);

  // The search box keeps its own undo; a button with the focus does not.
  await page.click('.tab[data-tab="entries"]');
  await page.focus('#entrySearch');
  await page.keyboard.press('Control+z');
  await page.focus('#maskToggle');
  await page.keyboard.press('Control+z');
  assert.equal(await loaded(page, 'name'), 'broken-payroll-fixed.ach');
  await page.focus('#undoBtn');
  await page.keyboard.press('Control+Shift+Z');
  await waitForToast(page, 'Undid last change');
  assert.match(await text(page, '#fileName'), /^broken-payroll\.ach · 20 records/);
  assert.equal(await loaded(page, 'text'), original);
  assert.equal(await page.isDisabled('#undoBtn'), true);

  // Twenty-six in-place changes keep the last 25 snapshots.
  const left = await page.evaluate(() => {
    const { workspace, ChangedText } = window.testHook;
    for (let k = 1; k <= 26; k++) workspace.change(`change-${k}.ach`, ChangedText.ofString(`${workspace.text}\n`));
    return workspace.undoNames;
  });
  assert.equal(left.length, 25);
  assert.deepEqual([left[0], left[24]], ['change-1.ach', 'change-25.ach']);

  await page.click('#navHome');
  await page.click('#dropZone [data-sample="valid-payroll.ach"]');
  await page.click('#confirmOkBtn');  // over a file with changes, the load asks first
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('valid-payroll.ach ·'));
  assert.equal(await page.isDisabled('#undoBtn'), true);
  assert.deepEqual(await loaded(page, 'undoNames'), []);
  await page.close();
});

// A load replaces the file and its undo history: over changes it asks, as leaving does.
test('opening, dropping or loading a sample over a file with changes asks first; Cancel keeps the file', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'broken-payroll.ach');
  await page.click('#autoFixBtn');
  await page.waitForFunction(() => !document.getElementById('undoBtn').disabled);
  const clean = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
  const drop = (name, body) => page.evaluate(([n, b]) => {
    const dt = new DataTransfer();
    dt.items.add(new File([b], n, { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));
  }, [name, body]);
  const question = async () => {
    await page.waitForSelector('#confirmModal');
    return text(page, '#confirmText');
  };
  const gone = () => page.waitForSelector('#confirmModal', { state: 'detached' });

  // Each road asks; Cancel, Escape and a click beside the card keep the file and its history.
  await page.click('#navHome');
  await page.click('#dropZone [data-sample="valid-payroll.ach"]');
  assert.equal(await question(), 'broken-payroll-fixed.ach has changes. Opening valid-payroll.ach replaces it, '
    + 'and its changes can no longer be undone.');
  await page.click('#confirmCancelBtn');
  await gone();
  const chooser = await fileChooserFrom(page, () => page.click('#openBtn'));
  await chooser.setFiles({ name: 'other.ach', mimeType: 'text/plain', buffer: Buffer.from(clean) });
  assert.match(await question(), /^broken-payroll-fixed\.ach has changes\. Opening other\.ach replaces it/);
  await page.keyboard.press('Escape');
  await gone();
  await drop('dropped.ach', clean);
  assert.match(await question(), /Opening dropped\.ach replaces it/);
  await page.mouse.click(5, 5);
  await gone();
  assert.equal(await loaded(page, 'name'), 'broken-payroll-fixed.ach');
  assert.equal(await page.isDisabled('#undoBtn'), false);

  // A project file does not replace the loaded file: no question.
  await page.evaluate(() => {
    const { answer } = window.testHook;
    answer('openProject', (t) => { window.projectText = t; });
  });
  await drop('p.quillset', '{}');
  await page.waitForFunction(() => window.projectText === '{}');
  assert.equal(await page.locator('#confirmModal').count(), 0);

  // Going ahead loads the file with a new history.
  await drop('dropped.ach', clean);
  await question();
  await page.click('#confirmOkBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('dropped.ach ·'));
  assert.equal(await page.isDisabled('#undoBtn'), true);
  // Without changes nothing is asked.
  await loadSample(page, 'valid-payroll.ach');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('leaving the page asks for confirmation only while there is something to undo', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'broken-payroll.ach');
  const dialogs = [];
  let dialogShown;
  const firstDialog = new Promise((ok) => { dialogShown = ok; });
  page.on('dialog', (d) => {
    dialogs.push(d.type());
    d.dismiss();
    dialogShown();
  });
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
  assert.deepEqual(dialogs, []);

  await loadSample(page, 'broken-payroll.ach');
  await page.click('#autoFixBtn');
  await page.waitForFunction(() => !document.getElementById('undoBtn').disabled);
  await page.close({ runBeforeUnload: true });
  await firstDialog;
  assert.deepEqual(dialogs, ['beforeunload']);
  // The dismissed prompt kept the page open; close it without asking.
  await page.close();
});

test('the frame: toasts replace each other, shortcuts and screens', async () => {
  const page = await openViewer(web.browser, web.server);
  const toasts = await page.evaluate(() => {
    window.testHook.toast('first');
    window.testHook.toast('second <b>');
    return [...document.querySelectorAll('.toast')].map((t) => t.textContent);
  });
  assert.deepEqual(toasts, ['second <b>']);

  // Command key + O opens the chooser; Escape closes every open dialog.
  assert.ok(await fileChooserFrom(page, () => page.keyboard.press('Control+o')));
  await page.evaluate(() => {
    document.getElementById('abaModal').hidden = false;
    document.getElementById('profileModal').hidden = false;
  });
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.$$eval('.modal-backdrop', (ms) => ms.map((m) => m.hidden)), [true, true, true]);

  // Screens: the dashboard titles with the loaded name; the inspector item with the record count.
  await loadSample(page, 'valid-payroll.ach');
  await page.click('#csvGenBtn');
  assert.equal(await page.isVisible('#csvGen'), true);
  await page.click('#navHome');
  assert.equal(await text(page, '#fileName'), 'valid-payroll.ach (loaded)');
  await page.click('#navInspector');
  assert.equal(await text(page, '#fileName'), 'valid-payroll.ach · 20 records');
  assert.deepEqual(await page.$$eval('.nav-item.active', (els) => els.map((e) => e.dataset.nav)), ['results']);
  await page.close();
});

test('shortcuts left to the web view where they do not apply; a list box has no undo of its own; a later toast keeps its full time', async () => {
  const page = await openViewer(web.browser, web.server);
  await page.evaluate(() => {
    window.handled = [];
    window.addEventListener('keydown', (e) => window.handled.push(`${e.key}:${e.defaultPrevented}`));
  });
  // No file loaded: command key + P is not handled; outside the wizard command key + S is not either.
  await page.keyboard.press('Control+p');
  await page.keyboard.press('Control+s');
  assert.deepEqual(await page.evaluate(() => window.handled.filter((k) => !k.startsWith('Control'))), ['p:false', 's:false']);

  await loadSample(page, 'broken-payroll.ach');
  await page.click('#autoFixBtn');
  await page.waitForFunction(() => !document.getElementById('undoBtn').disabled);
  // With the focus on a list box, command key + Z undoes the repair.
  await page.evaluate(() => {
    const list = document.createElement('select');
    list.id = 'probeList';
    list.innerHTML = '<option>a</option><option>b</option>';
    document.getElementById('tab-issues').prepend(list);
  });
  await page.focus('#probeList');
  await page.keyboard.press('Control+z');
  await waitForToast(page, 'Undid last change');
  assert.equal(await loaded(page, 'name'), 'broken-payroll.ach');

  // A toast that replaces another stays 2600 ms from its own start (on the page's fake clock).
  await page.clock.install();
  const toastNow = () => page.evaluate(() => document.querySelector('.toast')?.textContent ?? null);
  await page.evaluate(() => window.testHook.toast('first'));
  await page.clock.runFor(1500);
  await page.evaluate(() => window.testHook.toast('second'));
  await page.clock.runFor(2500);
  assert.equal(await toastNow(), 'second');
  await page.clock.runFor(200);
  assert.equal(await toastNow(), null);
  await page.close();
});

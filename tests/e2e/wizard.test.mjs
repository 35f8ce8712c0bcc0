// The create wizard in Chromium: the three steps from the dashboard to an
// inspected file, step 1's checks and the output's name, the recipients table
// and its pages, the CSV import, the review's totals, the entry points and the
// autosave of wizard edits while the vault is open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.mjs';
import { fileChooserFrom, lastToast, openViewer, text, texts, waitForToast } from './viewer-helpers.mjs';
import { createVault, notBusy, PROJECTS_KEY, waitUnlocked } from './vault-helpers.mjs';

const web = useBrowser();
// A Friday: the effective date defaults to the next banking day, the Monday after.
const DAY = new Date('2026-11-27T12:00:00');
const SATURDAY = '2026-11-28';
const MONDAY = '2026-11-30';

async function openWizardPage() {
  const page = await openViewer(web.browser, web.server, '', { day: DAY });
  await page.evaluate(() => localStorage.clear());
  return page;
}

const shownStep = (page) => page.evaluate(() => [1, 2, 3].find((n) => !document.getElementById(`wizStep${n}`).hidden));
const stepper = (page) => page.$$eval('#wizStepper .wiz-step', (els) => els.map((b) => b.className.replace('wiz-step', '').trim()));
const step1Error = (page) => page.evaluate(() => document.querySelector('#wStep1Err .err')?.textContent ?? '');
const addError = (page) => page.evaluate(() => document.querySelector('#wAddErr .err')?.textContent ?? '');
const pagerText = (page) => page.evaluate(() => {
  const pager = document.getElementById('wPager');
  return pager.hidden ? null : pager.querySelector('span').textContent;
});
const rowNames = (page) => texts(page, '#wRows tr td:nth-child(2)');
const summary = (page) => texts(page, '#wizStep3 tbody td');

// The active project as stored in memory.
const project = (page) => page.evaluate(() => {
  const { activeProject } = window.testHook;
  return JSON.parse(JSON.stringify(activeProject()));
});

// Puts recipients straight into the active project (a list too long to type).
async function setRecipients(page, list) {
  await page.evaluate((rows) => {
    const { updateActiveProject } = window.testHook;
    updateActiveProject((p) => { p.recipients.splice(0, Infinity, ...rows); });
  }, list);
}

const recipient = (i, more = {}) => ({
  name: `PAYEE ${i}`, routing: '021000021', account: `${1000 + i}`, amount: '10.00', type: 'credit', id: '', addenda: '', ...more,
});

async function addRow(page, { name = 'JANE DOE', routing = '021000021', account = '12345', amount = '10', type = 'credit' }) {
  await page.fill('#wrName', name);
  await page.fill('#wrRouting', routing);
  await page.fill('#wrAccount', account);
  await page.fill('#wrAmount', amount);
  await page.selectOption('#wrType', type);
  await page.click('#wAddForm button[type=submit]');
}

async function importCsv(page, csv, name = 'people.csv') {
  const chooser = await fileChooserFrom(page, () => page.click('#wImportCsvBtn'));
  const before = await page.evaluate(() => window.shownToasts.length);
  await chooser.setFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.waitForFunction((n) => window.shownToasts.length > n, before);
  await notBusy(page);
  return lastToast(page);
}

test('from the dashboard through the three steps to an inspected file the engine passes, and its prenote file', async () => {
  const page = await openWizardPage();
  await page.click('#startWizardBtn');
  assert.equal(await text(page, '#fileName'), 'payroll-batch.ach · Guided Wizard');
  assert.equal(await shownStep(page), 1);

  // Step 1: a check stops Next; the preset fills the bank and the project at once.
  await page.fill('#wCompanyName', '');
  await page.click('#wNext1Btn');
  assert.equal(await step1Error(page), 'Enter your Company Name.');
  assert.equal(await shownStep(page), 1);
  await page.fill('#wCompanyName', 'QUILL & SONS');
  await page.fill('#wProjectName', 'dec/payroll');
  assert.equal(await text(page, '#fileName'), 'dec-payroll.ach · Guided Wizard');
  const balancedPreset = await page.evaluate(() => {
    const { BANK_PRESETS } = window.testHook;
    return Object.entries(BANK_PRESETS).find(([, p]) => p.balancedOffset);
  });
  await page.selectOption('#wPreset', balancedPreset[0]);
  assert.equal(await page.isVisible('#wOffsetFields'), true);
  let stored = await project(page);
  assert.deepEqual([stored.preset, stored.destRouting, stored.offsetRouting, stored.balanced, stored.companyName],
    [balancedPreset[0], balancedPreset[1].destRouting, balancedPreset[1].destRouting, true, 'QUILL & SONS']);
  await page.click('#wNext1Btn');
  assert.equal(await step1Error(page), 'Enter your Funding Account Number for the balancing offset.');
  await page.fill('#wOffsetAccount', '998877');
  assert.equal(await page.inputValue('#wEffDate'), MONDAY, 'on a Friday the default is the next banking day');
  await page.fill('#wEffDate', SATURDAY);  // the review names the weekend
  await page.click('#wNext1Btn');
  assert.equal(await shownStep(page), 2);
  assert.deepEqual(await stepper(page), ['done', 'active', '']);
  assert.equal(await step1Error(page), '');

  // Step 2: the add form's checks, then a row, then the samples.
  await addRow(page, { routing: '021000022' });
  assert.equal(await addError(page), 'Invalid 9-digit ABA routing number (check digit failed).');
  await addRow(page, { amount: '12.345' });
  assert.equal(await addError(page), 'Enter a valid dollar amount (e.g. 1250.00).');
  await addRow(page, { amount: '5', type: 'prenote' });
  assert.equal(await addError(page), 'Prenote entries must have a $0.00 amount.');
  assert.equal(await page.inputValue('#wrName'), 'JANE DOE', 'a refused row keeps what was typed');
  await addRow(page, { name: ' jane doe ', amount: '$1,250' });
  assert.equal(await addError(page), '');
  assert.equal(await lastToast(page), 'Added recipient');
  assert.equal(await page.inputValue('#wrName'), '');
  await page.click('#wLoadSampleBtn');
  await waitForToast(page, 'Loaded 5 sample recipients');
  assert.equal(await text(page, '#wizCountBadge'), '6');
  stored = await project(page);
  assert.deepEqual(stored.recipients[0],
    { name: 'JANE DOE', routing: '021000021', account: '12345', amount: '1250.00', type: 'credit', id: '', addenda: '' });
  assert.equal(stored.recipients.filter((r) => r.type === 'prenote' && r.amount === '0.00').length, 1);

  // Amount edits: a prenote keeps $0.00; a valid edit goes into the project.
  const prenoteAt = stored.recipients.findIndex((r) => r.type === 'prenote');
  await page.fill(`.w-amt[data-widx="${prenoteAt}"]`, '5');
  await page.press(`.w-amt[data-widx="${prenoteAt}"]`, 'Enter');
  assert.equal(await lastToast(page), 'Prenote amount must be $0.00.');
  assert.equal(await page.inputValue(`.w-amt[data-widx="${prenoteAt}"]`), '0.00');
  await page.fill('.w-amt[data-widx="1"]', 'abc');
  await page.press('.w-amt[data-widx="1"]', 'Enter');
  assert.equal(await lastToast(page), 'Enter a valid non-negative dollar amount.');
  await page.fill('.w-amt[data-widx="1"]', '100.5');
  await page.press('.w-amt[data-widx="1"]', 'Enter');
  assert.equal((await project(page)).recipients[1].amount, '100.50');

  // Step 3: the review, ready, with the offset entry counted.
  await page.click('#wNext2Btn');
  assert.equal(await shownStep(page), 3);
  // The file to be saved falls on a Saturday: the engine's warning is shown, not "verified".
  assert.equal(await text(page, '#wReviewStatus .status-big'), 'Ready to Create — 0 Errors, 1 finding to review');
  assert.equal(await page.getAttribute('#wReviewStatus', 'class'), 'status warn');
  assert.match((await texts(page, '#wStep3Err li'))[0], /\(EFFECTIVE_WEEKEND\)$/);
  assert.equal(await page.isDisabled('#wSaveBtn'), false, 'a warning does not block the save');
  const cells = await summary(page);
  assert.equal(cells[0], `QUILL & SONS · ${balancedPreset[1].destName}`);
  assert.equal(cells[1], SATURDAY);
  assert.equal(cells[4], '1');
  assert.equal(cells[5], '7', 'six recipients and the offset');
  assert.equal(cells[3].split(' · ')[0], '1');
  assert.equal(cells[2].split(' · ')[1], cells[3].split(' · ')[1], 'the offset balances the credits');
  assert.equal((await project(page)).step, 3);

  await page.click('#wInspectBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('dec-payroll.ach ·'));
  await waitForToast(page, 'Opened dec-payroll.ach in File Inspector');
  const checked = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return { errors: workspace.analysis.summary.errors, entries: workspace.analysis.summary.entryCount };
  });
  assert.deepEqual(checked, { errors: 0, entries: 7 });

  // Back in the wizard at the step the project keeps: the prenote file.
  await page.click('#navCreate');
  await page.click('#wizStepper [data-wstep="3"]');
  await page.click('#wPrenoteBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('prenote-2026-11-28.ach ·'));
  assert.equal(await lastToast(page), 'Generated $0.00 Prenote test file (6 accounts)');
  assert.deepEqual(page.errors, []);
});

test('step 1: the order of its checks, and the names of the output file', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump1');
  const cases = [
    [{ wCompanyName: '', wCompanyId: '' }, 'Enter your Company Name.'],
    [{ wCompanyName: 'ACME', wCompanyId: ' ' }, 'Enter your Company Tax ID / EIN.'],
    [{ wCompanyId: '12', wDestRouting: '021000022' }, 'Bank Routing # must be a valid 9-digit ABA routing number.'],
    [{ wDestRouting: '0210-0002' }, 'Bank Routing # must be a valid 9-digit ABA routing number.'],
    [{ wDestRouting: '021000021', wEffDate: '' }, 'Select a Pay / Effective Date.'],
    [{ wEffDate: '2026-01-31', wBalanced: true, wOffsetRouting: '1' }, 'Funding Account Routing # must be a valid 9-digit ABA routing number.'],
    [{ wBalanced: false }, ''],
  ];
  for (const [fields, expected] of cases) {
    await page.evaluate((f) => {
      for (const [id, v] of Object.entries(f)) {
        const el = document.getElementById(id);
        if (typeof v === 'boolean') el.checked = v;
        else el.value = v;
        el.dispatchEvent(new Event(typeof v === 'boolean' ? 'change' : 'input'));  // as typing does
      }
    }, fields);
    const message = await page.evaluate(() => window.testHook.validateWizardStep1());
    assert.equal(message, expected, JSON.stringify(fields));
  }
  const names = [
    [{ name: '', purpose: 'vendor' }, 'purchase-2026-01-31.ach'],
    [{ name: 'jan/feb', purpose: 'payroll' }, 'jan-feb.ach'],
    [{ name: ' a<b>:c ', purpose: 'payroll' }, 'a-b-c.ach'],
    [{ name: 'Run.ACH', purpose: 'collect' }, 'Run.ACH'],
  ];
  for (const [{ name, purpose }, expected] of names) {
    await page.fill('#wProjectName', name);
    await page.selectOption('#wPurpose', purpose);
    assert.equal(await text(page, '#fileName'), `${expected} · Guided Wizard`);
  }
  assert.equal(await page.inputValue('#wrType'), 'debit', 'collecting debits by default');
  assert.equal((await project(page)).projectName, 'Run.ACH');
  await page.fill('#wProjectName', '');
  assert.equal((await project(page)).projectName, 'untitled-batch');
});

test('entry points: the dashboard tiles, the stepper and a project whose step is out of range', async () => {
  const page = await openWizardPage();
  for (const [id, step] of [['navCreate', 1], ['wizJump2', 2], ['step3Btn', 2], ['startWizardBtn', 1]]) {
    await page.click('#navHome');
    await page.click(`#${id}`);
    assert.equal(await shownStep(page), step, id);
    assert.equal(await page.isVisible('#createWizard'), true);
  }
  assert.equal(await page.evaluate(() => document.querySelector('.nav-item.active')?.dataset.nav), 'create');
  assert.equal(await page.getAttribute('#wResetDraftBtn', 'title'), 'Delete current project');

  // The stepper checks step 1 on the way to steps 2 and 3.
  await page.fill('#wCompanyId', '');
  await page.click('#wizStepper [data-wstep="3"]');
  assert.equal(await shownStep(page), 1);
  assert.equal(await step1Error(page), 'Enter your Company Tax ID / EIN.');
  await page.fill('#wCompanyId', '1234567890');
  await page.click('#wizStepper [data-wstep="3"]');
  assert.equal(await shownStep(page), 2, 'no recipients yet');
  assert.equal(await page.isDisabled('#wNext2Btn'), true);

  await setRecipients(page, [recipient(1)]);
  await page.click('#navHome');
  await page.click('#step3Btn');
  assert.equal(await shownStep(page), 3);
  assert.deepEqual(await stepper(page), ['done', 'done', 'active']);
  await page.click('#wBack3Btn');
  assert.equal(await shownStep(page), 2);
  await page.click('#wBack2Btn');
  assert.equal(await shownStep(page), 1);
  await page.click('#wizCloseBtn');
  assert.equal(await page.isVisible('#empty'), true);

  // A project (from a file) whose step is not 1, 2 or 3 opens on step 1.
  for (const step of [0, 7, '2x', null]) {
    await page.evaluate((s) => {
      const { updateActiveProject, ask } = window.testHook;
      updateActiveProject((p) => { p.step = s; });
      ask('openWizard', s);
    }, step);
    assert.equal(await shownStep(page), 1, String(step));
    assert.equal((await project(page)).step, 1);
  }
});

test('recipients table: pages of 200 over 1,001 rows, removal, and the review of them', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump2');
  const rows = Array.from({ length: 1001 }, (_, i) => `PAYEE ${i + 1},021000021,${1000 + i},1.00`);
  assert.equal(await importCsv(page, ['Name,Routing,Account,Amount', ...rows].join('\n')), 'Imported 1001 valid recipient(s)');
  assert.equal(await text(page, '#wizCountBadge'), '1,001');
  assert.equal(await page.locator('#wRows tr').count(), 200);
  assert.equal(await pagerText(page), 'Showing 1–200 of 1,001 recipients');
  assert.deepEqual([await page.isDisabled('#wPrevPage'), await page.isDisabled('#wNextPage')], [true, false]);
  assert.equal(await text(page, '#wPrevPage'), '← Prev 200');
  assert.equal(await text(page, '#wNextPage'), 'Next 200 →');
  for (let i = 0; i < 5; i++) await page.click('#wNextPage');
  assert.equal(await pagerText(page), 'Showing 1,001–1,001 of 1,001 recipients');
  assert.deepEqual([await page.isDisabled('#wPrevPage'), await page.isDisabled('#wNextPage')], [false, true]);
  assert.deepEqual(await rowNames(page), ['PAYEE 1001']);

  // Removing the only row of the last page shows the page before it.
  await page.click('#wRows .w-del');
  assert.equal(await pagerText(page), 'Showing 801–1,000 of 1,000 recipients');
  assert.equal((await project(page)).recipients.length, 1000);
  await page.click('#wPrevPage');
  await page.click('.w-del[data-wdel="650"]');
  assert.equal((await rowNames(page))[50], 'PAYEE 652');
  assert.equal(await text(page, '#wizCountBadge'), '999');

  await page.click('#wNext2Btn');
  assert.deepEqual((await summary(page)).slice(2), ['999 · $999.00', '0 · $0.00', '0', '999']);
});

test('CSV import: columns by header words or position, rows that fail skipped, files without rows refused', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump2');
  const cases = [
    ['Name,Routing,Account,Amount\n', 'CSV has no data rows.', []],
    ['', 'CSV has no data rows.', []],
    // "Payee" is the name's own header, not the amount's.
    ['Payee,Routing,Account,Amount\nANN,021000021,1,5.00', 'Imported 1 valid recipient(s)',
      [['ANN', '021000021', '1', '5.00', 'credit', '', '']]],
    // "Employee ID" is the ID's: no column is left for the name, so no row has one.
    ['Employee ID,ABA,Acct,Amt\ne1,021000021,5,12.5', 'Imported 0 valid recipient(s) · Skipped 1 row — line 2: no name',
      []],
    // No header word: read by position; the header row is not imported.
    ['a,b,c,d\nann,021000021, 77 ,$1,2\nbob,021000021,8', 'Imported 2 valid recipient(s)',
      [['ANN', '021000021', '77', '1.00', 'credit', '', ''], ['BOB', '021000021', '8', '0.00', 'credit', '', '']]],
    ['Employee Name,ABA,Acct,Amt,Code,Memo,Employee ID\n'
      + 'n1,021000021,5,12.5,debit,rent,e1\n'  // name and ID each from its own column
      + 'n2,021000021,6\n'                     // no amount cell: 0.00
      + 'n3,021000021,7,,credit\n'             // an empty amount cell: skipped
      + 'n4,021000022,8,1\n'                   // check digit fails
      + ',021000021,9,1\n'                     // no name
      + 'n6,021000021,,1\n'                    // no account
      + 'n7,0210-00021,10,-5\n'                // a negative amount
      + 'n8,0210-00021,11,7,prenote\n'         // the prenote rule is the review's
      + 'n9,021000021,12,"12,50"\n'            // a comma that is no thousands separator
      + 'n10,021000021,13,"1,250"',            // one that is
    'Imported 4 valid recipient(s) · Skipped 6 rows — line 4: no valid amount (""); line 5: invalid routing number; '
      + 'line 6: no name; line 7: no account number; line 8: no valid amount ("-5"); …and 1 more',
    [['N1', '021000021', '5', '12.50', 'debit', 'E1', 'RENT'], ['N2', '021000021', '6', '0.00', 'credit', '', ''],
      ['N8', '021000021', '11', '7.00', 'prenote', '', ''], ['N10', '021000021', '13', '1250.00', 'credit', '', '']]],
  ];
  for (const [csv, toast, added] of cases) {
    await setRecipients(page, []);
    assert.equal(await importCsv(page, csv), toast, csv);
    const got = (await project(page)).recipients.map((r) => [r.name, r.routing, r.account, r.amount, r.type, r.id, r.addenda]);
    assert.deepEqual(got, added, csv);
  }
  assert.equal(await page.inputValue('#wCsvInput'), '', 'the chooser is emptied for the next pick');

  // A row that repeats a recipient of the list (routing, account, amount) is imported and named.
  await setRecipients(page, [recipient(1, { name: 'ANA', account: '77', amount: '12.50' })]);
  assert.equal(await importCsv(page, 'Name,Routing,Account,Amount\n\nANA B,021000021,77,$12.5\nBO,021000021,78,1'),
    'Imported 2 valid recipient(s) · Imported 1 possible duplicate (same routing, account and amount as another '
    + 'row of the list) — line 3: ANA B');
  assert.equal((await project(page)).recipients.length, 3);
  assert.equal(await page.isVisible('.toast .toast-close'), true, 'the word stays until dismissed');
});

test('names, IDs and memos that hold markup are shown as text in the table', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump2');
  const name = '<img src=x onerror="window.hit=1">';
  const csv = `Name,Routing,Account,Amount,ID,Memo\n"${name.replace(/"/g, '""')}",021000021,<b>1</b>,1,<i>x</i>,&amp;`;
  assert.equal(await importCsv(page, csv), 'Imported 1 valid recipient(s)');
  await page.click('#maskToggle');
  assert.deepEqual(await page.$$eval('#wRows td', (tds) => tds.slice(1, 7).map((td) => td.textContent)),
    [name.toUpperCase(), '021000021', '<b>1</b>', 'credit', '', '<I>X</I> · &AMP;']);
  assert.equal(await page.locator('#wRows img, #wRows b b, #wRows i').count(), 0);
  assert.equal(await page.evaluate(() => window.hit), undefined);
});

test('review: totals by payment type, the offset, the generator\'s messages, and a long list under the busy sign', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump1');
  await page.fill('#wEffDate', MONDAY);
  await page.check('#wBalanced');
  await page.fill('#wOffsetAccount', '555');
  await setRecipients(page, [recipient(1, { amount: '100.00' }), recipient(2, { amount: ' 50 ' })]);
  await page.click('#wizStepper [data-wstep="3"]');
  assert.deepEqual((await summary(page)).slice(2), ['2 · $150.00', '1 · $150.00', '0', '3']);

  await page.click('#wizStepper [data-wstep="1"]');
  await page.uncheck('#wBalanced');
  await setRecipients(page, [
    recipient(1, { type: '22' }), recipient(2, { type: '27' }), recipient(3, { type: '23', amount: '0.00' }),
    recipient(4, { type: 'prenote', amount: '0.00' }), recipient(5, { type: 'Savings Debit', amount: '2.5' }),
  ]);
  await page.click('#wizStepper [data-wstep="3"]');
  assert.deepEqual((await summary(page)).slice(2), ['1 · $10.00', '2 · $12.50', '2', '5']);

  // The counts are the file's, by the codes the generator gives the types: "DR" is a debit.
  await setRecipients(page, [recipient(1, { type: 'DR' }), recipient(2, { amount: '1,234.50' })]);
  await page.click('#wBack3Btn');
  await page.click('#wNext2Btn');
  await page.waitForFunction(() => document.getElementById('wrTotal').textContent === '2');
  assert.deepEqual((await summary(page)).slice(2), ['1 · $1,234.50', '1 · $10.00', '0', '2']);

  // The first recipient is the generator's row 2; output waits for a valid file.
  await setRecipients(page, [recipient(1, { routing: '123456789' }), recipient(2)]);
  await page.click('#wBack3Btn');
  await page.click('#wNext2Btn');
  assert.equal(await text(page, '#wReviewStatus .status-big'), '1 Issue(s) Need Attention');
  assert.equal(await page.getAttribute('#wReviewStatus', 'class'), 'status fail');
  assert.deepEqual(await texts(page, '#wStep3Err li'), ['CSV row 2: Invalid routing number "123456789".']);
  assert.deepEqual(await Promise.all(['#wSaveBtn', '#wInspectBtn', '#wPrenoteBtn'].map((s) => page.isDisabled(s))),
    [true, true, false]);

  // 10,000 recipients: the review is built under the busy sign.
  await setRecipients(page, Array.from({ length: 10000 }, (_, i) => recipient(i)));
  await page.evaluate(() => {
    window.sawBusy = false;
    new MutationObserver(() => { window.sawBusy ||= document.body.hasAttribute('aria-busy'); })
      .observe(document.body, { attributes: true, attributeFilter: ['aria-busy'] });
  });
  await page.click('#wBack3Btn');
  await page.click('#wNext2Btn');
  await notBusy(page);
  await page.waitForFunction(() => document.getElementById('wrTotal').textContent === '10,000');
  assert.equal(await page.evaluate(() => window.sawBusy), true);
  assert.equal(await text(page, '#wReviewStatus .status-big'), 'Ready to Create — 0 Errors');
  assert.equal(await text(page, '#wrCredits'), '10,000 · $100,000.00');
});

test('review: the findings of the file to be saved before "Create & Save"; 25,000 messages make 100 items', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump1');
  await page.fill('#wEffDate', MONDAY);
  // Two recipients paid the same amount to the same account: the engine's POSSIBLE_DUPLICATE.
  await setRecipients(page, [recipient(1), recipient(1, { name: 'AGAIN' }), recipient(2)]);
  await page.click('#wizStepper [data-wstep="3"]');
  assert.equal(await text(page, '#wReviewStatus .status-big'), 'Ready to Create — 0 Errors, 1 finding to review');
  assert.match(await text(page, '#wReviewStatus .status-sub'), /^3 entries · CR \$30\.00 · DR \$0\.00 · /);
  const findings = await texts(page, '#wStep3Err .warn li');
  assert.equal(findings.length, 1);
  assert.match(findings[0], /^Line \d+: .*\(POSSIBLE_DUPLICATE\)$/);
  assert.equal(await page.isDisabled('#wSaveBtn'), false);

  // Without the repeat the file has no finding: only then "verified".
  await setRecipients(page, [recipient(1), recipient(2)]);
  await page.click('#wBack3Btn');
  await page.click('#wNext2Btn');
  await page.waitForFunction(() => document.querySelector('#wReviewStatus .status-big').textContent === 'Ready to Create — 0 Errors');
  assert.match(await text(page, '#wReviewStatus .status-sub'), / · 94-character NACHA format verified\.$/);
  assert.equal(await text(page, '#wStep3Err'), '');

  // 12,500 rows of two faults each: 100 messages listed, the rest counted by kind.
  await setRecipients(page, Array.from({ length: 12500 }, (_, i) => recipient(i, { routing: '1', amount: 'x' })));
  await page.click('#wBack3Btn');
  await page.click('#wNext2Btn');
  await notBusy(page);
  await page.waitForFunction(() => document.querySelector('#wReviewStatus .status-big').textContent === '25000 Issue(s) Need Attention');
  assert.equal(await page.locator('#wStep3Err li').count(), 100 + 1 + 2);
  assert.deepEqual((await texts(page, '#wStep3Err .more-messages li')), [
    '12,450 × CSV row …: Invalid routing number "…".',
    '12,450 × CSV row …: Invalid amount "…".',
  ]);
  assert.equal(await text(page, '#wStep3Err .more-messages > span'), '…and 24,900 more, not listed:');
  assert.deepEqual(page.errors, []);
});

test('while the vault is open, wizard edits are stored encrypted; payees are copied from it', async () => {
  const page = await openWizardPage();
  await page.click('#wizJump2');
  await page.click('#wLoadVaultBtn');
  assert.equal(await lastToast(page), 'Unlock your Payee Vault first, or load sample employees.');
  assert.equal(await page.isVisible('#payeeVault'), true);

  const pass = 'correct horse battery';
  await createVault(page, pass);
  await waitUnlocked(page);
  const payees = await page.evaluate(() => {
    const { setSelected, vaultState } = window.testHook;
    setSelected(vaultState.payees.map((p) => p.id), false);
    setSelected(vaultState.payees.slice(1, 3).map((p) => p.id), true);
    return vaultState.payees.slice(1, 3).map((p) => p.name);
  });
  await page.click('#navCreate');
  await page.fill('#wCompanyName', 'STORED CO');
  await page.click('#wizStepper [data-wstep="2"]');
  await page.click('#wLoadVaultBtn');
  assert.equal(await lastToast(page), 'Loaded 2 recipient(s) from Payee Vault');
  assert.deepEqual(await rowNames(page), payees);

  const storedProject = async () => page.evaluate(async ([key, p]) => {
    const { decryptVault } = window.testHook;
    const text = localStorage.getItem(key);
    if (!text) return null;
    const payload = await decryptVault(text, p, { purpose: 'projects' });
    return payload.projects.find((x) => x.id === payload.activeId);
  }, [PROJECTS_KEY, pass]);
  await page.waitForFunction(async ([key]) => !!localStorage.getItem(key), [PROJECTS_KEY]);
  let saved;
  for (let i = 0; i < 100; i++) {
    saved = await storedProject();
    if (saved?.recipients.length === 2) break;
    await new Promise((ok) => setTimeout(ok, 200));
  }
  assert.equal(saved.companyName, 'STORED CO');
  assert.equal(saved.step, 2);
  assert.deepEqual(saved.recipients.map((r) => r.name), payees);
});

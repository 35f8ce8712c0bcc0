// The Payee Vault's contents in Chromium: the address book, the origination
// profiles and the batches built from the ticked payees.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { artifactPath, useBrowser } from './harness.mjs';
import {
  createVault, lastToast, notBusy, openVaultPage, VAULT_KEY, vaultState, waitForToast, waitUnlocked,
} from './vault-helpers.mjs';

const web = useBrowser();
const PASS = 'correct horse battery';

// A page whose stored vault holds `payees` (no profiles, so the demo ones show), unlocked.
async function vaultWith(payees) {
  const page = await openVaultPage(web, (p) => p.evaluate(async ([k, list, pass]) => {
    const { encryptVault } = window.testHook;
    localStorage.setItem(k, await encryptVault({ payees: list, originators: [], updatedAt: '' }, pass));
  }, [VAULT_KEY, payees, PASS]));
  await createVault(page, PASS);
  await waitUnlocked(page);
  return page;
}

async function demoVault() {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  return page;
}

const payee = (id, more = {}) => ({
  id, group: 'Payroll', name: `NAME ${id}`, routing: '021000021', account: `ACC${id}`, amount: '10.00',
  type: 'credit', receiverId: '', addenda: '', ...more,
});

// The payees of the stored entry, decrypted in the page.
async function storedPayees(page) {
  return page.evaluate(async ([k, pass]) => {
    const { decryptVault } = window.testHook;
    return (await decryptVault(localStorage.getItem(k), pass)).payees;
  }, [VAULT_KEY, PASS]);
}

// Waits until every write in the vault's queue has finished.
const settled = (page) => page.evaluate(() => window.testHook.inStorageOrder(() => {}));

async function addPayee(page, { name, routing, account, amount, type = 'credit', group = 'Payroll', id = '' }) {
  await page.fill('#pName', name);
  await page.fill('#pRouting', routing);
  await page.fill('#pAccount', account);
  await page.fill('#pAmount', amount);
  await page.selectOption('#pType', type);
  await page.selectOption('#pGroup', group);
  await page.fill('#pId', id);
  await page.click('#addPayeeForm button[type=submit]');
}

const rowTexts = (page) => page.$$eval('#vaultRows tr', (rows) =>
  rows.map((r) => [...r.cells].map((c) => c.querySelector('input.vault-amt')?.value ?? c.textContent.trim())));

test('adding payees: checks in order, stored at once, selected, form reset', async () => {
  const page = await demoVault();
  const checks = [
    [{ name: 'A', routing: '021000022', account: '1', amount: 'abc' }, 'Invalid 9-digit ABA routing number (check digit failed).'],
    [{ name: 'A', routing: '021000021', account: '1', amount: '1.234' }, 'Enter a valid non-negative dollar amount (e.g. 1250.00).'],
    [{ name: 'A', routing: '021000021', account: '1', amount: '12,50' }, 'Enter a valid non-negative dollar amount (e.g. 1250.00).'],
    [{ name: 'A', routing: '021000021', account: '1', amount: '0.01', type: 'prenote' }, 'Prenote entries must have a $0.00 amount.'],
  ];
  for (const [fields, message] of checks) {
    await addPayee(page, fields);
    await waitForToast(page, message);
    assert.equal(await page.inputValue('#pName'), 'A', 'the form keeps its text');
  }
  await addPayee(page, { name: '  jürgen straße ', routing: '021000021', account: ' 55 ', amount: '$1,250', group: 'Vendors', id: 'inv-7' });
  await waitForToast(page, 'Saved JÜRGEN STRASSE to encrypted vault');
  await addPayee(page, { name: 'Test Prenote', routing: '021000021', account: '9', amount: '0', type: 'prenote' });
  await waitForToast(page, 'Saved TEST PRENOTE to encrypted vault');
  assert.deepEqual([await page.inputValue('#pName'), await page.inputValue('#pType'), await page.inputValue('#pGroup')],
    ['', 'credit', 'Payroll']);
  await settled(page);
  const [added, prenote] = (await storedPayees(page)).slice(4);
  assert.match(added.id, /^p_\d+$/);
  assert.deepEqual({ ...added, id: '' }, { id: '', group: 'Vendors', name: 'JÜRGEN STRASSE', routing: '021000021',
    account: '55', amount: '1250.00', type: 'credit', receiverId: 'INV-7', addenda: '' });
  assert.equal(prenote.amount, '0.00');
  assert.deepEqual((await vaultState(page)).selected.length, 6);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (6 payees)');
  await page.close();
});

test('the add form keeps its fields and "+ Add Payee" in view at common window widths', async () => {
  const page = await demoVault();
  for (const [width, height] of [[1366, 768], [1280, 860], [1600, 900], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    const out = await page.$eval('#addPayeeForm', (form) => {
      const main = document.getElementById('main');
      const edge = Math.min(main.getBoundingClientRect().right, form.getBoundingClientRect().right);
      return {
        sideways: main.scrollWidth > main.clientWidth,
        past: [...form.querySelectorAll('input, select, button')]
          .filter((c) => c.getBoundingClientRect().right > edge + 0.5).map((c) => c.id || c.textContent),
      };
    });
    assert.deepEqual(out, { sideways: false, past: [] }, `${width}x${height}`);
  }
  await page.close();
});

test('the table: markup shown literally, accounts masked, amount edits, deletes', async () => {
  const page = await vaultWith([
    payee('a', { name: '<img src=x onerror="window.hit=1">', account: '123456789' }),
    payee('b', { type: 'prenote', amount: '0.00' }),
  ]);
  assert.equal(await page.$('#vaultRows img'), null);
  const [first] = await rowTexts(page);
  assert.equal(first[1], '<img src=x onerror="window.hit=1">');
  assert.equal(first[4], '•••••6789');
  await page.uncheck('#maskToggle');
  assert.equal((await rowTexts(page))[0][4], '123456789');

  const amount = (id) => page.locator(`.vault-amt[data-id="${id}"]`);
  await amount('b').fill('abc');
  await amount('b').press('Enter');
  await waitForToast(page, 'Prenote amount must be $0.00.');
  assert.equal(await amount('b').inputValue(), '0.00');
  await amount('a').fill('abc');
  await amount('a').press('Tab');
  await waitForToast(page, 'Enter a valid non-negative dollar amount.');
  assert.equal(await amount('a').inputValue(), '10.00');
  await amount('a').fill('1250');
  await amount('a').press('Enter');
  assert.equal(await amount('a').inputValue(), '1250.00');
  await settled(page);
  assert.equal((await storedPayees(page))[0].amount, '1250.00');

  await page.click('.v-del[data-id="a"]');
  await settled(page);
  assert.deepEqual((await storedPayees(page)).map((p) => p.id), ['b']);
  assert.deepEqual((await vaultState(page)).selected, ['b']);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  await page.close();
});

test('groups and selection: clearing the vendors keeps payroll ticked; other groups only under all', async () => {
  const page = await vaultWith([payee('a'), payee('b', { group: 'Vendors' }), payee('c', { group: 'Ops' })]);
  await page.selectOption('#vaultGroupFilter', 'Vendors');
  assert.deepEqual((await rowTexts(page)).map((r) => r[1]), ['NAME b']);
  await page.click('#vaultClearSelBtn');
  assert.deepEqual((await vaultState(page)).selected, ['a', 'c']);
  await page.selectOption('#vaultGroupFilter', 'Payroll');
  assert.deepEqual((await rowTexts(page)).map((r) => r[1]), ['NAME a']);
  await page.uncheck('.v-sel[data-id="a"]');
  assert.deepEqual((await vaultState(page)).selected, ['c']);
  assert.equal(await page.textContent('#vsTotal'), '1', 'a hidden payee still counts');
  assert.equal(await page.textContent('#vaultRunHidden'),
    '1 chosen payee is hidden by the group filter "Payroll" and still goes into the batch.');
  await page.selectOption('#vaultGroupFilter', 'all');
  assert.equal(await page.isVisible('#vaultRunHidden'), false, 'every chosen payee is in view');
  await page.selectOption('#vaultGroupFilter', 'Payroll');
  await page.click('#vaultSelectAllBtn');
  await page.selectOption('#vaultGroupFilter', 'all');
  assert.deepEqual((await rowTexts(page)).map((r) => r[1]), ['NAME a', 'NAME b', 'NAME c']);
  await page.selectOption('#vaultGroupFilter', 'Vendors');
  await page.click('#vaultClearSelBtn');
  await page.click('#vaultLockBtn');
  assert.equal(await page.inputValue('#vaultGroupFilter'), 'Vendors', 'the filter survives a lock');
  await page.close();
});

test('CSV import: column choice, skipped rows, counts, errors', async () => {
  const page = await demoVault();
  const csv = (name, text) => {
    const path = artifactPath(name);
    writeFileSync(path, text);
    return path;
  };
  const importCsv = (path) => page.setInputFiles('#vaultImportCsvInput', path);
  await importCsv(csv('header-only.csv', 'Name,Routing,Account\n'));
  await waitForToast(page, 'CSV has no rows to import.');
  await importCsv(csv('all-bad.csv', 'Name,Routing,Account\n,021000021,1\nX,021000022,1\nY,021000021,\n'));
  await waitForToast(page, 'Imported 0 valid payee(s) from all-bad.csv · Skipped 3 rows — line 2: no name; '
    + 'line 3: invalid routing number; line 4: no account number');
  await importCsv(csv('named.csv', 'Name,Routing,Account,Amount,Type,ID,Addenda\n'
    + 'ann lee,021000021,111,"$1,000.50",debit,emp-1,memo\nbob,021000021,222\n'));
  await waitForToast(page, 'Imported 2 valid payee(s) from named.csv');
  await importCsv(csv('payee.csv', 'Payee,ABA,Acct,Dept\nAcme Co,021000021,333,Ops\n'));
  await waitForToast(page, 'Imported 1 valid payee(s) from payee.csv');
  // The name header is never also the amount's; an amount that is none refuses its row, named.
  await importCsv(csv('amounts.csv', 'Payee Name,Routing,Account,Amount\nCarol Davis,021000021,444,CarolDavis\n'
    + 'Dan Ross,021000021,555,"12,50"\nEve Wu,021000021,666,"1,250"\nFay Li,021000021,777,\n'));
  await waitForToast(page, 'Imported 1 valid payee(s) from amounts.csv · Skipped 3 rows — '
    + 'line 2: no valid amount ("CarolDavis"); line 3: no valid amount ("12,50"); line 5: no valid amount ("")');
  await settled(page);
  const rows = (await storedPayees(page)).slice(4).map(({ id, ...p }) => [id, p]);
  assert.match(rows[0][0], /^p_\d+_0$/);
  assert.match(rows[1][0], /^p_\d+_1$/);
  assert.deepEqual(rows.map(([, p]) => p), [
    { group: 'Payroll', name: 'ANN LEE', routing: '021000021', account: '111', amount: '1000.50', type: 'debit',
      receiverId: 'EMP-1', addenda: '' },
    { group: 'Payroll', name: 'BOB', routing: '021000021', account: '222', amount: '0.00', type: 'credit',
      receiverId: '', addenda: '' },
    { group: 'Ops', name: 'ACME CO', routing: '021000021', account: '333', amount: '0.00', type: 'credit',
      receiverId: '', addenda: '' },
    { group: 'Payroll', name: 'EVE WU', routing: '021000021', account: '666', amount: '1250.00', type: 'credit',
      receiverId: '', addenda: '' },
  ]);
  assert.equal(await page.inputValue('#vaultImportCsvInput'), '');

  // A read that comes short of the file's size (its last row cut to a smaller
  // amount) imports nothing.
  const short = await page.evaluate(async () => {
    const { importPayeesCsv } = window.testHook;
    const text = 'Name,Routing,Account,Amount\ncat,021000021,444,1500.00\n';
    const cut = new File([text.slice(0, -5)], 'cut.csv');
    await importPayeesCsv({ name: 'cut.csv', size: text.length, arrayBuffer: () => cut.arrayBuffer(), text: () => cut.text() });
  });
  assert.equal(short, undefined);
  await waitForToast(page, 'Could not read cut.csv.');
  await settled(page);
  assert.equal((await storedPayees(page)).length, 8);

  // A row that repeats a payee (routing, account and amount) is imported and named.
  await importCsv(csv('again.csv', 'Name,Routing,Account,Amount\n\nann again,021000021,111,1000.5\n'));
  await waitForToast(page, 'Imported 1 valid payee(s) from again.csv · Imported 1 possible duplicate (same routing, '
    + 'account and amount as another row of the list) — line 3: ANN AGAIN');
  await settled(page);
  assert.equal((await storedPayees(page)).length, 9);
  await page.close();
});

test('routing update dialog: its checks and the matching payees', async () => {
  const page = await vaultWith([payee('a'), payee('b', { group: 'Vendors' }), payee('c', { routing: '111000614' })]);
  await page.selectOption('#vaultGroupFilter', 'Payroll');
  await page.click('#vaultClearSelBtn');
  const update = async (oldR, newR) => {
    if (!await page.isVisible('#abaModal')) await page.click('#vaultAbaUpdateBtn');
    await page.fill('#abaOld', oldR);
    await page.fill('#abaNew', newR);
    await page.click('#abaForm button[type=submit]');
  };
  const error = () => page.textContent('#abaErr .err');
  await update('02100002', '111000614');
  assert.equal(await error(), 'Enter a valid 9-digit old routing number.');
  await update('021000021', '111000615');
  assert.equal(await error(), 'New routing number fails the ABA check digit.');
  await update('123456789', '111000614');
  assert.equal(await error(), 'No payees found with routing 123456789.');
  assert.equal(await page.isVisible('#abaModal'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#abaModal'), false);
  await page.click('#vaultAbaUpdateBtn');
  assert.equal(await page.inputValue('#abaOld'), '', 'opening empties the fields');
  assert.equal(await page.textContent('#abaErr'), '');
  await update('021000021', '111000614');
  await waitForToast(page, 'Updated routing number on 2 payee(s)');
  assert.equal(await page.isVisible('#abaModal'), false);
  await settled(page);
  assert.deepEqual((await storedPayees(page)).map((p) => p.routing), ['111000614', '111000614', '111000614']);
  await page.close();
});

const shownProfile = (page) => page.$eval('#vaultOrigSelect', (s) => s.selectedOptions[0]?.textContent ?? null);

test('profiles: the select shows a profile only while the fields hold it; choosing any applies it', async () => {
  const page = await demoVault();
  // After creation the fields hold the CSV screen's defaults, no profile.
  assert.equal(await page.inputValue('#vaultOrigSelect'), '');
  assert.equal(await shownProfile(page), 'Choose a profile…');
  await page.evaluate(() => { document.getElementById('cfgDestName').value = 'OTHER BANK'; });
  await page.selectOption('#vaultOrigSelect', 'orig_chase');
  await waitForToast(page, 'Switched origination account: ACME Payroll (Chase Unbalanced)');
  assert.equal(await page.inputValue('#cfgDestName'), 'JPMORGAN CHASE');
  assert.deepEqual(await page.$$eval('#vaultOrigSelect option', (o) => o.map((x) => x.value)), ['orig_chase', 'orig_wf']);
  // Going to the CSV screen and back keeps it while the fields are unchanged.
  await page.click('#csvGenBtn');
  await page.click('#payeesBtn');
  assert.equal(await page.inputValue('#vaultOrigSelect'), 'orig_chase');
  // A settings field edited on the CSV screen: the select no longer claims the profile.
  await page.click('#csvGenBtn');
  await page.fill('#cfgCompanyName', 'SOMEONE ELSE');
  await page.click('#payeesBtn');
  assert.equal(await shownProfile(page), 'Choose a profile…');
  await page.selectOption('#vaultOrigSelect', 'orig_chase');
  assert.equal(await page.inputValue('#cfgCompanyName'), 'ACME WIDGETS INC');
  // Locking and unlocking: the blanked fields hold no profile.
  await page.click('#vaultLockBtn');
  await createVault(page, PASS);
  await waitUnlocked(page);
  assert.equal(await shownProfile(page), 'Choose a profile…');
  await page.close();
});

test('profiles: choosing writes the settings fields; saving reads them', async () => {
  const page = await demoVault();
  await page.selectOption('#vaultOrigSelect', 'orig_wf');
  await waitForToast(page, 'Switched origination account: ACME Vendors (Wells Fargo Balanced)');
  const fields = await page.evaluate(() => Object.fromEntries(['cfgDestRouting', 'cfgDestName', 'cfgSec', 'cfgDesc',
    'cfgOffsetRouting', 'cfgOffsetAccount'].map((id) => [id, document.getElementById(id).value])));
  assert.deepEqual(fields, { cfgDestRouting: '121000248', cfgDestName: 'WELLS FARGO BANK', cfgSec: 'CCD',
    cfgDesc: 'PURCHASE', cfgOffsetRouting: '121000248', cfgOffsetAccount: '000999888777' });
  assert.equal(await page.isChecked('#cfgBalanced'), true);
  assert.equal(await page.evaluate(() => document.getElementById('offsetFields').hidden), false);

  await page.click('#vaultSaveOrigBtn');
  assert.equal(await page.inputValue('#profName'), 'ACME WIDGETS INC (WELLS FARGO BANK)');
  await page.fill('#profName', '   ');
  await page.click('#profileForm button[type=submit]');
  assert.equal(await page.textContent('#profErr .err'), 'Enter a profile name.');
  await page.fill('#profName', ' <b>Ops</b> ');
  await page.click('#profileForm button[type=submit]');
  await waitForToast(page, 'Saved bank profile "<b>Ops</b>"');
  assert.equal(await page.isVisible('#profileModal'), false);
  const options = await page.$$eval('#vaultOrigSelect option', (o) => o.map((x) => x.textContent));
  assert.deepEqual(options, ['ACME Payroll (Chase Unbalanced)', 'ACME Vendors (Wells Fargo Balanced)', '<b>Ops</b>']);
  assert.equal(await shownProfile(page), '<b>Ops</b>', 'the saved profile is what the fields hold');
  await settled(page);
  const saved = await page.evaluate(async ([k, pass]) => {
    const { decryptVault } = window.testHook;
    return (await decryptVault(localStorage.getItem(k), pass)).originators[2];
  }, [VAULT_KEY, PASS]);
  assert.match(saved.id, /^orig_\d+$/);
  assert.deepEqual([saved.label, saved.destRouting, saved.secCode, saved.balancedOffset, saved.offsetAccount],
    ['<b>Ops</b>', '121000248', 'CCD', true, '000999888777']);
  await page.close();
});

test('the run bar: tally with the offset entry, batch equal to the generator\'s, prenote, save', async () => {
  const page = await vaultWith([
    payee('a', { amount: '2450.75' }), payee('b', { amount: '1250.00', group: 'Vendors' }),
    payee('c', { type: '28', amount: '0.00' }), payee('d', { type: 'debit', amount: '5.00' }),
  ]);
  const cells = () => page.$$eval('#vaultSummaryTable tbody td', (tds) => tds.map((t) => t.textContent));
  // Nothing chosen.
  await page.click('#vaultClearSelBtn');
  assert.deepEqual((await cells()).slice(0, 4), ['0 · $0.00', '0 · $0.00', '0', '0']);
  assert.equal(await page.textContent('#vaultRunSummary'), '0 payees selected');
  for (const id of ['#vaultPrenoteBtn', '#vaultGenBtn', '#vaultSaveAchBtn']) assert.equal(await page.isDisabled(id), true);

  // Two credits with balancing on: the generator's offset debit shows in the tally.
  await page.selectOption('#vaultOrigSelect', 'orig_wf');
  await page.check('.v-sel[data-id="a"]');
  await page.check('.v-sel[data-id="b"]');
  assert.deepEqual((await cells()).slice(0, 4), ['1 · $3,700.75', '2 · $3,700.75', '0', '3']);
  assert.match(await page.textContent('#vaultRunSummary'), /^Ready to create ACH file: /);

  // Prenote and debit classes (balancing off: the first profile).
  await page.selectOption('#vaultOrigSelect', 'orig_chase');
  await page.check('.v-sel[data-id="c"]');
  await page.check('.v-sel[data-id="d"]');
  assert.deepEqual((await cells()).slice(0, 3), ['1 · $5.00', '2 · $3,700.75', '1']);

  // The inspected batch is the generator's file for the same rows and settings.
  const expected = await page.evaluate(() => {
    const { csvToAch, readConfig, vaultState } = window.testHook;
    const rows = vaultState.payees.map((p) => [p.name, p.routing, p.account, p.amount, p.type, p.receiverId, p.addenda]);
    return csvToAch(rows, null, readConfig()).text;
  });
  await page.click('#vaultGenBtn');
  await waitForToast(page, 'Generated payee-batch.ach (4 entries)');
  const loaded = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return [workspace.name, workspace.text];
  });
  assert.equal(loaded[0], 'payee-batch.ach');
  // The file header's creation date and time (columns 24-33) may differ by a minute.
  const stamp = (text) => text.slice(0, 23) + text.slice(33);
  assert.equal(stamp(loaded[1]), stamp(expected));

  await page.click('#payeesBtn');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#vaultSaveAchBtn')]);
  assert.equal(download.suggestedFilename(), 'payee-batch.ach');

  await page.click('#vaultPrenoteBtn');
  await waitForToast(page, 'Generated $0.00 Prenote test file (4 accounts)');
  const prenote = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return [workspace.name, workspace.text.split(/\r?\n/).filter((l) => l[0] === '6').map((l) => l.slice(29, 39))];
  });
  assert.deepEqual(prenote, ['prenote-test.ach', ['0000000000', '0000000000', '0000000000', '0000000000']]);
  await page.close();
});

test('the run bar shows the core\'s counts by transaction code: a payee of type "DR" is one debit', async () => {
  const page = await vaultWith([payee('a', { type: 'DR' }), payee('b', { type: 'wire', amount: '3.00' })]);
  const cells = () => page.$$eval('#vaultSummaryTable tbody td', (tds) => tds.slice(0, 4).map((t) => t.textContent));
  await page.uncheck('.v-sel[data-id="b"]');
  await page.waitForFunction(() => document.getElementById('vsTotal').textContent === '1');
  assert.deepEqual(await cells(), ['1 · $10.00', '0 · $0.00', '0', '1']);
  // A row the generator refuses adds nothing: the figures are those of the rows it reads.
  await page.check('.v-sel[data-id="b"]');
  await page.waitForFunction(() => document.getElementById('vsTotal').textContent === '2');
  assert.deepEqual(await cells(), ['1 · $10.00', '0 · $0.00', '0', '2']);
  assert.equal(await page.textContent('#vaultRunSummary'), 'CSV row 3: Unrecognized transaction type "wire".');
  await page.close();
});

test('the run bar shows the findings of the file it would save, a repeated payment among them', async () => {
  const page = await vaultWith([payee('a'), payee('b', { name: 'AGAIN', account: 'ACCa' }), payee('c')]);
  await page.selectOption('#vaultOrigSelect', 'orig_chase');
  // A Tuesday far ahead: the only finding is the repeat.
  await page.evaluate(() => {
    const { changeSettings } = window.testHook;
    changeSettings({ effectiveDate: '2099-03-17' }, 'typed');
    window.testHook.updateVaultBatchSummary();
  });
  assert.match(await page.textContent('#vaultRunSummary'), /^Ready to create ACH file: 3 entries/);
  assert.equal(await page.isVisible('#vaultRunFindings'), true);
  const findings = await page.$$eval('#vaultRunFindings li', (els) => els.map((e) => e.textContent));
  assert.equal(findings.length, 1);
  assert.match(findings[0], /\(POSSIBLE_DUPLICATE\)$/);
  assert.equal(await page.isDisabled('#vaultSaveAchBtn'), false, 'a finding does not block the save');

  await page.uncheck('.v-sel[data-id="b"]');
  assert.equal(await page.isVisible('#vaultRunFindings'), false, 'no finding, no list');
  await page.close();
});

test('the run bar follows every change of the ticked payees: unticks, ticks, amount edits, deletes', async () => {
  const page = await vaultWith([
    payee('a'), payee('b', { amount: '20.00' }), payee('c', { type: 'debit', amount: '5.00' }),
    payee('d', { type: 'prenote', amount: '0.00' }), payee('e', { amount: '$1,000.50' }),
  ]);
  const cells = () => page.$$eval('#vaultSummaryTable tbody td', (tds) => tds.slice(0, 4).map((t) => t.textContent));
  const amount = (id) => page.locator(`.vault-amt[data-id="${id}"]`);
  const steps = [
    ['all ticked', () => {}, ['1 · $5.00', '3 · $1,030.50', '1', '5']],
    ['b unticked', () => page.uncheck('.v-sel[data-id="b"]'), ['1 · $5.00', '2 · $1,010.50', '1', '4']],
    ['a edited', async () => {
      await amount('a').fill('15');
      await amount('a').press('Enter');
    }, ['1 · $5.00', '2 · $1,015.50', '1', '4']],
    ['d unticked', () => page.uncheck('.v-sel[data-id="d"]'), ['1 · $5.00', '2 · $1,015.50', '0', '3']],
    ['b ticked again', () => page.check('.v-sel[data-id="b"]'), ['1 · $5.00', '3 · $1,035.50', '0', '4']],
    ['c deleted', () => page.click('.v-del[data-id="c"]'), ['0 · $0.00', '3 · $1,035.50', '0', '3']],
  ];
  for (const [what, act, expected] of steps) {
    await act();
    assert.deepEqual(await cells(), expected, what);
  }
  assert.equal(await page.textContent('#vaultRunSummary'), 'Ready to create ACH file: 3 entries · CR $1,035.50 · DR $0.00');
  await page.click('#vaultGenBtn');
  await waitForToast(page, 'Generated payee-batch.ach (3 entries)');
  const amounts = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return workspace.text.split(/\r?\n/).filter((l) => l[0] === '6').map((l) => [l.slice(54, 60).trim(), l.slice(29, 39)]);
  });
  assert.deepEqual(amounts, [['NAME A', '0000001500'], ['NAME B', '0000002000'], ['NAME E', '0000100050']]);
  await page.close();
});

test('the run bar\'s sums stay exact beside an amount beyond whole-cent precision', async () => {
  const page = await vaultWith([payee('big', { amount: '90071992547409.93' }), payee('small', { amount: '0.01' })]);
  await page.uncheck('.v-sel[data-id="big"]');
  assert.equal(await page.textContent('#vsCredits'), '1 · $0.01');
  await page.close();
});

test('the prenote batch ignores the balancing switch, the offset fields and the addenda', async () => {
  const page = await vaultWith([
    payee('a', { amount: '2450.75', addenda: 'NOTE FOR A' }), payee('b', { amount: '5.00', type: 'debit' }),
  ]);
  await page.selectOption('#vaultOrigSelect', 'orig_wf');
  // The live batch of the same payees has the offset entry and the addenda.
  assert.equal(await page.textContent('#vsTotal'), '3');
  await page.click('#vaultPrenoteBtn');
  await waitForToast(page, 'Generated $0.00 Prenote test file (2 accounts)');
  const records = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return workspace.text.split(/\r?\n/).filter((l) => /^[5678]/.test(l));
  });
  const entries = records.filter((l) => l[0] === '6');
  assert.deepEqual(entries.map((l) => [l.slice(1, 3), l.slice(29, 39), l.slice(78, 79)]),
    [['23', '0000000000', '0'], ['28', '0000000000', '0']], 'codes, zero amounts, no addenda indicator');
  assert.equal(records.filter((l) => l[0] === '7').length, 0);
  assert.equal(records.filter((l) => l[0] === '5').length, 1);
  assert.equal(await page.isChecked('#cfgBalanced'), true, 'the switch itself is left as it was');
  await page.close();
});

test('after a lock the blank settings show the generator\'s first error until a profile is chosen', async () => {
  const page = await demoVault();
  await page.click('#vaultLockBtn');
  await createVault(page, PASS);
  await waitUnlocked(page);
  const error = 'Destination bank routing number must be a valid 9-digit ABA routing number.';
  assert.equal(await page.textContent('#vaultRunSummary .err-text'), error);
  assert.equal(await page.isDisabled('#vaultGenBtn'), true);
  assert.equal(await page.isDisabled('#vaultPrenoteBtn'), false);
  await page.click('#vaultPrenoteBtn');
  await waitForToast(page, error);
  await page.selectOption('#vaultOrigSelect', 'orig_wf');
  assert.equal(await page.isDisabled('#vaultGenBtn'), false);
  await page.close();
});

test('a change that storage refuses is reported and stays in memory', async () => {
  const page = await demoVault();
  await page.evaluate(() => {
    Storage.prototype.setItem = () => { throw new DOMException('quota', 'QuotaExceededError'); };
  });
  await addPayee(page, { name: 'Kept', routing: '021000021', account: '1', amount: '1' });
  await waitForToast(page, 'The vault change was not stored: Local storage refused the write: it is full or turned off.');
  assert.equal((await vaultState(page)).payees.length, 5);
  assert.equal(await page.inputValue('#pName'), 'Kept', 'the form keeps what was typed');
  assert.equal((await storedPayees(page)).length, 4);
  await page.close();
});

test('10,000 payees: paged table, quick filter, CSV import with a count', async () => {
  const many = Array.from({ length: 10000 }, (_, i) => payee(`p${i}`, { group: i % 10 ? 'Payroll' : 'Vendors' }));
  const page = await vaultWith(many);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (10000 payees)');
  assert.equal(await page.$$eval('#vaultRows tr', (r) => r.length), 200);
  assert.equal(await page.textContent('#vaultPageInfo'), 'Payees 1–200 of 10,000');
  await page.click('#vaultNextPage');
  assert.equal((await rowTexts(page))[0][1], 'NAME p200');
  await page.selectOption('#vaultGroupFilter', 'Vendors');
  assert.equal(await page.textContent('#vaultPageInfo'), 'Payees 1–200 of 1,000');
  assert.equal((await rowTexts(page))[0][1], 'NAME p0');
  assert.equal(await page.textContent('#vsTotal'), '10000');

  const lines = ['Name,Routing,Account,Amount'];
  for (let i = 0; i < 10000; i += 1) lines.push(`ROW ${i},021000021,${100000 + i},1.00`);
  const path = artifactPath('ten-thousand.csv');
  writeFileSync(path, `${lines.join('\n')}\n`);
  await page.setInputFiles('#vaultImportCsvInput', path);
  await waitForToast(page, 'Imported 10000 valid payee(s) from ten-thousand.csv');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (20000 payees)');
  await notBusy(page);
  assert.equal(await lastToast(page), 'Imported 10000 valid payee(s) from ten-thousand.csv');
  await page.close();
});

test('the vault\'s batch takes the next banking day: a Saturday holiday leaves the Friday before open', async () => {
  // Thursday 2 July 2026; Independence Day falls on the Saturday after, and the banks keep Friday open.
  await web.browser.context.clock.setFixedTime(new Date('2026-07-02T10:00:00'));
  const page = await vaultWith([payee('a')]);
  await page.selectOption('#vaultOrigSelect', 'orig_chase');
  await page.click('#vaultClearSelBtn');
  await page.check('.v-sel[data-id="a"]');
  assert.equal(await page.textContent('#vsDate'), '2026-07-03');
  await page.click('#vaultGenBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('payee-batch.ach ·'));
  const made = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return { effective: workspace.analysis.lines.get(1).slice(69, 75), codes: workspace.analysis.issues.toArray().map((i) => i.code) };
  });
  assert.deepEqual(made, { effective: '260703', codes: [] });
  await page.close();
});

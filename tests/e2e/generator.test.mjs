// The CSV-to-ACH screen in Chromium: settings, presets, the column mapping,
// the status box, "Generate & Inspect" and "Save .ach file…".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WAIT_MS, appUrl, useBrowser } from './harness.mjs';
import { fileChooserFrom, openViewer, recordToasts, text, texts, waitForToast } from './viewer-helpers.mjs';

const web = useBrowser();
const DAY = new Date('2025-03-14T20:00:00');  // the machine's local clock

// Opens the page on a fixed clock and shows the converter. `prepare(page)`
// runs before the page starts (a time zone, a bridge stand-in).
async function openConverter({ day = DAY, prepare } = {}) {
  if (!prepare) {
    const page = await openViewer(web.browser, web.server, '', { day });
    await page.click('#csvGenBtn');
    return page;
  }
  await web.browser.context.clock.setFixedTime(day);
  const page = await web.browser.newPage();
  await prepare(page);
  await page.goto(appUrl(web.server));
  await page.waitForFunction(() => document.documentElement.dataset.core === 'ready', null, { timeout: WAIT_MS });
  await recordToasts(page);
  await page.click('#csvGenBtn2');
  return page;
}

async function chooseCsv(page, name, csv) {
  const chooser = await fileChooserFrom(page, () => page.click('#csvPickBtn'));
  await chooser.setFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(csv) });
}

// Loads CSV text through the file chooser and waits for the label to name it.
async function pickCsv(page, name, csv) {
  await chooseCsv(page, name, csv);
  await page.waitForFunction((n) => document.getElementById('csvFileLabel').textContent.startsWith(`${n} (`), name);
}

async function loadSample(page) {
  await page.click('#csvSampleBtn');
  await page.waitForFunction(() => document.getElementById('csvFileLabel').textContent.startsWith('sample-payroll.csv'));
}

const mapping = (page) => page.$$eval('#csvMapping select', (els) => els.map((s) => s.value));
// The status box as its lines: the ready line, or the heading and each listed message.
const status = (page) => page.$$eval('#csvStatus .ok, #csvStatus b, #csvStatus li', (els) => els.map((e) => e.textContent));
const buttonsEnabled = (page) => page.$$eval(['#csvGenerateBtn', '#csvSaveBtn'].join(','), (els) => els.map((b) => !b.disabled));

const ROW = 'A,021000021,1,1.00';
const csvOf = (header, rows) => [header, ...rows].join('\n');

test('the sample with the default settings generates and opens in the inspector', async () => {
  const page = await openConverter();
  assert.equal(await text(page, '#fileName'), 'CSV → ACH Converter');
  assert.equal(await page.inputValue('#csvPreset'), 'standard');
  assert.equal(await page.isVisible('#offsetFields'), false);
  assert.deepEqual(await buttonsEnabled(page), [false, false]);

  await loadSample(page);
  assert.equal(await text(page, '#csvFileLabel'), 'sample-payroll.csv (5 rows)');
  assert.deepEqual(await mapping(page), ['0', '1', '2', '3', '4', '5', '6']);
  assert.deepEqual(await page.$$eval('#csvMapping label', (els) => els.map((l) => l.firstChild.textContent)),
    ['Receiver Name', 'Routing #', 'Account #', 'Amount', 'Type / Direction', 'Employee / Invoice ID', 'Addenda Note']);
  assert.deepEqual(await status(page), ['✓ Ready to generate: 5 entries · CR $8,808.95 · DR $0.00']);
  assert.deepEqual(await buttonsEnabled(page), [true, true]);

  await page.click('#csvGenerateBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('sample-payroll.ach ·'));
  await waitForToast(page, 'Generated sample-payroll.ach');
  const header = await page.evaluate(() => window.testHook.workspace.text.slice(0, 94));
  assert.equal(header.slice(23, 33), '2503142000', 'the file is stamped with the local clock');
  const effective = await page.evaluate(() => window.testHook.workspace.text.slice(94 + 2 + 69, 94 + 2 + 75));
  assert.equal(effective, '250317', 'on a Friday the default effective date is the next banking day, a Monday');
  await page.close();
});

test('a preset writes the destination and the switch; balancing errors disable both buttons', async () => {
  const page = await openConverter();
  await loadSample(page);
  await page.selectOption('#csvPreset', 'wells_balanced');
  assert.equal(await page.inputValue('#cfgDestRouting'), '121000248');
  assert.equal(await page.inputValue('#cfgDestName'), 'WELLS FARGO BANK');
  assert.equal(await page.inputValue('#cfgOffsetRouting'), '121000248');
  assert.equal(await page.isChecked('#cfgBalanced'), true);
  assert.equal(await page.isVisible('#offsetFields'), true);
  assert.deepEqual(await status(page),
    ['1 issue(s) to fix:', 'Balancing offset account number is required when "Add balancing offset" is enabled.']);
  assert.deepEqual(await buttonsEnabled(page), [false, false]);

  await page.fill('#cfgOffsetAccount', '99887766');
  assert.deepEqual(await status(page), ['✓ Ready to generate: 6 entries · CR $8,808.95 · DR $8,808.95']);
  await page.fill('#cfgEffDate', '');
  assert.deepEqual(await status(page), ['1 issue(s) to fix:', 'Effective date must be YYMMDD or YYYY-MM-DD.']);
  assert.deepEqual(await buttonsEnabled(page), [false, false]);

  // Unticking hides the offset fields; the standard preset leaves the offset account alone.
  await page.uncheck('#cfgBalanced');
  assert.equal(await page.isVisible('#offsetFields'), false);
  await page.selectOption('#csvPreset', 'standard');
  assert.equal(await page.inputValue('#cfgOffsetAccount'), '99887766');
  await page.close();
});

test('ten messages list eight and the count of the rest; CSV text is shown as text', async () => {
  const page = await openConverter();
  const rows = Array.from({ length: 5 }, (_, i) => `<b>R${i}</b>,<img src=x onerror="window.hit=1">,1,1.00`);
  await pickCsv(page, 'bad.csv', csvOf('Name,Routing,Account,Amount,<i>Type</i>', rows));
  assert.equal(await text(page, '#csvFileLabel'), 'bad.csv (5 rows)');
  assert.equal(await page.$$eval('#csvStatus li', (els) => els.length), 5);
  await page.fill('#cfgCompanyName', '');
  await page.fill('#cfgOriginId', '');
  await page.fill('#cfgDestRouting', '1');
  await page.fill('#cfgEffDate', '');
  await page.fill('#cfgOriginName', 'x');  // one more input after the last fault
  const items = await texts(page, '#csvStatus li');
  assert.equal(await text(page, '#csvStatus b'), '9 issue(s) to fix:');
  assert.deepEqual(items.slice(0, 4), [
    'Destination bank routing number must be a valid 9-digit ABA routing number.',
    'Originator ID / Tax ID is required.',
    'Company Name is required.',
    'Effective date must be YYMMDD or YYYY-MM-DD.',
  ]);
  assert.equal(items[4], 'CSV row 2: Invalid routing number "<img src=x onerror=window.hit=1>".');
  // The rest are counted by kind.
  assert.equal(await text(page, '#csvStatus .more-messages > span'), '…and 1 more, not listed:');
  assert.equal(items.at(-1), '1 × CSV row …: Invalid routing number "…".');
  assert.equal(items.length, 10);

  await page.fill('#cfgDesc', 'X');
  await pickCsv(page, 'ten.csv', csvOf('Name,Routing,Account,Amount', Array.from({ length: 10 }, () => ',021000021,1,1.00')));
  assert.equal(await text(page, '#csvStatus b'), '14 issue(s) to fix:');
  assert.equal(await text(page, '#csvStatus .more-messages > span'), '…and 6 more, not listed:');
  assert.deepEqual(await texts(page, '#csvStatus .more-messages li'), ['6 × CSV row …: Receiver Name is blank.']);

  await page.fill('#cfgCompanyName', 'ACME');
  await page.fill('#cfgOriginId', '1');
  await page.fill('#cfgDestRouting', '021000021');
  await page.fill('#cfgEffDate', '2025-03-17');
  assert.equal(await text(page, '#csvStatus b'), '10 issue(s) to fix:');
  assert.equal((await texts(page, '#csvStatus > .err > ul > li')).length, 9);
  assert.equal(await text(page, '#csvStatus .more-messages > span'), '…and 2 more, not listed:');

  // Markup in headers and cells stays text.
  await pickCsv(page, 'markup.csv', csvOf('<img src=x onerror="window.hit=1">,Routing,Account,Amount', [ROW]));
  assert.equal(await page.$$eval('#mapName option', (els) => els[0].textContent), '<img src=x onerror=window.hit=1>');
  assert.equal(await page.$$eval('#csvMapping img, #csvStatus img, #csvStatus i', (els) => els.length), 0);
  assert.equal(await page.evaluate(() => window.hit), undefined);
  await page.close();
});

test('mapping: exact headers first, one column per field, first free column and "(none)" without a match', async () => {
  const page = await openConverter();
  await pickCsv(page, 'payees.csv', csvOf('Payee,Routing,Account,Amount', [ROW, ROW]));
  assert.deepEqual(await mapping(page), ['0', '1', '2', '3', '-1', '-1', '-1']);
  assert.equal(await page.$eval('#mapType', (s) => s.selectedOptions[0].textContent), '(none)');
  assert.deepEqual(await status(page), ['✓ Ready to generate: 2 entries · CR $2.00 · DR $0.00']);

  // The name column is never also the ID: every Identification Number holds the ID.
  await pickCsv(page, 'staff.csv', csvOf('Employee Name,Routing,Account,Amount,Type,Employee ID',
    ['Ann Lee,021000021,1,1.00,credit,E1']));
  assert.deepEqual(await mapping(page), ['0', '1', '2', '3', '4', '5', '-1']);
  // A header's stronger word first: the amount is "Amount (USD)", not the earlier "Pay Rate".
  await pickCsv(page, 'rates.csv', csvOf('Name,Routing,Account,Pay Rate,Amount (USD)', ['A,021000021,1,25.00,900.00']));
  assert.deepEqual(await mapping(page), ['0', '1', '2', '4', '-1', '-1', '-1']);
  assert.deepEqual(await status(page), ['✓ Ready to generate: 1 entries · CR $900.00 · DR $0.00']);
  await pickCsv(page, 'staff2.csv', csvOf('Employee Name,Bank,Acct,Net,Employee ID', ['A,021000021,1,1.00,E1']));
  assert.deepEqual(await mapping(page), ['0', '1', '2', '3', '-1', '4', '-1'], 'no word: the first free column');
  await page.click('#csvGenerateBtn');
  await waitForToast(page, 'Generated staff2.ach');
  const entry = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return workspace.text.split(/\r?\n/).find((l) => l[0] === '6');
  });
  assert.equal(entry.slice(39, 54).trim(), 'E1');
  assert.equal(entry.slice(54, 76).trim(), 'A');
  await page.close();
});

test('amounts: a comma is read only as a thousands separator', async () => {
  const page = await openConverter();
  const amounts = ['1,250', '1,234.50', '12,50', '12,5', '1,2345', '1,23,456.00'];
  await pickCsv(page, 'commas.csv', csvOf('Name,Routing,Account,Amount', amounts.map((a) => `A,021000021,1,"${a}"`)));
  assert.deepEqual(await status(page), ['4 issue(s) to fix:', 'CSV row 4: Invalid amount "12,50".',
    'CSV row 5: Invalid amount "12,5".', 'CSV row 6: Invalid amount "1,2345".', 'CSV row 7: Invalid amount "1,23,456.00".']);
  await pickCsv(page, 'thousands.csv', csvOf('Name,Routing,Account,Amount', amounts.slice(0, 2).map((a) => `A,021000021,1,"${a}"`)));
  assert.deepEqual(await status(page), ['✓ Ready to generate: 2 entries · CR $2,484.50 · DR $0.00']);
  await page.close();
});

test('output names, the same file picked twice, and the save road', async () => {
  const page = await openConverter();
  const downloadName = async () => {
    const download = page.waitForEvent('download', { timeout: WAIT_MS });
    await page.click('#csvSaveBtn');
    return (await download).suggestedFilename();
  };
  await pickCsv(page, 'payroll.2025.csv', csvOf('Name,Routing,Account,Amount', [ROW]));
  assert.equal(await downloadName(), 'payroll.2025.ach');
  await loadSample(page);
  await pickCsv(page, 'payroll.2025.csv', csvOf('Name,Routing,Account,Amount', [ROW]));
  await pickCsv(page, 'payroll', csvOf('Name,Routing,Account,Amount', [ROW, ROW]));
  assert.equal(await text(page, '#csvFileLabel'), 'payroll (2 rows)');
  assert.equal(await downloadName(), 'payroll.ach');

  // An empty CSV is refused and the loaded one stays.
  await chooseCsv(page, 'x.csv', 'Name,Routing\n');
  await waitForToast(page, 'CSV file appears empty or missing data rows.');
  assert.equal(await text(page, '#csvFileLabel'), 'payroll (2 rows)');
  await page.close();
});

test('a failed native save is reported', async () => {
  const page = await openConverter({
    prepare: (p) => p.addInitScript(() => {
      window.__QUILLMERE__ = {
        invoke: () => Promise.reject('Permission denied (os error 13)'),
        dialog: { save: () => Promise.resolve('/root/x.ach'), open: () => Promise.resolve(null) },
      };
    }),
  });
  await loadSample(page);
  await page.click('#csvSaveBtn');
  await waitForToast(page, 'Save failed: Permission denied (os error 13)');
  await page.close();
});

test('the default effective date is the next banking day after the local date at start-up', async () => {
  // 20:00 on Friday 14 March 2025 five hours behind UTC is already Saturday in UTC: Monday follows.
  const page = await openConverter({
    day: new Date('2025-03-14T20:00:00-05:00'),
    prepare: async (p) => (await web.browser.context.newCDPSession(p))
      .send('Emulation.setTimezoneOverride', { timezoneId: 'America/Bogota' }),
  });
  assert.equal(await page.inputValue('#cfgEffDate'), '2025-03-17');
  assert.equal(await page.evaluate(() => new Date().getHours()), 20);
  await page.close();
  // On the Thursday before Christmas (a Friday in 2026), the weekend and the holiday are skipped.
  const christmas = await openConverter({ day: new Date('2026-12-24T09:00:00') });
  assert.equal(await christmas.inputValue('#cfgEffDate'), '2026-12-28');
  await christmas.close();
});

test('a row is named by its line in the file, blank lines counted', async () => {
  const page = await openConverter();
  await pickCsv(page, 'gaps.csv', 'Name,Routing,Account,Amount\n\nA,021000021,1,1.00\r\n\r\n\nB,021000021,1,oops\n');
  assert.equal(await text(page, '#csvFileLabel'), 'gaps.csv (2 rows)');
  assert.deepEqual(await status(page), ['1 issue(s) to fix:', 'CSV row 6: Invalid amount "oops".']);
  await page.close();
});

test('fields written from outside change nothing until the next change; a refresh request recomputes', async () => {
  const page = await openConverter();
  await loadSample(page);
  // What the vault does on lock: blank three fields without events.
  await page.evaluate(() => {
    for (const id of ['cfgDestRouting', 'cfgOriginId', 'cfgOffsetAccount']) document.getElementById(id).value = '';
  });
  assert.deepEqual(await status(page), ['✓ Ready to generate: 5 entries · CR $8,808.95 · DR $0.00']);
  await page.click('#csvGenerateBtn');
  await waitForToast(page, 'Generated sample-payroll.ach');
  const destination = await page.evaluate(() => window.testHook.workspace.text.slice(3, 13));
  assert.equal(destination, ' 021000021', 'the file is the one the status described');

  await page.click('#csvGenBtn');
  await page.fill('#cfgDesc', 'SALARY');
  assert.deepEqual(await status(page), ['2 issue(s) to fix:',
    'Destination bank routing number must be a valid 9-digit ABA routing number.',
    'Originator ID / Tax ID is required.']);
  assert.deepEqual(await buttonsEnabled(page), [false, false]);

  // What applying an origination profile does: write the fields, then ask for a refresh.
  await page.evaluate(() => {
    document.getElementById('cfgDestRouting').value = '121000248';
    document.getElementById('cfgOriginId').value = '987654321';
    window.testHook.ask('refreshCsvPreview');
  });
  assert.deepEqual(await status(page), ['✓ Ready to generate: 5 entries · CR $8,808.95 · DR $0.00']);
  await page.close();
});

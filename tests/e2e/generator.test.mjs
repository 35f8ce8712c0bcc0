// The CSV-to-ACH screen in Chromium: settings, presets, the column mapping,
// the status box, "Generate & Inspect" and "Save .ach file…".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WAIT_MS, openApp, useBrowser } from './harness.mjs';
import { fileChooserFrom, lastToast, text, texts, waitForToast } from './viewer-helpers.mjs';

const web = useBrowser();
const DAY = new Date('2025-03-14T20:00:00');  // the machine's local clock

// Opens the page on a fixed clock (optionally in another time zone, set
// before the page starts) and shows the converter.
async function openConverter({ day = DAY, timezoneId } = {}) {
  await web.browser.context.clock.setFixedTime(day);
  let page;
  if (timezoneId) {
    page = await web.browser.newPage();
    const cdp = await web.browser.context.newCDPSession(page);
    await cdp.send('Emulation.setTimezoneOverride', { timezoneId });
    await page.goto(web.server.url);
    await page.waitForFunction(() => document.documentElement.dataset.core === 'ready', null, { timeout: WAIT_MS });
  } else {
    page = await openApp(web.browser, web.server);
  }
  await page.evaluate(() => {
    window.shownToasts = [];
    new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.classList?.contains('toast')) window.shownToasts.push(n.textContent);
    }).observe(document.body, { childList: true });
  });
  await page.click('#csvGenBtn');
  return page;
}

// Loads CSV text through the file chooser and waits for the label to name it.
async function pickCsv(page, name, csv) {
  const chooser = await fileChooserFrom(page, () => page.click('#csvPickBtn'));
  await chooser.setFiles({ name, mimeType: 'text/csv', buffer: Buffer.from(csv) });
  await page.waitForFunction((n) => document.getElementById('csvFileLabel').textContent.startsWith(`${n} (`), name);
}

async function loadSample(page) {
  await page.click('#csvSampleBtn');
  await page.waitForFunction(() => document.getElementById('csvFileLabel').textContent.startsWith('sample-payroll.csv'));
}

const mapping = (page) => page.$$eval('#csvMapping select', (els) => els.map((s) => s.value));
const status = (page) => text(page, '#csvStatus');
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
  assert.equal(await status(page), '✓ Ready to generate: 5 entries · CR $8,808.95 · DR $0.00');
  assert.deepEqual(await buttonsEnabled(page), [true, true]);

  await page.click('#csvGenerateBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('sample-payroll.ach ·'));
  await waitForToast(page, 'Generated sample-payroll.ach');
  const header = await page.evaluate(async () => (await import('./app/workspace.js')).workspace.text.slice(0, 94));
  assert.equal(header.slice(23, 33), '2503142000', 'the file is stamped with the local clock');
  const effective = await page.evaluate(async () => (await import('./app/workspace.js')).workspace.text.slice(94 + 2 + 69, 94 + 2 + 75));
  assert.equal(effective, '250315', 'the default effective date is the UTC date a day later');
  await page.close();
});

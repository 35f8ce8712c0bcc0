// A CSV too wide to be a payment list, on every screen that imports CSV: the
// CSV-to-ACH screen, the vault's payee import and the wizard's recipient import
// each say so, build nothing and keep what they had.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './harness.mjs';
import { createVault, notBusy, openVaultPage, stored, VAULT_KEY, waitUnlocked } from './vault-helpers.mjs';
import { fileChooserFrom, waitForToast } from './viewer-helpers.mjs';

const web = useBrowser();
const PASS = 'correct horse battery';

// A header of 100,000 columns over one ordinary row.
const WIDE = {
  name: 'wide.csv',
  mimeType: 'text/csv',
  buffer: Buffer.from(`${Array.from({ length: 100000 }, (_, i) => `Name ${i}`).join(',')}\nA,021000021,1,1.00\n`),
};
const REFUSED = 'CSV file has too many columns: row 1 has 100000 cells, and at most 1,000 are allowed.';

async function pick(page, button) {
  const chooser = await fileChooserFrom(page, () => page.click(button));
  await chooser.setFiles(WIDE);
  await waitForToast(page, REFUSED);
  await notBusy(page);
}

test('a CSV of more than 1,000 columns is refused on every screen that imports CSV, and nothing changes', async () => {
  const page = await openVaultPage(web);
  await createVault(page, PASS);
  await waitUnlocked(page);
  const entry = await stored(page, VAULT_KEY);

  // The vault's payee import.
  await pick(page, '#vaultImportCsvBtn');
  assert.equal(await page.textContent('#statusVault'), 'Vault: Unlocked (4 payees)');
  assert.equal(await stored(page, VAULT_KEY), entry);

  // The CSV-to-ACH screen keeps the CSV it had, with its selects.
  await page.click('#csvGenBtn');
  await page.click('#csvSampleBtn');
  await page.waitForFunction(() => document.getElementById('csvFileLabel').textContent === 'sample-payroll.csv (5 rows)');
  await pick(page, '#csvPickBtn');
  assert.equal(await page.textContent('#csvFileLabel'), 'sample-payroll.csv (5 rows)');
  assert.deepEqual(await page.$$eval('#csvMapping select', (els) => els.map((s) => s.options.length)),
    [7, 7, 7, 7, 8, 8, 8]);

  // The wizard's recipient import.
  await page.click('#navHome');
  await page.click('#wizJump2');
  const before = await page.textContent('#wizCountBadge');
  await pick(page, '#wImportCsvBtn');
  assert.equal(await page.textContent('#wizCountBadge'), before);
  assert.deepEqual(page.errors, []);
  await page.close();
});

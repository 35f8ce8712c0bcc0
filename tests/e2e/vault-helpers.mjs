// Shared steps of the Payee Vault's browser tests.
import { openApp } from './harness.mjs';
import { recordToasts } from './viewer-helpers.mjs';

export { lastToast, waitForToast } from './viewer-helpers.mjs';

export const VAULT_KEY = 'ach_quillmere_vault_v1';
export const PROJECTS_KEY = 'ach_quillmere_projects_v1';

// Opens the page with empty local storage (the browser profile is shared by the
// tests of a file), or with what seed(page) stores, records every toast in
// window.shownToasts and opens the vault.
export async function openVaultPage(web, seed = async () => {}) {
  const page = await openApp(web.browser, web.server);
  await page.evaluate(() => localStorage.clear());
  await seed(page);
  await page.reload();
  await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
  await recordToasts(page);
  await page.click('#payeesBtn');
  return page;
}

// Types the passphrase and presses the lock card's main button (create or
// unlock); resolves when the page is no longer busy.
export async function createVault(page, passphrase) {
  await page.fill('#vaultPassInput', passphrase);
  await page.click('#vaultUnlockBtn');
  await notBusy(page);
}

export async function notBusy(page) {
  await page.waitForFunction(() => !document.body.hasAttribute('aria-busy'));
}

export async function waitUnlocked(page) {
  await page.waitForFunction(() => !document.getElementById('vaultBody').hidden);
}

export async function lockCardError(page) {
  return page.evaluate(() => {
    const box = document.querySelector('#vaultLockErr .err');
    return box ? box.textContent : null;
  });
}

export async function stored(page, key) {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

// The vault's state in memory, the selection as a list.
export async function vaultState(page) {
  return page.evaluate(() => {
    const { vaultState: s } = window.testHook;
    return { ...JSON.parse(JSON.stringify(s)), selected: [...s.selected] };
  });
}

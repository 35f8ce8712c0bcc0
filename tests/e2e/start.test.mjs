import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appUrl, openApp, useBrowser, WAIT_MS } from './harness.mjs';

const web = useBrowser();

test('the page loads its core module without errors', async () => {
  const page = await openApp(web.browser, web.server);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.core), 'ready');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The core's WebAssembly is fetched and compiled from the page's start: a
// server that gives it under another type still gets it compiled from its
// bytes, and one that cannot give it at all has the page say so in an error.
test('the core module starts from any answer that holds it, and a missing one is reported', async () => {
  const serve = (page, answer) => page.route('**/quillmere-core.wasm', async (route) => {
    const body = answer.body ?? await (await route.fetch()).body();
    await route.fulfill({ ...answer, body });
  });

  const other = await web.browser.newPage();
  await serve(other, { status: 200, contentType: 'application/octet-stream' });
  await other.goto(appUrl(web.server));
  await other.waitForFunction(() => document.documentElement.dataset.core, null, { timeout: WAIT_MS });
  assert.equal(await other.evaluate(() => document.documentElement.dataset.core), 'ready');
  await other.close();

  const missing = await web.browser.newPage();
  await serve(missing, { status: 404, contentType: 'text/plain', body: 'Not Found' });
  const error = missing.waitForEvent('pageerror', { timeout: WAIT_MS });
  await missing.goto(appUrl(web.server));
  assert.match((await error).message, /The core's WebAssembly could not be loaded \(404\)/);
  assert.notEqual(await missing.evaluate(() => document.documentElement.dataset.core), 'ready');
  await missing.close();
});

// The vault and the wizard are wired on their first use, not at start-up: the
// status bar still tells the vault's state from the start, and a click on one
// of their controls, a key that presses it, or a request reaches the screen in
// the same task, drawn as the screen draws itself when wired.
test('the vault and the wizard open on their first click, key or request, in the same task', async () => {
  const page = await openApp(web.browser, web.server);
  assert.equal(await page.textContent('#statusVault'), 'Vault: Not created');
  const vault = await page.evaluate(() => {
    document.getElementById('payeesBtn').click();
    const $ = (id) => document.getElementById(id);
    return { shown: !$('payeeVault').hidden, lockTitle: $('vaultLockTitle').textContent, button: $('vaultUnlockBtn').textContent };
  });
  assert.deepEqual(vault, { shown: true, lockTitle: 'Create Encrypted Payee Vault', button: 'Create & Unlock' });
  await page.focus('#navCreate');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#wizStep1'), true);
  assert.match(await page.textContent('#fileName'), / · Guided Wizard$/);
  await page.close();

  const asked = await openApp(web.browser, web.server);
  const screens = await asked.evaluate(() => {
    const shown = (id) => !document.getElementById(id).hidden;
    window.testHook.ask('openWizard', 2);
    const wizard = [shown('createWizard'), shown('wizStep2')];
    window.testHook.ask('openVault');
    return { wizard, vault: shown('payeeVault'), lockTitle: document.getElementById('vaultLockTitle').textContent };
  });
  assert.deepEqual(screens, { wizard: [true, true], vault: true, lockTitle: 'Create Encrypted Payee Vault' });
  assert.deepEqual(asked.errors, []);
  await asked.close();
});

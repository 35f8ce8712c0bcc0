import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openApp, startServer } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the page loads its core module without errors', async () => {
  const page = await openApp(browser, server);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.core), 'ready');
  assert.deepEqual(page.errors, []);
  await page.close();
});

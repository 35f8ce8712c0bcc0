import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, useBrowser } from './harness.mjs';

const web = useBrowser();

test('the page loads its core module without errors', async () => {
  const page = await openApp(web.browser, web.server);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.core), 'ready');
  assert.deepEqual(page.errors, []);
  await page.close();
});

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

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, useBrowser } from './harness.mjs';

const web = useBrowser();

// A work that holds the page: a short wait with the page free, then
// `holdMs` of script that lets nothing else run.
const HOLD = { waitMs: 300, holdMs: 900 };

test('the busy sign is down when the work ends, and a click made while the page was held reaches no control (the page\'s own clicks do)', async () => {
  const page = await openApp(web.browser, web.server);
  await page.evaluate(async ({ waitMs, holdMs }) => {
    const { runBusy } = window.testHook;
    const button = document.createElement('button');
    button.id = 'target';
    button.textContent = 'Target';
    button.style.cssText = 'position:fixed;left:20px;top:300px;z-index:1;width:120px;height:40px';
    window.clicks = 0;
    button.addEventListener('click', () => { window.clicks += 1; });
    document.body.append(button);
    window.work = runBusy('Holding…', async () => {
      await new Promise((ok) => setTimeout(ok, waitMs));
      for (const end = performance.now() + holdMs; performance.now() < end;);
    }).then(() => {
      const signDown = document.getElementById('busy').hidden;
      const before = window.clicks;
      button.click();  // the page's own click (as a download's link gets) is not taken
      return { signDown, clicks: before, ownClick: window.clicks - before };
    });
  }, HOLD);
  // Under the sign, during the hold: the click waits until the work has ended.
  await new Promise((ok) => setTimeout(ok, HOLD.waitMs + HOLD.holdMs / 3));
  await page.mouse.click(80, 320);
  const atEnd = await page.evaluate(() => window.work);
  assert.deepEqual(atEnd, { signDown: true, clicks: 0, ownClick: 1 });
  await page.waitForTimeout(50);
  assert.equal(await page.evaluate(() => window.clicks), 1);

  // Afterwards the control answers again.
  await page.mouse.click(80, 320);
  assert.equal(await page.evaluate(() => window.clicks), 2);
  assert.deepEqual(page.errors, []);
  await page.close();
});

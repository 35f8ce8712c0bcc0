// Shared steps of the viewer's browser tests.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, WAIT_MS, openApp } from './harness.mjs';

export const FIXTURES = join(ROOT, 'tests', 'fixtures');
export const SAMPLES = join(ROOT, 'src', 'samples');

// The samples were made on 2026-11-27 and are effective 2026-12-01: the tests
// run the page on their creation day, so that only the samples' own faults show.
export const SAMPLE_DAY = new Date('2026-11-27T12:00:00');

export async function openViewer(browser, server, query = '', { day = SAMPLE_DAY, scheme = 'light' } = {}) {
  await browser.context.clock.setFixedTime(day);
  await browser.context.emulateMedia?.({ colorScheme: scheme });
  const page = await openApp(browser, server, query);
  await page.emulateMedia({ colorScheme: scheme });
  await recordToasts(page);
  return page;
}

// Keeps the text of every toast the page shows in window.shownToasts: a toast
// goes after a few seconds, which a busy machine can outlast before a test looks.
// window.toastCount counts them all, whatever a test does to the list.
export async function recordToasts(page) {
  await page.evaluate(() => {
    window.shownToasts = [];
    window.toastCount = 0;
    window.toastMatched = 0;
    new MutationObserver((records) => {
      for (const r of records) {
        for (const n of r.addedNodes) {
          if (!n.classList?.contains('toast')) continue;
          window.shownToasts.push(n.textContent);
          window.toastCount += 1;
        }
      }
    }).observe(document.body, { childList: true });
  });
}

// The text of the last toast the page showed (it may have gone since).
export async function lastToast(page) {
  return page.evaluate(() => window.shownToasts?.at(-1) ?? null);
}

// Whether the loaded file has changes, so that a load asks first.
const hasChanges = (page) => page.evaluate(() => window.testHook.workspace.canUndo);

// Runs `load`, which loads the file `name`, and waits until it is loaded; when
// the page asks first (the loaded file has changes), goes ahead.
export async function loadGoingAhead(page, name, load) {
  const asked = await hasChanges(page);
  await load();
  if (asked) await page.click('#confirmOkBtn');
  await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} ·`), name);
}

// Loads a sample through its dashboard button and waits for the inspector.
export async function loadSample(page, name) {
  await loadGoingAhead(page, name, async () => {
    await page.click('#navHome');
    await page.click(`#dropZone [data-sample="${name}"]`);
  });
}

// Runs `action` and answers the file chooser it opens. Playwright turns the
// chooser's interception on with a message it does not wait for; the round
// trip to the page before the action makes sure it is on, or a key press sent
// at once can open the browser's own dialog instead, which no test can answer.
export async function fileChooserFrom(page, action) {
  const chooser = page.waitForEvent('filechooser', { timeout: WAIT_MS });
  await page.evaluate(() => 0);
  await action();
  return chooser;
}

// Opens a file through the Open button's file chooser.
export async function chooseFile(page, file) {
  const chooser = await fileChooserFrom(page, () => page.click('#openBtn'));
  await chooser.setFiles(file);
}

export async function text(page, selector) {
  return (await page.textContent(selector)).replace(/\s+/g, ' ').trim();
}

export async function texts(page, selector) {
  return page.$$eval(selector, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
}

// Waits until the last toast shown is `expected` and was shown after the one the
// previous wait matched: a second save's toast reads like the first's, which is
// still the last one shown until the save ends. A timeout names the toasts seen.
export async function waitForToast(page, expected) {
  try {
    await page.waitForFunction((t) => {
      if (window.shownToasts.at(-1) !== t || window.toastCount <= (window.toastMatched ?? 0)) return false;
      window.toastMatched = window.toastCount;
      return true;
    }, expected);
  } catch (err) {
    const seen = await page.evaluate(() => window.shownToasts).catch(() => []);
    throw new Error(`no toast "${expected}"; shown: ${JSON.stringify(seen)}`, { cause: err });
  }
}

export function fixture(name) {
  return readFileSync(join(FIXTURES, name), 'utf8');
}

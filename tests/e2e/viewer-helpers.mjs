// Shared steps of the viewer's browser tests.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, openApp } from './harness.mjs';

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
  return page;
}

// Loads a sample through its dashboard button and waits for the inspector.
export async function loadSample(page, name) {
  await page.click('#navHome');
  await page.click(`#dropZone [data-sample="${name}"]`);
  await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} ·`), name);
}

// Opens a file through the Open button's file chooser.
export async function chooseFile(page, file) {
  const chooser = page.waitForEvent('filechooser');
  await page.click('#openBtn');
  await (await chooser).setFiles(file);
}

export async function text(page, selector) {
  return (await page.textContent(selector)).replace(/\s+/g, ' ').trim();
}

export async function texts(page, selector) {
  return page.$$eval(selector, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
}

export async function waitForToast(page, expected) {
  await page.waitForFunction((t) => document.querySelector('.toast')?.textContent === t, expected);
}

export function fixture(name) {
  return readFileSync(join(FIXTURES, name), 'utf8');
}

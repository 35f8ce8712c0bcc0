// An edit of the largest file the viewer takes (2.2 million records): the busy
// sign is up before the core works, the edited line stays where it stood in
// the raw view, the undo history holds what changed (not a copy of the file),
// and Undo brings the file back as it was, line ends included.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createWriteStream, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useBrowser } from '../e2e/harness.mjs';
import { chooseFile, openViewer, waitForToast } from '../e2e/viewer-helpers.mjs';

const RECORDS = 2_200_000;
const PER_BATCH = 9_998;

// Batches of 9,998 entries between a File Header and a File Control. The
// controls' figures are left at zero: every edit recomputes them.
async function writeLargeFile(path) {
  const out = createWriteStream(path);
  const write = (s) => (out.write(s) ? null : new Promise((ok) => out.once('drain', ok)));
  const zeros = (n) => '0'.repeat(n);
  await write(`101 02100002112345678902612010830A094101${'JPMORGAN CHASE'.padEnd(23)}${'ACME WIDGETS INC'.padEnd(23)}${''.padEnd(8)}\n`);
  let lines = 1;
  let k = 0;
  for (let b = 1; lines + PER_BATCH + 3 <= RECORDS; b++) {
    const num = String(b).padStart(7, '0');
    let chunk = `5220${'ACME WIDGETS'.padEnd(16)}${''.padEnd(20)}1234567890PPD${'PAYROLL'.padEnd(10)}991231991231   102100002${num}\n`;
    for (let i = 0; i < PER_BATCH; i++) {
      k += 1;
      chunk += `62202100002112345678         0000001000${`ID${k}`.padEnd(15)}${`RECEIVER ${k}`.padEnd(22)}  002100002${String(k % 1e7).padStart(7, '0')}\n`;
    }
    chunk += `8220${zeros(40)}1234567890${''.padEnd(25)}02100002${num}\n`;
    await write(chunk);
    lines += PER_BATCH + 2;
  }
  await write(`9${zeros(54)}${''.padEnd(39)}\n`);
  await new Promise((ok) => out.end(ok));
  return lines + 1;
}

const web = useBrowser();
let dir;
let file;
let lineCount;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-edit-large-'));
  file = join(dir, 'largest.ach');
  lineCount = await writeLargeFile(file);
});
after(() => rmSync(dir, { recursive: true, force: true }));

test('a record detail save on 2.2 million records: busy sign first, the view kept, undo', { timeout: 900000 }, async () => {
  const page = await openViewer(web.browser, web.server);
  page.setDefaultTimeout(600000);
  await chooseFile(page, file);
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('largest.ach ·'));
  const line = lineCount - 1000;
  await page.evaluate((ln) => window.testHook.ask('goToLine', ln), line);
  await page.waitForSelector('#rawDetail .rd-title');
  await page.evaluate(() => {
    window.busySeen = [];
    new MutationObserver(() => {
      const layer = document.getElementById('busy');
      if (layer && !layer.hidden) window.busySeen.push(layer.querySelector('.busy-label').textContent);
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['hidden'], childList: true });
  });
  const scrollTop = await page.$eval('#rawScroll', (s) => s.scrollTop);
  const original = await page.evaluate((ln) => window.testHook.workspace.analysis.lines.get(ln - 1), line);
  await page.fill('#rawDetail .raw-edit-inp[data-start="55"]', 'EDITED');
  await page.press('#rawDetail .raw-edit-inp[data-start="55"]', 'Enter');
  // The sign is up while the page is held, before the toast of the result.
  await page.waitForFunction((ln) => window.busySeen.includes(`Saving line ${ln}…`), line);
  await waitForToast(page, `Updated line ${line} & recalculated totals`);
  assert.equal(await page.$eval('#rawScroll', (s) => s.scrollTop), scrollTop);
  await page.waitForSelector(`#rawRows .raw-row.selected[data-line="${line}"]`);
  const edited = await page.evaluate((ln) => {
    const { workspace } = window.testHook;
    return { record: workspace.analysis.lines.get(ln - 1), undoCost: workspace.undoCost };
  }, line);
  assert.equal(edited.record.slice(54, 60), 'EDITED');
  // What changed: the record and every control the save recomputed (this file's are all wrong), not a copy.
  assert.ok(edited.undoCost < 2 ** 20, `the undo step holds ${edited.undoCost} bytes`);
  await page.click('#undoBtn');
  await waitForToast(page, 'Undid last change');
  const undone = await page.evaluate((ln) => {
    const { workspace } = window.testHook;
    const { lines, lineEnding } = workspace.analysis;
    return { name: workspace.name, record: lines.get(ln - 1), lineEnding };
  }, line);
  assert.deepEqual(undone, { name: 'largest.ach', record: original, lineEnding: 'LF' }, 'the LF file as it was');
  assert.deepEqual(page.errors, []);
  await page.close();
});

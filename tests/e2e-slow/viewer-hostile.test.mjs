// Hostile files in the viewer: lines that each raise many findings, and a file
// of empty batches whose issues CSV runs to hundreds of megabytes (made and
// saved in parts).
// The files are generated here, never committed.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createReadStream, createWriteStream, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useBrowser } from '../e2e/harness.mjs';
import { chooseFile, loadSample, openViewer } from '../e2e/viewer-helpers.mjs';

const MiB = 1024 * 1024;
const pad = (s, n) => String(s).padEnd(n).slice(0, n);
const seq = (n) => String(n).padStart(7, '0');
const batchHeader = (n) => `5220${pad('BIG CO', 16)}${pad('', 20)}1234567890PPD${pad('PAYROLL', 10)}${pad('', 6)}261201   102100002${seq(n)}`;
const batchControl = (n) => `8220${'0'.repeat(44)}1234567890${pad('', 25)}02100002${seq(n)}`;

const web = useBrowser();
let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-hostile-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

// Writes empty batches (a header and a control each) up to `bytes`.
async function writeEmptyBatches(path, bytes) {
  const out = createWriteStream(path);
  let size = 0;
  for (let n = 1; size < bytes; n += 1000) {
    let chunk = '';
    for (let k = n; k < n + 1000; k++) chunk += `${batchHeader(k)}\n${batchControl(k)}\n`;
    size += chunk.length;
    if (!out.write(chunk)) await new Promise((ok) => out.once('drain', ok));
  }
  await new Promise((ok) => out.end(ok));
}

// The rows of a CSV file (CR LF ends), counted without reading it whole.
async function countRows(path) {
  let rows = 0;
  for await (const chunk of createReadStream(path)) {
    for (let i = chunk.indexOf(10); i >= 0; i = chunk.indexOf(10, i + 1)) rows++;
  }
  return rows;
}

test('lines that each raise many findings: the file loads, or the failure is told and the loaded file stays', { timeout: 600_000 }, async () => {
  const page = await openViewer(web.browser, web.server);
  page.setDefaultTimeout(300_000);
  await loadSample(page, 'broken-payroll.ach');
  const title = await page.textContent('#fileName');
  const path = join(dir, 'fives.ach');
  writeFileSync(path, '5\n'.repeat(2 * MiB));
  await chooseFile(page, path);
  await page.waitForFunction(() => window.shownToasts.some((t) => t.startsWith('Could not check fives.ach'))
    || document.getElementById('fileName').textContent.startsWith('fives.ach ·'));
  await page.waitForFunction(() => document.getElementById('busy').hidden);
  const name = await page.evaluate(() => window.testHook.workspace.name);
  if (name === 'fives.ach') {
    // The analysis fits: past a very large number, findings are counted
    // without being kept. The group title counts them all; the list ends with
    // the last one kept.
    const { held, errors } = await page.evaluate(() => {
      const { analysis } = window.testHook.workspace;
      return { held: analysis.issues.length, errors: analysis.summary.errors };
    });
    assert.equal(await page.textContent('.issue-group'), `Errors (${errors.toLocaleString('en-US')})`);
    await page.$eval('#issueScroll', (el) => { el.scrollTop = el.scrollHeight; });
    await page.waitForSelector(`.issue[data-issue="${held - 1}"]`);
    await page.waitForTimeout(500);  // a fault while drawing would show as a page error
  } else {
    // The failure is told in words (never a bare number), and the file shown
    // before stays loaded and readable.
    const told = await page.evaluate(() => window.shownToasts.at(-1));
    assert.match(told, /^Could not check fives\.ach: \D/);
    assert.equal(name, 'broken-payroll.ach');
    assert.equal(await page.textContent('#fileName'), title);
    await page.click('.tab[data-tab="raw"]');
    await page.waitForSelector('.raw-row[data-line="20"]');
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the issues CSV of a file of empty batches, hundreds of megabytes, is exported whole', { timeout: 1_200_000 }, async () => {
  const path = join(dir, 'empty-batches.ach');
  await writeEmptyBatches(path, 195 * MiB);
  const page = await openViewer(web.browser, web.server);
  page.setDefaultTimeout(900_000);
  await chooseFile(page, path);
  await page.waitForFunction(() => /^empty-batches\.ach · /.test(document.getElementById('fileName').textContent));
  const issues = await page.evaluate(() => window.testHook.workspace.analysis.issues.length);
  await page.waitForFunction(() => document.getElementById('busy').hidden);
  await page.click('#exportBtn');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#exportList [data-export="issues"]')]);
  const saved = join(dir, 'issues.csv');
  await dl.saveAs(saved);
  assert.equal(await countRows(saved), issues + 1, 'a header row and one row per finding');
  assert.ok(statSync(saved).size > 100 * MiB, `${statSync(saved).size} bytes`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

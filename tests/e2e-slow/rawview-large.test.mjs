// The largest file the viewer takes (2.2 million records, just under 200 MiB
// with LF line ends), opened through the file chooser: every line stays
// reachable in the raw view by scrolling and by goToLine, only the window of
// rows exists, and the entries CSV of all its entries can be exported.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createReadStream, createWriteStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { artifactPath, launchBrowser, openApp, startServer } from '../e2e/harness.mjs';

const RECORDS = 2_200_000;
const PER_BATCH = 9_998;        // entries per batch: 10,000 records with header and control
const ROUTING8 = '02100002';    // 021000021 with its check digit
const AMOUNT = 1000;            // cents per entry

const pad = (n, w) => String(n).padStart(w, '0');

// Writes a consistent file of exactly RECORDS records (padding included).
async function writeLargeFile(path) {
  const out = createWriteStream(path);
  const write = (s) => (out.write(s) ? null : new Promise((ok) => out.once('drain', ok)));
  let lines = 0;
  const put = async (rec) => {
    assert.equal(rec.length, 94);
    lines++;
    await write(`${rec}\n`);
  };
  await put(`101 02100002112345678902612010830A094101${'JPMORGAN CHASE'.padEnd(23)}${'ACME WIDGETS INC'.padEnd(23)}${''.padEnd(8)}`);
  // 219 batches of 10,000 records and one of 9,990, then 8 padding records.
  const batches = [...Array(219).fill(PER_BATCH), 9_988];
  let hashSum = 0;
  let entryTotal = 0;
  let creditTotal = 0;
  for (let b = 0; b < batches.length; b++) {
    const n = batches[b];
    const num = pad(b + 1, 7);
    await put(`5220${'ACME WIDGETS'.padEnd(16)}${''.padEnd(20)}1234567890PPD${'PAYROLL'.padEnd(10)}991231991231   1${ROUTING8}${num}`);
    for (let i = 1; i <= n; i++) {
      const k = entryTotal + i;  // trace numbers and accounts are unique across the file
      await put(`622${ROUTING8}1${pad(k, 12).padEnd(17)}${pad(AMOUNT, 10)}${`ID${k}`.padEnd(15)}${`RECEIVER ${k}`.padEnd(22)}  0${ROUTING8}${pad(k, 7)}`);
    }
    const hash = (n * Number(ROUTING8)) % 1e10;
    hashSum = (hashSum + hash) % 1e10;
    entryTotal += n;
    creditTotal += n * AMOUNT;
    await put(`8220${pad(n, 6)}${pad(hash, 10)}${pad(0, 12)}${pad(n * AMOUNT, 12)}1234567890${''.padEnd(25)}${ROUTING8}${num}`);
  }
  await put(`9${pad(batches.length, 6)}${pad(RECORDS / 10, 6)}${pad(entryTotal, 8)}${pad(hashSum, 10)}${pad(0, 12)}${pad(creditTotal, 12)}${''.padEnd(39)}`);
  while (lines < RECORDS) await put('9'.repeat(94));
  await new Promise((ok) => out.end(ok));
  return entryTotal;
}

let dir;
let file;
let entries;
let server;
let browser;
let page;
before(async () => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-large-'));
  file = join(dir, 'large.ach');
  entries = await writeLargeFile(file);
  assert.ok(statSync(file).size <= 200 * 1024 * 1024, 'within the size limit');
  server = await startServer();
  browser = await launchBrowser();
  page = await openApp(browser, server);
  await page.setInputFiles('#fileInput', file);
  await page.waitForFunction(() => /large\.ach · 2,200,000 records/.test(document.getElementById('fileName').textContent),
    null, { timeout: 300_000, polling: 500 });
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const nextFrame = () => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));

const drawn = () => page.evaluate(() => {
  const s = document.getElementById('rawScroll');
  const rows = [...document.querySelectorAll('#rawRows .raw-row')];
  const top = s.getBoundingClientRect().top;
  return {
    count: rows.length,
    // Rows drawn wholly above or below the visible part of the scroller.
    above: rows.filter((r) => r.getBoundingClientRect().bottom - top <= 0).length,
    below: rows.filter((r) => r.getBoundingClientRect().top - top >= s.clientHeight).length,
    clientHeight: s.clientHeight,
    spacer: document.getElementById('rawSpacer').getBoundingClientRect().height,
    first: Number(rows[0].dataset.line),
    last: Number(rows.at(-1).dataset.line),
    tops: Object.fromEntries(rows.map((r) => [r.dataset.line, r.getBoundingClientRect().top - top])),
    heights: [...new Set(rows.map((r) => r.getBoundingClientRect().height))],
  };
});

test('scrolling to the end of 2.2 million records reaches the last line', { timeout: 120_000 }, async () => {
  await page.click('.tab[data-tab="raw"]');
  await nextFrame();
  let w = await drawn();
  assert.equal(w.first, 1);
  assert.ok(w.spacer < 33_000_000, `spacer ${w.spacer} px stays within what browsers lay out`);
  await page.$eval('#rawScroll', (s) => { s.scrollTop = s.scrollHeight; });
  await nextFrame();
  w = await drawn();
  assert.equal(w.last, RECORDS);
  assert.deepEqual([w.above, w.below], [15, 0], 'fifteen rows above the view, none below the last line');
  assert.deepEqual(w.heights, [22]);
  assert.equal(await page.$eval(`#rawRows .raw-row[data-line="${RECORDS}"] .rf`, (p) => `${p.className}|${p.title}`),
    'rf pad|Block padding');
  assert.ok(Math.abs(w.tops[RECORDS] + 22 - w.clientHeight) <= 1, 'the last row ends at the bottom of the view');
  assert.ok(Math.abs(w.tops[RECORDS - 1] + 22 - w.tops[RECORDS]) < 0.01, 'rows follow each other 22 px apart');
  await page.screenshot({ path: artifactPath('rawview-large-end.png') });
});

test('goToLine reaches any line and places it a third of the way down', { timeout: 120_000 }, async () => {
  for (const line of [1_100_000, RECORDS - 100, 2]) {
    await page.evaluate((ln) => window.testHook.goToLine(ln), line);
    const w = await drawn();
    assert.ok(line in w.tops, `line ${line} drawn`);
    // Scaled, one scroll pixel is about 3 true pixels: the line lands within that.
    assert.ok(Math.abs(w.tops[line] - Math.max(0, Math.min((line - 1) * 22, w.clientHeight / 3))) <= 3.5,
      `line ${line} at ${w.tops[line]}`);
    assert.match(await page.textContent('#rawDetail .rd-head'), new RegExp(`^Line ${line} · `));
  }
  await page.evaluate((ln) => window.testHook.goToLine(ln), RECORDS);
  const w = await drawn();
  assert.equal(w.last, RECORDS);
  assert.ok(Math.abs(w.tops[RECORDS] + 22 - w.clientHeight) <= 1, 'the scroller stops at its end');
});

test('the entries CSV of every entry is exported', { timeout: 600_000 }, async () => {
  await page.click('#exportBtn');
  const [dl] = await Promise.all([
    page.waitForEvent('download', { timeout: 600_000 }),
    page.click('#exportList [data-export="entries"]'),
  ]);
  let rows = 0;
  let last = '';
  for await (const line of createInterface({ input: createReadStream(await dl.path()), crlfDelay: Infinity })) {
    if (line) {
      rows++;
      last = line;
    }
  }
  assert.equal(rows, entries + 1, 'header and one row per entry');
  assert.match(last, new RegExp(`RECEIVER ${entries}`));
});

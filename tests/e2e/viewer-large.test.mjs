// A file at the 200 MiB limit: it loads, the banner and cards appear, and the
// issue list and entry table stay small however many findings and entries it has.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, closeSync, mkdtempSync, openSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifactPath, useBrowser } from './harness.mjs';
import { chooseFile, openViewer, text, texts, waitForToast } from './viewer-helpers.mjs';

const LIMIT = 200 * 1024 * 1024;

// A file of exactly `size` bytes: a File Header, a Batch Header, then entries
// whose routing numbers fail the check digit (one error each), and a last,
// short line that makes up the size.
function writeBrokenFile(path, size) {
  const fh = `101 0210000211234567890261127${'0915A094101'}${'BIG BANK'.padEnd(23)}${'BIG ORIGIN'.padEnd(23)}${''.padEnd(8)}`;
  const bh = `5220${'BIG CO'.padEnd(16)}${''.padEnd(20)}1234567890PPD${'PAYROLL'.padEnd(10)}${''.padEnd(6)}261201   1021000020000001`;
  const head = `${fh}\n${bh}\n`;
  const entry = (n) => `62202100002${'5'}${'12345678'.padEnd(17)}0000001000${`ID${n}`.padEnd(15)}${'RECEIVER'.padEnd(22)}  0${`02100002${String(n % 1e7).padStart(7, '0')}`}\n`;
  const fd = openSync(path, 'w');
  let written = writeSync(fd, head);
  const perLine = entry(0).length;
  const count = Math.floor((size - written) / perLine);
  const CHUNK = 10000;
  for (let n = 0; n < count; n += CHUNK) {
    let chunk = '';
    for (let k = n; k < Math.min(count, n + CHUNK); k++) chunk += entry(k);
    written += writeSync(fd, chunk);
  }
  written += writeSync(fd, '9'.repeat(size - written));
  closeSync(fd);
  return { entries: count, lines: count + 3 };
}

const web = useBrowser();
let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-large-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

test('a file of exactly 200 MiB loads and stays responsive; one byte more is refused', { timeout: 300000 }, async () => {
  const file = join(dir, 'big.ach');
  const { entries, lines } = writeBrokenFile(file, LIMIT);
  const page = await openViewer(web.browser, web.server);
  page.setDefaultTimeout(180000);
  await chooseFile(page, file);
  await page.waitForSelector('#results:not([hidden])');
  const grouped = (n) => n.toLocaleString('en-US');
  assert.match(await text(page, '#fileName'), new RegExp(`^big\\.ach · ${grouped(lines)} records · checked in \\d+ ms$`));
  assert.equal(await page.getAttribute('#status', 'class'), 'status fail');
  assert.equal(await text(page, '.sum-card:nth-child(3) .sum-value'), grouped(entries));

  // The group title counts every error.
  const errors = await page.evaluate(() => window.testHook.workspace.analysis.summary.errors);
  assert.ok(errors > entries);
  assert.deepEqual(await texts(page, '.issue-group'), [`Errors (${grouped(errors)})`]);
  assert.equal(await text(page, '#status .status-big'), `Do not send: ${grouped(errors)} errors must be fixed`);
  await page.screenshot({ path: artifactPath('viewer-large-issues.png') });
  // The list is virtualised: a few cards exist, and the scroll bar spans every
  // finding, so its end shows the last one and its start the first again.
  const cards = () => page.$$eval('.issue', (els) => els.map((e) => Number(e.dataset.issue)));
  const first = await cards();
  assert.ok(first.length > 0 && first.length <= 80, `cards alive: ${first.length}`);
  const total = await page.evaluate(() => window.testHook.workspace.analysis.issues.length);
  await page.$eval('#issueScroll', (el) => { el.scrollTop = el.scrollHeight; });
  await page.waitForSelector(`.issue[data-issue="${total - 1}"]`);
  const last = await cards();
  assert.ok(last.length <= 80, `cards alive: ${last.length}`);
  // The cards alive keep the sorted order without a gap.
  assert.deepEqual(last, last.map((_, i) => last[0] + i));
  await page.$eval('#issueScroll', (el) => { el.scrollTop = 0; });
  await page.waitForSelector('.issue[data-issue="0"]');

  // The entry table holds 250 rows; the core finds one entry among millions.
  await page.click('.tab[data-tab="entries"]');
  assert.equal(await page.$$eval('tr.entry-row', (r) => r.length), 250);
  assert.match(await text(page, '.entries-note'), /^Showing the first 250 entries\./);
  const target = entries - 7;
  await page.fill('#entrySearch', `id${target} `);
  await page.waitForFunction(() => document.querySelectorAll('tr.entry-row').length === 1);
  assert.equal(await page.getAttribute('tr.entry-row', 'data-line'), String(target + 3));

  // One byte more is refused and the loaded file stays.
  appendFileSync(file, '9');
  await chooseFile(page, file);
  await waitForToast(page, 'File is larger than 200 MB, which is too big for an ACH file.');
  assert.match(await text(page, '#fileName'), /^big\.ach · /);
  assert.deepEqual(page.errors, []);
  await page.close();
});

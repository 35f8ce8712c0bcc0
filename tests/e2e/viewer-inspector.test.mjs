// The inspector on the two samples and on values that hold markup.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { artifactPath, useBrowser } from './harness.mjs';
import { chooseFile, fileChooserFrom, FIXTURES, loadSample, openViewer, SAMPLES, text, texts } from './viewer-helpers.mjs';
import { join } from 'node:path';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';

const web = useBrowser();

test('the clean sample: pass banner with the repair offer, cards, no issues, entries tab', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'valid-payroll.ach');
  assert.match(await text(page, '#fileName'), /^valid-payroll\.ach · 20 records · checked in \d+ ms$/);
  assert.equal(await page.getAttribute('#status', 'class'), 'status pass');
  assert.equal(await text(page, '#status .status-big'), 'No problems found');
  // The sample has LF line ends, which the repair would normalise.
  assert.equal(await text(page, '#autoFixBtn'), 'Auto-fix formatting & totals');
  assert.deepEqual(await page.$$eval('.sum-card', (cs) => cs.map((c) => [...c.children].map((x) => x.textContent).join(' ').trim())), [
    'Total credits $20,935.40 6 entries',
    'Total debits $12,500.00 1 entry',
    'Entries 7 2 batches · 1 addenda',
    'Effective date 2026-12-01 1 prenote',
    'Destination bank JPMORGAN CHASE Routing 021000021',
    'Originator ACME WIDGETS INC ID 1234567890',
  ]);
  assert.equal(await text(page, '#issueCount'), '0');
  assert.equal(await text(page, '#tab-issues'), '✓ No issues found.');
  // No error or warning: the entries tab opens.
  assert.equal(await page.isVisible('#tab-entries'), true);
  assert.deepEqual(await texts(page, '.batch-title'), ['Batch 0000001 · ACME WIDGETS INC', 'Batch 0000002 · ACME WIDGETS INC']);
  const heads = await texts(page, '.batch-head .muted');
  assert.match(heads[0], /^PAYROLL · .+ · Effective 2026-12-01$/);
  assert.deepEqual(await texts(page, '.batch-totals'), [
    'CR $8,435.40 · DR $0.00 · 5 entries',
    'CR $12,500.00 · DR $12,500.00 · 2 entries',
  ]);
  const rows = await page.$$eval('tr.entry-row', (trs) => trs.map((tr) => [...tr.cells].slice(0, 8).map((c) => c.textContent)));
  assert.equal(rows.length, 7);
  assert.deepEqual(rows[0].slice(0, 5), ['3', 'Checking credit', '021000021', '••••••••6789', '$2,450.75']);
  // The offset debit carries the minus sign in the error colour.
  const debit = await page.$eval('tr.entry-row[data-line="12"] td.num', (td) => [td.textContent, td.classList.contains('debit')]);
  assert.deepEqual(debit, ['−$12,500.00', true]);
  assert.equal(await text(page, '.addenda-row'), '↳ Addenda 05: INV 20931 NET30 PO 4471');
  // A search for the last four digits of a masked account finds it; unmasking shows it in full.
  await page.fill('#entrySearch', '6789');
  await page.waitForFunction(() => document.querySelectorAll('tr.entry-row').length === 1);
  await page.uncheck('#maskToggle');
  assert.equal(await text(page, 'tr.entry-row td:nth-child(4)'), '000123456789');
  await page.fill('#entrySearch', 'no such entry');
  await page.waitForFunction(() => document.getElementById('batches').textContent === 'No entries match your search.');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the broken sample: fail banner, issue groups and counts, clicks jump to the record', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'broken-payroll.ach');
  assert.equal(await page.getAttribute('#status', 'class'), 'status fail');
  assert.equal(await text(page, '#status .status-big'), 'Do not send: 5 errors must be fixed');
  assert.equal(await text(page, '#status .status-sub'), 'The bank is likely to reject this file. Also 1 warning to review.');
  assert.equal(await text(page, '#issueCount'), '6');
  assert.equal(await page.isVisible('#tab-issues'), true);
  assert.deepEqual(await texts(page, '.issue-group'), ['Errors (5)', 'Warnings (1)']);
  const cards = await page.$$eval('.issue', (els) => els.map((e) => [
    e.dataset.issue, e.querySelector('.issue-where').innerText.replace(/\n/g, ' | '), e.querySelector('.issue-code').textContent,
  ]));
  assert.deepEqual(cards, [
    ['0', 'Line 1', 'LINE_LENGTH'],
    ['1', 'Line 4 | col 4–12', 'ROUTING_CHECK_DIGIT'],
    ['2', 'Line 7 | col 30–39', 'PRENOTE_AMOUNT'],
    ['3', 'Line 8 | col 33–44', 'BC_CREDIT'],
    ['4', 'Line 14 | col 44–55', 'FC_CREDIT'],
    ['5', 'Line 6 | col 55–76', 'LOWERCASE'],
  ]);
  assert.equal(await text(page, '.issue[data-issue="1"] .issue-field'), 'Routing Number');

  await page.click('.issue[data-issue="1"]');
  assert.equal(await page.isVisible('#tab-raw'), true);
  assert.equal(await page.getAttribute('.tab[data-tab="raw"]', 'aria-selected'), 'true');
  assert.equal(await page.getAttribute('#rawRows .selected', 'data-line'), '4');
  assert.deepEqual(await page.evaluate(() => window.testHook.selection.highlight), { line: 4, start: 4, end: 12 });

  // Entry rows carry their findings; a click on a row jumps to its line.
  await page.click('.tab[data-tab="entries"]');
  assert.equal(await page.getAttribute('tr.entry-row[data-line="4"]', 'class'), 'entry-row row-err');
  assert.equal(await page.getAttribute('tr.entry-row[data-line="6"]', 'class'), 'entry-row row-warn');
  assert.match(await page.getAttribute('tr.entry-row[data-line="4"]', 'title'), /fails the ABA check digit/);
  assert.deepEqual(await texts(page, '.batch-head .pill.err'), ['1 batch-level error']);
  await page.click('tr.entry-row[data-line="7"] td:nth-child(6)');
  assert.equal(await page.getAttribute('#rawRows .selected', 'data-line'), '7');
  await page.close();
});

test('the query parameters open the broken sample on the raw tab at line 4', async () => {
  const page = await openViewer(web.browser, web.server, 'sample=broken-payroll.ach&tab=raw&line=4');
  await page.waitForSelector('#rawRows .selected');
  assert.match(await text(page, '#fileName'), /^broken-payroll\.ach · 20 records/);
  assert.equal(await page.isVisible('#tab-raw'), true);
  assert.equal(await page.getAttribute('#rawRows .selected', 'data-line'), '4');
  // Accounts are masked in the raw rows too; the columns after them stay in place.
  const row3 = await page.textContent('#rawRows [data-line="3"] .raw-text');
  assert.equal(row3.slice(12, 39), '••••••••6789     0000245075');
  await page.close();
});

test('the record detail keeps every input inside its panel, the check-digit button included', async () => {
  const page = await openViewer(web.browser, web.server, 'sample=broken-payroll.ach&tab=raw&line=4');
  for (const [width, height] of [[1366, 768], [1280, 860], [1500, 900]]) {
    await page.setViewportSize({ width, height });
    for (const line of ['4', '1', '8']) {
      await page.click(`#rawRows [data-line="${line}"]`);
      await page.waitForSelector(`#rawDetail .raw-edit-inp`);
      if (line === '4') assert.equal(await text(page, '#rawDetail .raw-fix-cd'), 'Fix check digit (4)');
      const fit = await page.$eval('#rawDetail', (d) => {
        const right = d.getBoundingClientRect().right - d.clientLeft;
        const inputs = [...d.querySelectorAll('.raw-edit-inp')];
        return {
          overflow: d.scrollWidth - d.clientWidth,
          cut: inputs.filter((i) => i.getBoundingClientRect().right > right).map((i) => i.dataset.start),
          narrow: inputs.filter((i) => i.closest('td').getBoundingClientRect().width < 120).length,
        };
      });
      assert.deepEqual(fit, { overflow: 0, cut: [], narrow: 0 }, `${width}x${height}, line ${line}`);
    }
  }
  await page.close();
});

test('the export menu shows each item on one line, inside the window', async () => {
  const page = await openViewer(web.browser, web.server, 'sample=valid-payroll.ach');
  for (const [width, height] of [[1366, 768], [1280, 860]]) {
    await page.setViewportSize({ width, height });
    await page.click('#exportBtn');
    const items = await page.$$eval('#exportList [data-export]', (bs) => bs.map((b) => {
      const r = b.getBoundingClientRect();
      return { text: b.textContent.trim(), lines: Math.round(r.height / parseFloat(getComputedStyle(b).lineHeight) - 0.5), left: r.left };
    }));
    assert.equal(items.length, 6);
    assert.deepEqual(items.filter((i) => i.lines > 1 || i.left < 0).map((i) => i.text), [], `${width}x${height}`);
    await page.click('#fileName');
    assert.equal(await page.isVisible('#exportList'), false);
  }
  await page.close();
});

test('printed, the entry table starts under the whole issue list', async () => {
  const page = await openViewer(web.browser, web.server, 'sample=broken-payroll.ach');
  await page.evaluate(() => { window.print = () => {}; });
  await page.keyboard.press('Control+p');
  await page.waitForSelector('#batches tr.entry-row', { state: 'attached' });
  await page.emulateMedia({ media: 'print' });
  const boxes = await page.evaluate(() => {
    const bottom = (els) => Math.max(...[...els].map((e) => e.getBoundingClientRect().bottom));
    return {
      issues: document.querySelectorAll('#tab-issues [data-issue]').length,
      lastIssue: bottom(document.querySelectorAll('#tab-issues [data-issue]')),
      entriesTop: document.getElementById('tab-entries').getBoundingClientRect().top,
      lastRow: bottom(document.querySelectorAll('#batches tr')),
      statusTop: document.querySelector('.statusbar').getBoundingClientRect().top,
    };
  });
  assert.equal(boxes.issues, 6);
  assert.ok(boxes.lastIssue <= boxes.entriesTop, `last issue ends at ${boxes.lastIssue}, entries start at ${boxes.entriesTop}`);
  assert.ok(boxes.lastRow <= boxes.statusTop, `last entry row ends at ${boxes.lastRow}, status bar at ${boxes.statusTop}`);
  await page.emulateMedia({ media: 'screen' });
  await page.close();
});

test('summary figures in the billions stay inside their cards', async () => {
  const page = await openViewer(web.browser, web.server);
  const dir = mkdtempSync(join(tmpdir(), 'quillmere-cards-'));
  const csv = join(dir, 'big.csv');
  const rows = Array.from({ length: 60 }, (_, i) => `PAYEE ${i},021000021,${1000 + i},99999999.99`);
  writeFileSync(csv, ['Name,Routing,Account,Amount', ...rows].join('\n'));
  await page.click('#csvGenBtn');
  const chooser = await fileChooserFrom(page, () => page.click('#csvPickBtn'));
  await chooser.setFiles(csv);
  await page.waitForSelector('#csvGenerateBtn:not([disabled])');
  await page.click('#csvGenerateBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('big.ach ·'));
  assert.equal(await text(page, '.sum-card .sum-value'), '$5,999,999,999.40');
  for (const [width, height] of [[1280, 860], [1366, 768], [1024, 768]]) {
    await page.setViewportSize({ width, height });
    const spill = await page.$$eval('.sum-card .sum-value.figure', (vs) => vs.map((v) => {
      const range = document.createRange();
      range.selectNodeContents(v);
      const card = v.parentElement.getBoundingClientRect();
      return Math.round(range.getBoundingClientRect().right - (card.right - parseFloat(getComputedStyle(v.parentElement).paddingRight)));
    }).filter((over) => over > 0));
    assert.deepEqual(spill, [], `${width}x${height}`);
  }
  rmSync(dir, { recursive: true, force: true });
  await page.close();
});

test('markup, ampersands, quotes and apostrophes from a file show literally everywhere', async () => {
  const page = await openViewer(web.browser, web.server);
  const name = `<img src=x onerror="window.pwned=1">&'"q.ach`;
  await chooseFile(page, { name, mimeType: 'text/plain', buffer: Buffer.from(await import('node:fs').then((fs) => fs.readFileSync(join(FIXTURES, 'markup-names.ach')))) });
  await page.waitForSelector('#results:not([hidden])');
  assert.match(await page.textContent('#fileName'), /^<img src=x onerror="window\.pwned=1">&'"q\.ach · 10 records · checked in \d+ ms$/);
  assert.deepEqual((await texts(page, '.sum-value')).slice(4), [`<b>"Bank" & Co's</b>`, `Tom & Jerry's "Co" <x>`]);
  await page.click('.tab[data-tab="entries"]');
  assert.equal(await text(page, '.batch-title'), `Batch 0000001 · <i>A&B "C" O'D`);
  const cells = await page.$$eval('tr.entry-row[data-line="3"] td', (tds) => tds.map((td) => td.textContent));
  assert.equal(cells[5], `<b>O'NEIL & "CO"</b>`);
  assert.equal(cells[6], `EMP<1>&'"`);
  assert.equal(await text(page, '.addenda-row'), `↳ Addenda 05: <script>x</script> & 'memo' "q"`);
  // A search that holds markup characters finds the entry through the core.
  await page.fill('#entrySearch', `o'neil & "co"`);
  await page.waitForFunction(() => document.querySelectorAll('tr.entry-row').length === 1);
  await page.click('#navHome');
  assert.equal(await text(page, '#fileName'), `${name} (loaded)`);
  // Nothing from the file became an element or ran.
  assert.equal(await page.evaluate(() => document.querySelectorAll('#results img, #results b, #results i, #results script, #results x, #fileName *').length), 0);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('entry rows: return and NOC addenda, an unlisted transaction code, debits signed', async () => {
  const page = await openViewer(web.browser, web.server);
  await chooseFile(page, join(FIXTURES, 'returns-and-unknown-code.ach'));
  await page.waitForSelector('#results:not([hidden])');
  await page.waitForSelector('#tab-issues .issue-group');
  assert.deepEqual(await texts(page, '.issue-group'), ['Errors (1)', 'Notes (2)']);
  await page.click('.tab[data-tab="entries"]');
  const rows = await page.$$eval('#batches tbody tr', (trs) => trs.map((tr) => (tr.cells.length > 1
    ? [tr.cells[0], tr.cells[1], tr.cells[4]].map((c) => c.textContent).join(' | ')
    : tr.textContent)));
  assert.deepEqual(rows, [
    '3 | Checking credit – return / NOC | $12.50',
    '↳ Return (Addenda 99): R01 (Insufficient funds) · ORIGINAL ENTRY RETURNED',
    '5 | Checking debit – return / NOC | −$12.50',
    '↳ NOC (Addenda 98): ',
    '7 | Unknown (99) | $7.00',
    '8 | Checking debit | −$12.50',
  ]);
  await page.close();
});

test('the entry table stops at 250 rows, and at 250 batches for a file of empty batches', async () => {
  const page = await openViewer(web.browser, web.server);
  const bh = `5220${'ACME'.padEnd(16)}${''.padEnd(20)}1234567890PPD${'PAYROLL'.padEnd(10)}${''.padEnd(6)}261201   1021000020000001`;
  const bc = `8220${'0'.repeat(40)}1234567890${''.padEnd(25)}021000020000001`;
  const entry = (n) => `622021000021${'1'.padEnd(17)}0000000100${`ID${n}`.padEnd(15)}${'NAME'.padEnd(22)}  0${`02100002${String(n).padStart(7, '0')}`}`;
  const files = {
    'entries-251.ach': [bh, ...Array.from({ length: 251 }, (_, n) => entry(n)), bc, bh, entry(999), bc],
    'entries-250.ach': [bh, ...Array.from({ length: 250 }, (_, n) => entry(n)), bc],
    'entries-249.ach': [bh, ...Array.from({ length: 249 }, (_, n) => entry(n)), bc],
    'empty-batches.ach': Array.from({ length: 300 }, () => [bh, bc]).flat(),
  };
  const seen = {};
  for (const [name, lines] of Object.entries(files)) {
    await chooseFile(page, { name, mimeType: 'text/plain', buffer: Buffer.from(`${lines.join('\n')}\n`) });
    await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} ·`), name);
    await page.click('.tab[data-tab="entries"]');
    await page.waitForSelector('#tab-entries:not([hidden]) .batch');
    seen[name] = [
      await page.$$eval('.batch', (b) => b.length),
      await page.$$eval('tr.entry-row', (r) => r.length),
      (await page.$$eval('.entries-note', (n) => n.map((x) => x.textContent))).join(''),
    ];
  }
  const note = 'Showing the first 250 entries. Use search to narrow down, or export to CSV for the full list.';
  assert.deepEqual(seen, {
    'entries-251.ach': [1, 250, note],
    'entries-250.ach': [1, 250, note],
    'entries-249.ach': [1, 249, ''],
    'empty-batches.ach': [250, 0, note],
  });
  await page.close();
});

test('banner offer and cards: a clean CRLF file, three effective dates, no File Header, a batch without control', async () => {
  const page = await openViewer(web.browser, web.server);
  const clean = (await import('node:fs')).readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8').split('\n').slice(0, 20);
  // A Batch Header with another effective date (columns 70-75) and batch number (88-94).
  const dated = (bh, date, n) => bh.slice(0, 69) + date + bh.slice(75, 87) + n;
  const files = {
    'crlf.ach': `${clean.join('\r\n')}\r\n`,
    'three-dates.ach': [clean[0], ...clean.slice(1, 8), dated(clean[8], '261202', '0000002'), ...clean.slice(9, 13),
      dated(clean[1], '261203', '0000003'), ...clean.slice(2, 8), clean[13]],
    'no-control.ach': [...clean.slice(0, 7), ...clean.slice(8)],
    'no-header.ach': clean.slice(1),
  };
  const seen = {};
  for (const [name, lines] of Object.entries(files)) {
    const body = typeof lines === 'string' ? lines : `${lines.join('\n')}\n`;
    await chooseFile(page, { name, mimeType: 'text/plain', buffer: Buffer.from(body) });
    await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} ·`), name);
    await page.click('.tab[data-tab="entries"]');
    seen[name] = await page.evaluate(() => ({
      status: document.getElementById('status').className,
      fix: !!document.getElementById('autoFixBtn'),
      cards: [...document.querySelectorAll('.sum-card')].slice(3).map((c) => [...c.children].slice(1).map((x) => x.textContent)),
      heads: [...document.querySelectorAll('.batch-head')].map((h) => [
        h.querySelector('.pill.err')?.textContent ?? '', h.querySelector('.batch-totals')?.textContent ?? '']),
      fileIssues: [...document.querySelectorAll('.issue')].filter((i) => i.querySelector('.issue-where').textContent === 'File')
        .map((i) => i.dataset.issue),
    }));
  }
  const bank = [['JPMORGAN CHASE', 'Routing 021000021'], ['ACME WIDGETS INC', 'ID 1234567890']];
  // A clean file the repair would not change offers no Auto-fix.
  assert.equal(seen['crlf.ach'].fix, false);
  assert.equal(seen['crlf.ach'].status, 'status pass');
  assert.deepEqual(seen['crlf.ach'].cards, [['2026-12-01', '1 prenote'], ...bank]);
  assert.deepEqual(seen['three-dates.ach'].cards, [['2026-12-01, 2026-12-02', '+1 more'], ...bank]);
  assert.deepEqual(seen['three-dates.ach'].heads.map(([pill]) => pill), ['', '', '1 batch-level error']);
  assert.deepEqual(seen['no-header.ach'].cards, [['2026-12-01', '1 prenote'], ['—', ''], ['—', '']]);
  // A batch without a Batch Control shows no totals and counts only its header's errors.
  assert.deepEqual(seen['no-control.ach'].heads, [
    ['', ''],
    ['1 batch-level error', 'CR $12,500.00 · DR $12,500.00 · 2 entries'],
  ]);

  // An issue without a line reads "File" and a click on it stays on the issue list.
  await page.click('.tab[data-tab="issues"]');
  const fileIssue = seen['no-header.ach'].fileIssues[0];
  assert.ok(fileIssue !== undefined);
  await page.click(`.issue[data-issue="${fileIssue}"]`);
  assert.equal(await page.isVisible('#tab-issues'), true);
  assert.equal(await page.evaluate(() => window.testHook.selection.line), 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Writes a screenshot for review and checks it is a whole PNG of the window.
async function shoot(page, name) {
  const png = await page.screenshot({ path: artifactPath(name) });
  assert.equal(png.subarray(1, 4).toString(), 'PNG', name);
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 860], name);
}

for (const scheme of ['light', 'dark']) {
  test(`screenshots of the dashboard and the inspector (${scheme}) show what they are named for`, async () => {
    const page = await openViewer(web.browser, web.server, '', { scheme });
    // The page follows the scheme: a light background or a dark one.
    const rgb = await page.evaluate(() => getComputedStyle(document.body).backgroundColor.match(/\d+/g).slice(0, 3).map(Number));
    assert.ok(rgb.every((c) => (scheme === 'light' ? c > 200 : c < 60)), `${scheme} background ${rgb}`);
    assert.equal(await page.isVisible('#dropZone'), true);
    await shoot(page, `viewer-dashboard-${scheme}.png`);
    for (const [sample, status] of [['valid-payroll', 'status pass'], ['broken-payroll', 'status fail']]) {
      await loadSample(page, `${sample}.ach`);
      assert.equal(await page.getAttribute('#status', 'class'), status);
      assert.equal(await page.isVisible('#status'), true);
      await shoot(page, `viewer-inspector-${sample}-${scheme}.png`);
    }
    await page.click('.tab[data-tab="entries"]');
    assert.equal(await page.isVisible('#tab-entries'), true);
    assert.equal(await page.locator('#tab-entries tr.entry-row').count(), 7);
    await shoot(page, `viewer-entries-broken-payroll-${scheme}.png`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test('a UTF-8 byte-order mark and a holiday effective date are reported; the repair removes the mark', async () => {
  const page = await openViewer(web.browser, web.server);
  const clean = (await import('node:fs')).readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8').split('\n').slice(0, 20);
  clean[1] = `${clean[1].slice(0, 69)}261225${clean[1].slice(75)}`;  // Christmas Day 2026, a Friday
  const body = `\uFEFF${clean.join('\r\n')}\r\n`;
  await chooseFile(page, { name: 'marked.ach', mimeType: 'text/plain', buffer: Buffer.from(body, 'utf8') });
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('marked.ach ·'));
  const cards = () => page.$$eval('.issue', (els) => els.map((e) => [
    e.querySelector('.issue-code').textContent, e.querySelector('.issue-msg')?.textContent ?? e.textContent]));
  const codes = async () => (await cards()).map(([code]) => code);
  assert.deepEqual(await codes(), ['BOM', 'EFFECTIVE_HOLIDAY']);
  const said = Object.fromEntries(await cards());
  assert.match(said.BOM, /File starts with a Unicode byte-order mark \(BOM\)\. Many banks reject this/);
  assert.match(said.EFFECTIVE_HOLIDAY, /Effective Entry Date 2026-12-25 falls on a Federal Reserve holiday \(Christmas Day\); it will settle on the next banking day\./);
  await page.click('#autoFixBtn');
  await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('marked-fixed.ach ·'));
  assert.equal(await page.evaluate(() => window.shownToasts.at(-1)), 'Fixed: Removed UTF-8 BOM');
  assert.deepEqual(await codes(), ['EFFECTIVE_HOLIDAY']);
  const first = await page.evaluate(() => window.testHook.workspace.analysis.lines.get(0));
  assert.equal(first, clean[0]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

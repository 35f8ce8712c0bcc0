// Exports in Chromium: the download road gives the exact bytes of every form,
// the native road (a stand-in bridge with the shell's contract) reports
// "Saved" and "Export failed: ", printing keeps the tab, and the audit report
// is self-contained and free of account numbers (its text: tests/page/report.test.mjs).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, appUrl, artifactPath, openApp, useBrowser, waitForLoaded } from './harness.mjs';
import { SAMPLE_DAY } from './viewer-helpers.mjs';
import { analyzeAch } from '../../src/core/ach.js';
import { entriesToCsv, issuesToCsv } from '../../src/core/ach-tools.js';

const SAMPLES = join(ROOT, 'src/samples');
const EDGE = join(ROOT, 'tests/fixtures/rawview/edge-cases.ach');

const web = useBrowser({ routes: { '/samples/edge-cases.ach': EDGE } });
// Every page runs on the samples' own day: on a later day the clean sample's
// effective date has passed and it no longer passes.
async function openOnSampleDay(query = '') {
  await web.browser.context.clock.setFixedTime(SAMPLE_DAY);
  return openApp(web.browser, web.server, query);
}

// What the report shows for each sample on that day, worked out from the files.
const REPORTED = {
  'valid-payroll.ach': { status: 'PASSED', counts: '2 / 7 / 1', hash: '0069208138', issues: 0 },
  'broken-payroll.ach': { status: 'FAILED: 5 errors', counts: '2 / 7 / 1', hash: '0069208138', issues: 6 },
};

async function exportDownload(page, kind) {
  await page.click('#exportBtn');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click(`#exportList [data-export="${kind}"]`)]);
  return { name: dl.suggestedFilename(), bytes: readFileSync(await dl.path()) };
}

const loadText = (page, name, text) => page.evaluate(([n, t]) => {
  const { workspace, ChangedText } = window.testHook;
  workspace.load(n, ChangedText.ofString(t));
}, [name, text]);

const toastText = (page) => page.evaluate(() => document.querySelector('.toast')?.textContent ?? null);

// Every full account number of a file's entries.
function accountsOf(text) {
  const r = analyzeAch(text);
  const out = [];
  for (const b of r.batches) for (const e of b.entries) if (e.dfiAccountNumber) out.push(e.dfiAccountNumber);
  r.release();
  return out;
}

for (const sample of ['valid-payroll.ach', 'broken-payroll.ach']) {
  describe(`download road: ${sample}`, () => {
    const text = readFileSync(join(SAMPLES, sample), 'utf8');
    const base = sample.replace(/\.ach$/, '');
    let page;
    before(async () => {
      page = await openOnSampleDay(`sample=${sample}`);
    });
    after(() => page.close());

    test('ACH, entries and issues arrive byte for byte under their default names', async () => {
      const result = analyzeAch(text, SAMPLE_DAY);
      const expected = {
        ach: [`${base}.ach`, readFileSync(join(SAMPLES, sample))],
        entries: [`${base}-entries.csv`, Buffer.from(entriesToCsv(result, { maskAccounts: true }))],
        issues: [`${base}-issues.csv`, Buffer.from(issuesToCsv(result))],
      };
      result.release();
      for (const [kind, [name, bytes]] of Object.entries(expected)) {
        const got = await exportDownload(page, kind);
        assert.equal(got.name, name);
        assert.ok(got.bytes.equals(bytes), `${kind} bytes differ`);
      }
      assert.equal(await page.isHidden('#exportList'), true, 'an item click closes the menu');
      assert.equal(await toastText(page), null, 'the download road shows no toast');
    });

    test('the entries CSV follows Mask accounts; the ACH export never masks', async () => {
      const accounts = accountsOf(text);
      let csv = (await exportDownload(page, 'entries')).bytes.toString();
      assert.ok(accounts.every((a) => a.length <= 4 || !csv.includes(a)), 'masked while the switch is on');
      await page.click('#maskToggle');
      csv = (await exportDownload(page, 'entries')).bytes.toString();
      assert.ok(accounts.every((a) => csv.includes(a)), 'in full while it is off');
      assert.ok((await exportDownload(page, 'ach')).bytes.equals(readFileSync(join(SAMPLES, sample))));
      await page.click('#maskToggle');
    });

    test('the audit report: structure, no account number, and a screenshot', async () => {
      const { name, bytes } = await exportDownload(page, 'report');
      assert.equal(name, `${base}-quillmere-report.html`);
      const html = bytes.toString();
      assert.match(html, /^<!DOCTYPE html>/i);
      assert.match(html, /<meta charset="UTF-8">/);
      assert.ok(html.includes(`<title>ACH Quillmere report – ${sample}</title>`));
      assert.doesNotMatch(html, /\b(src|href)=|@import|url\(/, 'no outside resources');
      for (const a of accountsOf(text)) assert.ok(!html.includes(a), `account ${a} in the report`);
      assert.ok(html.includes('<h1>ACH Quillmere Report</h1>'));
      assert.ok(html.includes('<div class="sign"><div>Prepared by / date</div><div>Approved by / date</div></div>'));
      const shot = await web.browser.newPage();
      await shot.setContent(html);
      const facts = await shot.evaluate(() => ({
        status: document.querySelector('.status').textContent,
        kv: [...document.querySelectorAll('.kv tr')].map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]),
        batchHead: [...document.querySelectorAll('table:not(.kv)')[0].rows[0].cells].map((c) => `${c.textContent}${c.className ? `.${c.className}` : ''}`),
        batchRows: document.querySelectorAll('table:not(.kv)')[0].rows.length - 1,
        h2: [...document.querySelectorAll('h2')].map((h) => h.textContent),
        foot: document.querySelector('.foot').textContent,
      }));
      await shot.screenshot({ path: artifactPath(`report-${base}.png`), fullPage: true });
      await shot.close();
      const want = REPORTED[sample];
      assert.equal(facts.status, want.status);
      assert.deepEqual(facts.kv.map((row) => row[0]), ['Destination', 'Origin', 'File creation',
        'Batches / entries / addenda', 'Total credits', 'Total debits', 'Entry hash (computed)']);
      assert.equal(facts.kv[3][1], want.counts);
      assert.equal(facts.kv[6][1], want.hash);
      assert.deepEqual(facts.batchHead, ['#', 'Company', 'SEC', 'Description', 'Effective', 'Entries.n', 'Credits.n', 'Debits.n']);
      assert.equal(facts.batchRows, 2);
      assert.deepEqual(facts.h2, ['Batches', `Issues (${want.issues})`]);
      assert.match(facts.foot, /^Generated offline by ACH Quillmere\. .* your bank's specific requirements\.$/);
    });
  });
}

describe('line ends and names of exports, printing', () => {
  let page;
  before(async () => {
    page = await openOnSampleDay();
  });
  after(() => page.close());

  test('a file with LF line ends exports unchanged, under ach-file.ach when named .ach', async () => {
    const text = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8').replace(/\r\n/g, '\n');
    await loadText(page, '.ach', text);
    const got = await exportDownload(page, 'ach');
    assert.equal(got.name, 'ach-file.ach');
    assert.equal(got.bytes.toString(), text);
  });

  test('printing builds a stale entry table first, prints both lists, then shows the noted tab', async () => {
    await page.goto(appUrl(web.server, 'sample=broken-payroll.ach'));
    await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
    await waitForLoaded(page, 'broken-payroll.ach');
    await page.waitForFunction(() => document.querySelector('.tab.active')?.dataset.tab === 'issues');
    await page.evaluate(() => {
      window.printed = [];
      window.print = () => window.printed.push({
        entries: document.querySelectorAll('#batches .entry-row').length,
      });
    });
    await page.keyboard.press('Control+p');
    const printed = await page.evaluate(() => window.printed);
    assert.equal(printed.length, 1);
    assert.ok(printed[0].entries > 0, 'the entry table was built before printing');
    assert.equal(await page.evaluate(() => document.querySelector('.tab.active').dataset.tab), 'issues');

    await page.emulateMedia({ media: 'print' });
    const shown = await page.evaluate(() => Object.fromEntries(['.topbar', '.tabs', '#tab-raw', '#tab-issues', '#tab-entries', '.entries-toolbar']
      .map((sel) => [sel, getComputedStyle(document.querySelector(sel)).display !== 'none'])));
    await page.emulateMedia({ media: 'screen' });
    assert.deepEqual(shown, { '.topbar': false, '.tabs': false, '#tab-raw': false, '#tab-issues': true, '#tab-entries': true, '.entries-toolbar': false });
  });
});

describe('native road through the shell bridge', () => {
  // A stand-in with the shell's bridge contract: dialog.save answers a path or
  // null; invoke answers null or rejects with the command's message text.
  // After its last answer of an export it notes the toast then shown in
  // bridgeSettled, in a task of its own that runs after the page acted on it
  // (a toast goes after a few seconds, which a busy machine can outlast).
  test('Saved ${path} with each export\'s content, a cancelled dialog, and a refused path', async () => {
    await web.browser.context.clock.setFixedTime(SAMPLE_DAY);
    const p = await web.browser.newPage();
    await p.addInitScript(() => {
      window.bridgeCalls = [];
      window.bridgeAnswers = { save: null, invoke: null };
      window.bridgeSettled = null;
      const settle = () => setTimeout(() => {
        window.bridgeSettled = { toast: document.querySelector('.toast')?.textContent ?? null };
      });
      Object.defineProperty(window, '__QUILLMERE__', {
        value: {
          invoke: (cmd, args) => {
            window.bridgeCalls.push({ cmd, args: { path: args.path, contents: args.contents } });
            settle();
            const refusal = window.bridgeAnswers.invoke;
            return refusal ? Promise.reject(refusal) : Promise.resolve(null);
          },
          dialog: {
            save: (opts) => {
              window.bridgeCalls.push({ cmd: 'dialog.save', args: opts });
              if (!window.bridgeAnswers.save) settle();
              return Promise.resolve(window.bridgeAnswers.save);
            },
            open: () => Promise.resolve(null),
          },
        },
      });
    });
    await p.goto(appUrl(web.server, 'sample=broken-payroll.ach'));
    await p.waitForFunction(() => document.documentElement.dataset.core === 'ready');
    await waitForLoaded(p, 'broken-payroll.ach');
    await p.waitForFunction(() => !document.getElementById('exportBtn').disabled);
    const text = readFileSync(join(SAMPLES, 'broken-payroll.ach'), 'utf8');
    const run = async (kind, answers) => {
      await p.evaluate((a) => {
        window.bridgeAnswers = a;
        window.bridgeCalls = [];
        window.bridgeSettled = null;
        document.querySelector('.toast')?.remove();
      }, answers);
      await p.click('#exportBtn');
      await p.click(`#exportList [data-export="${kind}"]`);
      await p.waitForFunction(() => window.bridgeSettled);
      return p.evaluate(() => ({ calls: window.bridgeCalls, toast: window.bridgeSettled.toast }));
    };

    let out = await run('ach', { save: '/home/u/out/broken-payroll.ach', invoke: null });
    assert.deepEqual(out.calls, [
      { cmd: 'dialog.save', args: { defaultPath: 'broken-payroll.ach', filters: [{ name: 'ACH file', extensions: ['ach'] }] } },
      { cmd: 'save_text_file', args: { path: '/home/u/out/broken-payroll.ach', contents: text } },
    ]);
    assert.equal(out.toast, 'Saved /home/u/out/broken-payroll.ach');

    // The CSV exports: the core's text for the loaded file (accounts masked, as
    // the switch starts), whose rows read as below.
    const result = analyzeAch(text, SAMPLE_DAY);
    const csv = { entries: entriesToCsv(result, { maskAccounts: true }), issues: issuesToCsv(result) };
    result.release();
    const saved = {};
    for (const kind of ['entries', 'issues']) {
      out = await run(kind, { save: `/home/u/out/${kind}.csv`, invoke: null });
      assert.deepEqual(out.calls[0].args, { defaultPath: `broken-payroll-${kind}.csv`, filters: [{ name: 'CSV', extensions: ['csv'] }] });
      assert.equal(out.calls.length, 2);
      assert.equal(out.calls[1].args.path, `/home/u/out/${kind}.csv`);
      assert.equal(out.toast, `Saved /home/u/out/${kind}.csv`);
      saved[kind] = out.calls[1].args.contents;
      assert.equal(saved[kind], csv[kind], `${kind} CSV`);
    }
    const entryRows = saved.entries.split('\r\n');
    assert.equal(entryRows.length, 9, 'a head, seven entries and the last row end');
    assert.equal(entryRows[2], '0000001,ACME WIDGETS INC,PPD,2026-12-01,4,22,Checking credit,credit,111000615,'
      + '••••••3210,1983.20,BRIAN MILLER,EMP0002,021000020000002,');
    const issueRows = saved.issues.split('\r\n');
    assert.equal(issueRows[0], 'Severity,Line,Field,Positions,Code,Message');
    assert.deepEqual(issueRows.slice(1, -1).map((row) => row.split(',').slice(0, 5).join(',')), [
      'error,1,,,LINE_LENGTH', 'error,4,Routing Number,4-12,ROUTING_CHECK_DIGIT', 'error,7,Amount,30-39,PRENOTE_AMOUNT',
      'error,8,Total Credit Entry Dollar Amount,33-44,BC_CREDIT', 'error,14,Total Credit Entry Dollar Amount,44-55,FC_CREDIT',
      'warning,6,Receiver Name,55-76,LOWERCASE']);

    out = await run('report', { save: '/home/u/out/report.html', invoke: null });
    assert.deepEqual(out.calls[0].args,
      { defaultPath: 'broken-payroll-quillmere-report.html', filters: [{ name: 'HTML report', extensions: ['html'] }] });
    assert.equal(out.toast, 'Saved /home/u/out/report.html');
    const report = out.calls[1].args.contents;
    assert.match(report, /^<!DOCTYPE html>/i);
    assert.ok(report.includes('<title>ACH Quillmere report – broken-payroll.ach</title>'));
    assert.ok(report.includes('<div class="status">FAILED: 5 errors</div>'));
    assert.ok(report.includes('<tr><td>Entry hash (computed)</td><td>0069208138</td></tr>'));
    assert.ok(report.includes('Issues (6)</h2>'));
    for (const a of accountsOf(text)) assert.ok(!report.includes(a), `account ${a} in the report`);

    out = await run('report', { save: null, invoke: null });
    assert.deepEqual(out.calls, [{ cmd: 'dialog.save',
      args: { defaultPath: 'broken-payroll-quillmere-report.html', filters: [{ name: 'HTML report', extensions: ['html'] }] } }]);
    assert.equal(out.toast, null, 'a cancelled dialog says nothing');

    out = await run('issues', { save: '/tmp/x.exe', invoke: 'The path must end in one of .ach, .txt, .dat, .csv, .xml, .html, .nacha, .quillset or .quillsafe.' });
    assert.equal(out.calls[0].args.filters[0].name, 'CSV');
    assert.equal(out.toast, 'Export failed: The path must end in one of .ach, .txt, .dat, .csv, .xml, .html, .nacha, .quillset or .quillsafe.');
    await p.close();
  });
});

// The browser's own save dialog (showSaveFilePicker), where the browser offers
// it: headless Chromium cancels the real one at once, so a file of the
// origin's private file system stands in for the chosen file; the page's
// writable stream writes it as it would any chosen file.
function standInPicker(cancel) {
  window.picked = [];
  window.showSaveFilePicker = async (options) => {
    window.picked.push(options);
    if (cancel) throw new DOMException('The user aborted a request.', 'AbortError');
    return (await navigator.storage.getDirectory()).getFileHandle(options.suggestedName, { create: true });
  };
}

describe('save dialog road of the browser', () => {
  let page;
  before(async () => {
    page = await openOnSampleDay('sample=valid-payroll.ach');
    await page.evaluate(standInPicker, false);
  });
  after(() => page.close());

  // Exports `kind` through the dialog: the toast, the options the dialog got
  // and the written file's SHA-256 (null when there is none), then removes the file.
  const exportPicked = async (kind) => {
    await page.evaluate(() => { window.picked = []; document.querySelectorAll('.toast').forEach((t) => t.remove()); });
    await page.click('#exportBtn');
    await page.click(`#exportList [data-export="${kind}"]`);
    await page.waitForFunction(() => window.picked.length > 0 && document.getElementById('busy')?.hidden);
    return page.evaluate(async () => {
      const [options] = window.picked;
      const dir = await navigator.storage.getDirectory();
      let hash = null;
      try {
        const bytes = await (await (await dir.getFileHandle(options.suggestedName)).getFile()).arrayBuffer();
        hash = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
          .map((b) => b.toString(16).padStart(2, '0')).join('');
        await dir.removeEntry(options.suggestedName);
      } catch {
        // nothing was written
      }
      return { toast: document.querySelector('.toast')?.textContent ?? null, options, hash };
    });
  };
  const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

  test('an export goes to the chosen file byte for byte, offered under its name and type', async () => {
    const text = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
    const result = analyzeAch(text, SAMPLE_DAY);
    const csv = entriesToCsv(result, { maskAccounts: true });
    result.release();
    assert.deepEqual(await exportPicked('entries'), {
      toast: 'Saved valid-payroll-entries.csv',
      options: { suggestedName: 'valid-payroll-entries.csv',
        types: [{ description: 'CSV', accept: { 'text/plain': ['.csv'] } }] },
      hash: sha256(csv),
    });
  });

  test('an export of many parts is written whole, the same bytes as its download', async () => {
    // The sample's batches many times over in one file: an entries CSV of
    // several 4 MiB parts (the controls' totals no longer add up: no matter).
    const lines = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8').split('\n');
    const first = lines.findIndex((l) => l.startsWith('5'));
    const last = lines.findLastIndex((l) => l.startsWith('8'));
    const batches = lines.slice(first, last + 1).join('\n');
    const many = [lines[0], ...Array(8000).fill(batches), ...lines.slice(last + 1)].join('\n');
    await loadText(page, 'many.ach', many);
    const picked = await exportPicked('entries');
    const downloaded = await page.evaluate(() => { delete window.showSaveFilePicker; })
      .then(() => exportDownload(page, 'entries'));
    assert.ok(downloaded.bytes.length > (8 << 20), `${downloaded.bytes.length} bytes: more than two parts`);
    assert.equal(picked.toast, 'Saved many-entries.csv');
    assert.equal(picked.hash, sha256(downloaded.bytes));
  });

  test('a cancelled dialog writes nothing, starts no download and says nothing', async () => {
    await page.evaluate(standInPicker, true);
    await page.evaluate(() => {
      window.downloads = 0;
      document.addEventListener('click', (e) => { if (e.target.download) window.downloads += 1; }, { capture: true });
    });
    const out = await exportPicked('issues');
    assert.deepEqual({ toast: out.toast, hash: out.hash }, { toast: null, hash: null });
    assert.equal(await page.evaluate(() => window.downloads), 0);
  });
});

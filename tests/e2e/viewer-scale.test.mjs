// The viewer at scale and under hostile input: a file of 100,000 broken
// records (about 220,000 findings), the busy sign over every long operation,
// exports made in parts, the raw view's columns with control characters, the
// layout at 1366x768, keyboard reach, kept toasts, UTF-16 files and a failed
// analysis.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifactPath, useBrowser } from './harness.mjs';
import { chooseFile, loadSample, openViewer, SAMPLES, waitForToast } from './viewer-helpers.mjs';

const RECORDS = 100_000;

const pad = (s, n) => String(s).padEnd(n).slice(0, n);
const FILE_HEADER = `101 0210000211234567890261127${'0915A094101'}${pad('BIG BANK', 23)}${pad('BIG ORIGIN', 23)}${pad('', 8)}`;
const BATCH_HEADER = `5220${pad('BIG CO', 16)}${pad('', 20)}1234567890PPD${pad('PAYROLL', 10)}${pad('', 6)}261201   1021000020000001`;

// An Entry Detail for person n; `name` and `routing` may be given.
function entry(n, { routing = '111000615', name = 'RECEIVER' } = {}) {
  return `622${routing}${pad('12345678', 17)}0000001000${pad(`ID${n}`, 15)}${pad(name, 22)}  0`
    + `02100002${String(n % 1e7).padStart(7, '0')}`;
}

// Every entry has a wrong check digit; every fifth a lower-case name, every
// eleventh a tab in its routing number: about 1.3 findings a record.
function brokenFile(records) {
  const lines = [FILE_HEADER, BATCH_HEADER];
  for (let n = 1; lines.length < records; n++) {
    let rec = entry(n, { name: n % 5 === 0 ? 'lower case' : 'RECEIVER' });
    if (n % 11 === 0) rec = `${rec.slice(0, 5)}\t${rec.slice(6)}`;
    lines.push(rec);
  }
  return `${lines.join('\n')}\n`;
}

const web = useBrowser();
let dir;
before(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-scale-'));
});
after(() => rmSync(dir, { recursive: true, force: true }));

function file(name, contents) {
  const path = join(dir, name);
  writeFileSync(path, contents);
  return path;
}

const inPage = (page, fn, arg) => page.evaluate(fn, arg);
const workspaceOf = (page) => inPage(page, () => {
  const { workspace } = window.testHook;
  return { name: workspace.name, lines: workspace.analysis?.lineCount, issues: workspace.analysis?.issues.length };
});

// Records every showing of the busy sign (its label, and its percentage when
// it has one) and every change of the title line, in order.
async function watchBusy(page) {
  await inPage(page, () => {
    window.seen = [];
    const note = (x) => {
      if (window.seen.at(-1) !== x) window.seen.push(x);
    };
    new MutationObserver(() => {
      const layer = document.getElementById('busy');
      if (layer && !layer.hidden) {
        note(`busy: ${layer.querySelector('.busy-label').textContent}`);
        const pct = layer.querySelector('.busy-progress');
        if (!pct.hidden) note(`progress: ${pct.textContent}`);
      }
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    new MutationObserver(() => note(`title: ${document.getElementById('fileName').textContent}`))
      .observe(document.getElementById('fileName'), { childList: true, characterData: true, subtree: true });
  });
  return {
    take: () => inPage(page, () => window.seen.splice(0)),
  };
}

const busyGone = (page) => page.waitForFunction(() => document.getElementById('busy')?.hidden !== false);

describe('a file of 100,000 broken records', () => {
  let page;
  let busy;
  const text = brokenFile(RECORDS);
  before(async () => {
    page = await openViewer(web.browser, web.server);
    page.setDefaultTimeout(180_000);
    busy = await watchBusy(page);
    await chooseFile(page, file('big.ach', text));
    await page.waitForFunction(() => /^big\.ach · /.test(document.getElementById('fileName').textContent));
    await busyGone(page);
  });
  after(() => page?.close());

  test('the busy sign is drawn before the load and gone after it', async () => {
    const seen = await busy.take();
    const titled = seen.findIndex((x) => x.startsWith('title: big.ach'));
    const checking = seen.indexOf('busy: Checking big.ach…');
    assert.ok(seen[0] === 'busy: Reading big.ach…', seen.join(' | '));
    assert.ok(checking > 0 && checking < titled, seen.join(' | '));
    assert.equal(await page.getAttribute('body', 'aria-busy'), null);
  });

  test('the issue list: the scroll bar reaches the last finding; its place is kept across tabs', async () => {
    const { issues } = await workspaceOf(page);
    assert.ok(issues > RECORDS, `${issues} findings`);
    const cards = () => page.$$eval('.issue', (els) => els.map((e) => Number(e.dataset.issue)));
    assert.ok((await cards()).length < 80);
    // Dragging the scroll bar to its end shows the last finding, inside the view.
    await page.$eval('#issueScroll', (el) => { el.scrollTop = el.scrollHeight; });
    const last = await page.waitForSelector(`.issue[data-issue="${issues - 1}"]`);
    const [box, view] = [await last.boundingBox(), await (await page.$('#issueScroll')).boundingBox()];
    assert.ok(box.y >= view.y && box.y + box.height <= view.y + view.height + 1, JSON.stringify({ box, view }));
    // The middle of the list, then the raw view and back: the same cards.
    await page.$eval('#issueScroll', (el) => { el.scrollTop = el.scrollHeight / 2; });
    // The cards drawn for the end of the list would pass a bare "past 1000", so wait for the middle.
    await page.waitForFunction((n) => {
      const first = Number(document.querySelector('.issue')?.dataset.issue);
      return first > 1000 && first < n - 1000;
    }, issues);
    const before = { top: await page.$eval('#issueScroll', (el) => el.scrollTop), cards: await cards() };
    await page.click('.tab[data-tab="raw"]');
    await page.click('.tab[data-tab="issues"]');
    assert.deepEqual({ top: await page.$eval('#issueScroll', (el) => el.scrollTop), cards: await cards() }, before);
  });

  test('at 1366x768 the raw view shows all 94 columns and, scrolled to its end, the last record', async () => {
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.click('.tab[data-tab="raw"]');
    await page.$eval('#rawScroll', (el) => { el.scrollTop = el.scrollHeight; });
    const row = await page.waitForSelector(`.raw-row[data-line="${RECORDS}"]`);
    const fit = await page.evaluate(() => {
      const scroll = document.getElementById('rawScroll');
      const main = document.getElementById('main');
      return {
        sideways: scroll.scrollWidth - scroll.clientWidth,
        outer: main.scrollHeight - main.clientHeight,
        viewBottom: scroll.getBoundingClientRect().bottom,
        windowH: window.innerHeight,
      };
    });
    const box = await row.boundingBox();
    assert.equal(fit.sideways, 0, 'no sideways scroll');
    assert.equal(fit.outer, 0, 'no outer scroll');
    assert.ok(box.y + box.height <= fit.viewBottom + 1 && fit.viewBottom <= fit.windowH, JSON.stringify({ box, fit }));
    await page.screenshot({ path: artifactPath('viewer-scale-raw-1366x768.png') });
    await page.click('.tab[data-tab="issues"]');
    await page.screenshot({ path: artifactPath('viewer-scale-issues-1366x768.png') });
  });

  test('search, repair and undo show the busy sign', async () => {
    await busy.take();
    await page.click('.tab[data-tab="entries"]');
    await page.fill('#entrySearch', `id${RECORDS - 10} `);
    await page.waitForFunction(() => document.querySelectorAll('tr.entry-row').length === 1);
    await page.click('#autoFixBtn');
    await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('big-fixed.ach'));
    await busyGone(page);
    await page.click('#undoBtn');
    await page.waitForFunction(() => /^big\.ach · /.test(document.getElementById('fileName').textContent));
    await busyGone(page);
    const labels = (await busy.take()).filter((x) => x.startsWith('busy: '));
    assert.deepEqual(labels, ['busy: Searching entries…', 'busy: Repairing the file…', 'busy: Undoing the last change…']);
  });

  test('the CSV exports are made in parts, with their progress, and join to the whole export', async () => {
    // The download road: the issues CSV.
    await page.click('#exportBtn');
    const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#exportList [data-export="issues"]')]);
    const whole = await inPage(page, () => {
      const { workspace, issuesToCsv } = window.testHook;
      return issuesToCsv(workspace.analysis);
    });
    assert.equal(readFileSync(await dl.path(), 'utf8'), whole);
    // The title may be drawn again meanwhile: the first sign is what counts.
    const seen = await busy.take();
    assert.equal(seen.find((x) => x.startsWith('busy: ')), 'busy: Exporting big-issues.csv…', seen.join(' | '));
    assert.ok(seen.filter((x) => x.startsWith('progress: ')).length > 1, seen.join(' | '));
    await busyGone(page);

    // The native road (a stand-in bridge with the shell's chunked save): the
    // entries CSV goes out piece by piece and no piece is the whole text.
    const out = await inPage(page, async () => {
      const pieces = [];
      window.__QUILLMERE__ = {
        invoke: async () => { throw new Error('the chunked save is expected'); },
        dialog: { save: async () => '/home/user/big-entries.csv' },
        beginSave: async () => ({
          append: async (t) => { pieces.push(t); },
          finish: async () => null,
          abort: async () => null,
        }),
      };
      const { doExport } = window.testHook;
      await doExport('entries');
      delete window.__QUILLMERE__;
      const { workspace, entriesToCsv } = window.testHook;
      return { count: pieces.length, joined: pieces.join('') === entriesToCsv(workspace.analysis, { maskAccounts: true }) };
    });
    assert.ok(out.count > 1, `${out.count} pieces`);
    assert.equal(out.joined, true);
    await waitForToast(page, 'Saved /home/user/big-entries.csv');
  });
});

test('each code unit takes one column: tabs, controls, wide and paired characters', async () => {
  const page = await openViewer(web.browser, web.server);
  const clean = entry(1);
  const withTab = `${clean.slice(0, 5)}\t${clean.slice(6)}`;
  const withOthers = `${clean.slice(0, 40)}\u0001\u007f名😀${clean.slice(45)}`;
  const text = [FILE_HEADER, BATCH_HEADER, clean, withTab, withOthers].join('\n');
  await chooseFile(page, file('columns.ach', text));
  await page.waitForFunction(() => /^columns\.ach · /.test(document.getElementById('fileName').textContent));
  await page.click('.tab[data-tab="raw"]');
  await page.waitForSelector('.raw-row[data-line="5"]');
  // The trace number (columns 80-94) starts at the same place on every line.
  const lefts = await page.$$eval('.raw-row', (rows) => rows.slice(2).map((r) => {
    const trace = [...r.querySelectorAll('.rf')].find((s) => s.title.startsWith('Trace Number'));
    return Math.round(trace.getBoundingClientRect().left * 10) / 10;
  }));
  assert.equal(new Set(lefts).size, 1, lefts.join(' '));
  assert.deepEqual(await page.$$eval('.raw-row .ctl', (els) => els.map((e) => e.title)),
    ['Control character U+0009', 'Control character U+0001', 'Control character U+007F']);
  await page.close();
});

test('keyboard: cards, entry rows and raw rows open with Enter; Escape closes the menu and a kept toast', async () => {
  const page = await openViewer(web.browser, web.server);
  await loadSample(page, 'broken-payroll.ach');
  const active = () => page.evaluate(() => {
    const el = document.activeElement;
    return { issue: el.dataset.issue ?? null, line: el.dataset.line ?? null, tag: el.tagName };
  });
  const selected = () => page.evaluate(() => document.querySelector('.raw-row.selected')?.dataset.line ?? null);

  // From the tab row, Tab reaches the first issue card; Enter opens its line.
  await page.focus('.tab[data-tab="raw"]');
  await page.keyboard.press('Tab');
  assert.equal((await active()).issue, '0');
  const line = await page.evaluate(() => {
    const { workspace } = window.testHook;
    return String(workspace.analysis.issues.get(0).line);
  });
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#tab-raw'), true);
  assert.equal(await selected(), line);
  // The focus follows to the selected row rather than falling to the page.
  assert.deepEqual(await active(), { issue: null, line, tag: 'DIV' });

  // A raw row: Tab goes on to the next row, Enter selects it.
  await page.focus('.raw-row[data-line="5"]');
  await page.keyboard.press('Tab');
  assert.equal((await active()).line, '6');
  await page.keyboard.press('Enter');
  assert.equal(await selected(), '6');

  // An entry row comes after the entries toolbar; Enter goes to its record.
  await page.click('.tab[data-tab="entries"]');
  await page.focus('#openInWizardBtn');
  await page.keyboard.press('Tab');
  assert.deepEqual(await active(), { issue: null, line: '3', tag: 'TR' });
  await page.keyboard.press('Enter');
  assert.equal(await selected(), '3');
  assert.deepEqual(await active(), { issue: null, line: '3', tag: 'DIV' });

  // Escape closes the export menu and gives the focus back to its button.
  await page.click('#exportBtn');
  await page.focus('#exportList [data-export="ach"]');
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#exportList'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'exportBtn');

  // The repair's list of changes stays until dismissed, whole (it wraps).
  await page.click('#autoFixBtn');
  await page.waitForSelector('.toast.kept');
  await page.waitForTimeout(3000);
  const shown = await page.$eval('.toast.kept', (el) => ({
    text: el.textContent, clipped: el.scrollWidth > el.clientWidth || el.scrollHeight > el.clientHeight,
  }));
  assert.match(shown.text, /^Fixed: /);
  assert.equal(shown.clipped, false);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('.toast'), null);
  await page.close();
});

describe('hostile and unusual files', () => {
  let page;
  before(async () => {
    page = await openViewer(web.browser, web.server);
  });
  after(() => page?.close());

  // Banks reject a file with a byte-order mark: saved as UTF-16 or as UTF-8
  // with its mark, it opens as the same records, with the byte-order mark
  // warning that the repair mends.
  test('a file saved as UTF-16 or UTF-8 with a byte-order mark opens as the same records, with the BOM warning', async () => {
    const sample = readFileSync(join(SAMPLES, 'valid-payroll.ach'), 'utf8');
    const le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(sample, 'utf16le')]);
    const be = Buffer.from(le);
    be.swap16();
    const utf8 = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(sample)]);
    const bom = [{ code: 'BOM', line: 1, severity: 'warning',
      message: 'File starts with a Unicode byte-order mark (BOM). Many banks reject this; save the file as plain ASCII.' }];
    for (const [name, bytes, text, status, issues] of [
      ['le.ach', le, `\uFEFF${sample}`, 'warn', bom],
      ['be.ach', be, `\uFEFF${sample}`, 'warn', bom],
      ['utf8.ach', utf8, `\uFEFF${sample}`, 'warn', bom],
    ]) {
      await chooseFile(page, file(name, bytes));
      await page.waitForFunction((n) => document.getElementById('fileName').textContent.startsWith(`${n} ·`), name);
      const shown = await inPage(page, () => {
        const { workspace } = window.testHook;
        const a = workspace.analysis;
        const issues = Array.from({ length: a.issues.length }, (_, i) => a.issues.get(i))
          .map(({ code, line, severity, message }) => ({ code, line, severity, message }));
        return { text: workspace.text, status: a.summary.status, lines: a.lineCount, issues };
      });
      assert.deepEqual(shown, { text, status, lines: 20, issues }, name);
    }
    // The repair removes the mark.
    await chooseFile(page, file('le.ach', le));
    await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('le.ach ·'));
    await page.click('#autoFixBtn');
    await page.waitForFunction(() => document.getElementById('fileName').textContent.startsWith('le-fixed.ach ·'));
    const fixed = await inPage(page, () => window.testHook.workspace.text);
    assert.equal(fixed, sample.replaceAll('\n', '\r\n'));
  });

  test('an analysis that fails is told in a toast and the loaded file stays', async () => {
    await loadSample(page, 'valid-payroll.ach');
    const title = await page.textContent('#fileName');
    // What the core's call throws when memory runs out: a bare number (told as
    // a plain sentence about memory), or an Error with its message.
    for (const [thrown, message] of [
      [5_249_088, '^Could not check hostile\\.ach: [a-z][^0-9]* memory [^0-9]*\\.$'],
      ['Error', '^Could not check hostile\\.ach: Not enough memory to analyse this file\\.$'],
    ]) {
      await inPage(page, (t) => {
        const { core } = window.testHook;
        window.realInvoke = core.invoke;
        // The core's invoke takes a binding's place in its table.
        const analyzeText = JSON.parse(core.bindingNames()).indexOf('analyzeText');
        core.invoke = (place, argsLength) => {
          if (place !== analyzeText) return window.realInvoke(place, argsLength);
          throw t === 'Error' ? new Error('Not enough memory to analyse this file.') : t;
        };
      }, thrown);
      await inPage(page, () => { window.shownToasts.length = 0; });
      await chooseFile(page, file('hostile.ach', '5\n'.repeat(1000)));
      await page.waitForFunction((re) => new RegExp(re).test(window.shownToasts.at(-1) ?? ''), message);
      await inPage(page, () => {
        window.testHook.core.invoke = window.realInvoke;
      });
      assert.equal(await page.textContent('#fileName'), title);
      assert.deepEqual(await workspaceOf(page), { name: 'valid-payroll.ach', lines: 20, issues: 0 });
    }
    await busyGone(page);
    assert.equal(await page.isVisible('#tab-entries'), true, 'the inspector still shows the file');
  });

  test("the shell's file work shows the busy sign while the bridge reports it", async () => {
    const signal = (on) => inPage(page, (b) => window.dispatchEvent(new CustomEvent('quillmere-busy', { detail: { busy: b } })), on);
    await signal(true);
    assert.equal(await page.textContent('#busy .busy-label'), 'Working on the file…');
    assert.equal(await page.isVisible('#busy'), true);
    await signal(false);
    assert.equal(await page.isVisible('#busy'), false);
  });
});

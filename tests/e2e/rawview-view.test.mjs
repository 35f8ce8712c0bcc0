// The raw view and record detail in Chromium: field pieces, marks, masking,
// highlight, the detail's notes and inputs, and the drawn window of a long file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, openApp, useBrowser } from './harness.mjs';

const EDGE = join(ROOT, 'tests/fixtures/rawview/edge-cases.ach');
const LONG_COUNT = 100_000;

// A file of `count` records: header, one batch of entries, controls (totals not
// kept, so the view has findings to mark), padding up to the count.
function longFile(count) {
  const rec = (s) => s.padEnd(94).slice(0, 94);
  const out = [
    rec('101 0210000211234567890261201083' + '0A094101JPMORGAN CHASE         ACME WIDGETS INC'),
    rec('5220ACME WIDGETS                        1234567890PPDPAYROLL   261201261201   1021000020000001'),
  ];
  const entries = count - 5;
  for (let i = 1; i <= entries; i++) {
    out.push(`62202100002${'1'}${String(i).padStart(12, '0').padEnd(17)}0000010000${`ID${i}`.padEnd(15)}`
      + `${`RECEIVER ${i}`.padEnd(22)}  0${`02100002${String(i).padStart(7, '0')}`}`);
  }
  out.push(rec('82200000000000000000000000000000000000000000001234567890'));
  out.push(rec('9000001000001000000000000000000000000000000000000000000'));
  out.push('9'.repeat(94));
  return `${out.join('\r\n')}\r\n`;
}

let dir;
const web = useBrowser(() => {
  dir = mkdtempSync(join(tmpdir(), 'quillmere-rawview-'));
  const long = join(dir, 'long.ach');
  writeFileSync(long, longFile(LONG_COUNT));
  return { routes: { '/samples/edge-cases.ach': EDGE, '/samples/long.ach': long } };
});
after(() => rmSync(dir, { recursive: true, force: true }));

const goToLine = (page, line, highlight) => page.evaluate(([ln, hl]) => {
  const { goToLine: go } = window.testHook;
  go(ln, hl ?? undefined);
}, [line, highlight ?? null]);

const nextFrame = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));

// The pieces of a drawn row: text, tooltip and classes.
const pieces = (page, line) => page.$$eval(`#rawRows .raw-row[data-line="${line}"] .rf`,
  (els) => els.map((e) => ({ text: e.textContent, title: e.title, cls: e.className })));

const detail = (page) => page.evaluate(() => {
  const box = document.getElementById('rawDetail');
  return {
    head: box.querySelector('.rd-head')?.textContent ?? box.textContent,
    save: !!box.querySelector('#rawSaveBtn'),
    rows: [...box.querySelectorAll('.rd-table tr')].map((tr) => ({
      pos: tr.cells[0].textContent,
      label: tr.cells[1].firstChild.textContent,
      note: [...tr.cells[1].querySelectorAll('.rd-note')].map((n) => n.textContent).join('|'),
      fix: tr.cells[1].querySelector('.raw-fix-cd')?.textContent ?? null,
      cd: tr.cells[1].querySelector('.raw-fix-cd')?.dataset.cd ?? null,
      cls: tr.className,
      input: (() => {
        const i = tr.cells[2].querySelector('input');
        return i && { value: i.value, orig: i.dataset.orig ?? null, masked: i.dataset.masked ?? null,
          placeholder: i.placeholder, max: i.maxLength, start: i.dataset.start, end: i.dataset.end, type: i.dataset.type };
      })(),
      plain: tr.cells[2].querySelector('input') ? null : tr.cells[2].textContent,
    })),
    findings: [...box.querySelectorAll('.rd-issue')].map((d) => d.className),
  };
});

describe('raw view of the edge-case file', () => {
  let page;
  before(async () => {
    page = await openApp(web.browser, web.server, 'sample=edge-cases.ach&tab=raw');
    await nextFrame(page);
  });
  after(() => page.close());

  test('the ruler stands over the record text and every row is split into its fields', async () => {
    assert.equal(await page.textContent('#ruler'),
      '        10        20        30        40        50        60        70        80        90  94');
    const [rulerLeft, textLeft] = await page.evaluate(() => [
      document.getElementById('ruler').getBoundingClientRect().left + 64,
      document.querySelector('#rawRows .raw-text').getBoundingClientRect().left,
    ]);
    assert.ok(Math.abs(rulerLeft - textLeft) <= 1, `ruler at ${rulerLeft}, text at ${textLeft}`);

    // A File Header cut at column 79 shows what it has, and no Reference Code piece.
    const header = await pieces(page, 1);
    assert.equal(header.map((p) => p.text).join('').length, 79);
    assert.equal(header[0].title, 'Record Type Code (1–1)');
    assert.deepEqual(header.at(-1), { text: 'ACME <b>&"\'CO   ', title: 'Immediate Origin Name (64–86)', cls: 'rf alt' });
    assert.deepEqual(header.slice(0, 4).map((p) => p.cls), ['rf', 'rf alt', 'rf', 'rf alt']);

    // CTX entries are cut with the CTX layout; the masked account keeps every later column.
    const ctx = await pieces(page, 3);
    assert.ok(ctx.some((p) => p.title === 'Number of Addenda Records (55–58)' && p.text === '0001'));
    assert.ok(ctx.some((p) => p.title === 'Receiving Company Name (59–74)' && p.text === 'RECEIVER CO     '));
    const account = ctx.find((p) => p.title === 'DFI Account Number (13–29)');
    assert.equal(account.text, '••••••••6789     ');
    const text = ctx.map((p) => p.text).join('');
    assert.equal(text.length, 94);
    assert.equal(text.slice(79), '021000020000001');

    assert.deepEqual(await pieces(page, 9), [{ text: 'XUNKNOWN RECORD'.padEnd(94), title: 'Unrecognised record', cls: 'rf' }]);
    const padding = await pieces(page, 13);
    assert.deepEqual(padding, [{ text: '9'.repeat(94), title: 'Block padding', cls: 'rf pad' }]);
    assert.equal((await pieces(page, 12))[1].title, 'Batch Count (2–7)');
  });

  test('the ruler and the rows stay together when the rows scroll sideways', async () => {
    const offset = () => page.evaluate(() => {
      const range = document.createRange();
      range.setStart(document.getElementById('ruler').firstChild, 0);
      range.setEnd(document.getElementById('ruler').firstChild, 1);
      return range.getBoundingClientRect().left - document.querySelector('#rawRows .raw-text').getBoundingClientRect().left;
    });
    const sideways = await page.$eval('#rawScroll', (s) => s.scrollWidth - s.clientWidth);
    assert.ok(sideways > 40, 'the rows are wider than the view at this window size');
    for (const x of [40, sideways, 0]) {
      await page.$eval('#rawScroll', (s, v) => { s.scrollLeft = v; }, x);
      await nextFrame(page);
      assert.ok(Math.abs(await offset()) <= 1, `ruler off by ${await offset()} px at ${x}`);
      // Rows span the whole scrolled width, so hover and selection reach the right edge.
      const gap = await page.evaluate(() => document.getElementById('rawScroll').getBoundingClientRect().right
        - document.querySelector('#rawRows .raw-row').getBoundingClientRect().right);
      assert.ok(gap <= 1, `row ends ${gap} px before the view's edge at ${x}`);
    }
  });

  test('rows with findings carry the severity mark', async () => {
    const row7 = await page.$eval('#rawRows .raw-row[data-line="7"]', (r) => ({
      cls: r.className, mark: getComputedStyle(r.querySelector('.raw-mark')).backgroundColor,
    }));
    assert.match(row7.cls, /\bhas-err\b/);
    assert.equal(row7.mark, 'rgb(217, 45, 32)');
  });

  test('the detail of a short File Header has every field, the missing columns blank', async () => {
    await goToLine(page, 1);
    const d = await detail(page);
    assert.match(d.head, /^Line 1 · File Header/);
    assert.ok(d.save);
    assert.equal(d.rows.length, 13);
    assert.equal(d.rows[0].plain, '1', 'the Record Type Code is never an input');
    const ref = d.rows.at(-1);
    assert.equal(ref.label, 'Reference Code');
    assert.deepEqual(ref.input, { value: '', orig: '', masked: null, placeholder: '', max: 8, start: '87', end: '94', type: 'AN' });
    assert.equal(d.rows.find((r) => r.label === 'Immediate Origin Name').input.value, 'ACME <b>&"\'CO');
    assert.equal(d.rows.find((r) => r.label === 'File Creation Date').note, '2026-12-01');
    assert.equal(d.rows.find((r) => r.label === 'Immediate Destination').input.value, ' 021000021');
    assert.equal(d.rows.find((r) => r.label === 'Record Size').input.value, '094', 'N keeps its zeros');
  });

  test('detail notes, the masked account input and the check-digit button', async () => {
    await goToLine(page, 3);
    let d = await detail(page);
    const row = (label) => d.rows.find((r) => r.label === label);
    assert.equal(row('Amount').note, '$100.00');
    assert.equal(row('Amount').input.value, '0000010000');
    assert.equal(row('Receiving DFI Identification').note, 'Routing 021000021 ✓');
    assert.equal(row('Receiving DFI Identification').fix, null);
    assert.ok(row('Transaction Code').note.length > 0);
    assert.deepEqual(row('DFI Account Number').input, {
      value: '', orig: null, masked: '1', placeholder: '••••••••6789 (type to replace)', max: 17, start: '13', end: '29', type: 'AN',
    });

    await goToLine(page, 2);
    d = await detail(page);
    assert.ok(row('Standard Entry Class Code').note.length > 0);
    assert.ok(row('Service Class Code').note.length > 0);
    assert.equal(row('Effective Entry Date').note, '2026-12-01');

    await goToLine(page, 4);
    d = await detail(page);
    assert.equal(row('Addenda Type Code').note, 'Payment-related addenda');

    await goToLine(page, 7);
    d = await detail(page);
    assert.equal(row('Receiving DFI Identification').note, 'Routing 111000615 ✕ check digit');
    assert.equal(row('Receiving DFI Identification').fix, 'Fix check digit (4)');
    assert.equal(row('Receiving DFI Identification').cd, '4');
    assert.match(row('Check Digit').cls, /rd-err/, 'the finding on columns 4-12 marks the rows it covers');
    assert.ok(d.findings.some((c) => /\berr\b/.test(c)));

    await goToLine(page, 8);
    d = await detail(page);
    assert.equal(row('Receiving DFI Identification').note, 'Routing 1110A0615 ✕ check digit');
    assert.equal(row('Receiving DFI Identification').fix, null);
  });

  test('padding, short nines and unknown records', async () => {
    await goToLine(page, 13);
    let d = await detail(page);
    assert.match(d.head, /^Line 13 · Block padding$/);
    assert.equal(d.save, false);
    assert.equal(d.rows.length, 0);

    await goToLine(page, 12);
    d = await detail(page);
    assert.match(d.head, /^Line 12 · Block padding$/);
    assert.equal(d.save, false);
    assert.equal(d.rows.length, 8, 'drawn with the File Control layout');
    assert.ok(d.rows.every((r) => r.input === null), 'read-only');
    assert.equal(d.rows[7].plain, '(blank)');
    assert.equal(d.rows[1].plain, '999999');

    await goToLine(page, 9);
    d = await detail(page);
    assert.match(d.head, /^Line 9 · Unknown record$/);
    assert.equal(d.rows.length, 0);
    assert.equal(d.save, false);
  });

  test('clicking the routing finding highlights columns 4 to 12 of its row', async () => {
    await page.click('.tab[data-tab="issues"]');
    const card = page.locator('.issue[data-issue]', { hasText: 'Line 7' }).filter({ hasText: /col 4–12/ }).first();
    await card.click();
    await nextFrame(page);
    assert.equal(await page.getAttribute('.tab[data-tab="raw"]', 'aria-selected'), 'true');
    const hl = (await pieces(page, 7)).filter((p) => p.cls.includes('hl')).map((p) => p.title);
    assert.deepEqual(hl, ['Receiving DFI Identification (4–11)', 'Check Digit (12–12)']);
    assert.match(await page.getAttribute('#rawRows .raw-row[data-line="7"]', 'class'), /\bselected\b/);
  });

  test('a row click selects the line and highlights its first finding with columns', async () => {
    await page.click('#rawRows .raw-row[data-line="3"]');
    assert.match(await page.getAttribute('#rawRows .raw-row[data-line="3"]', 'class'), /\bselected\b/);
    assert.match((await detail(page)).head, /^Line 3 · Entry Detail/);
    await page.click('#rawRows .raw-row[data-line="7"]');
    const hl = (await pieces(page, 7)).filter((p) => p.cls.includes('hl'));
    assert.ok(hl.length > 0);
    assert.equal(await page.$$eval('#rawRows .raw-row.selected', (r) => r.length), 1);
  });

  test('switching Mask accounts off shows the full account in the row and the detail', async () => {
    await goToLine(page, 3);
    await page.click('#maskToggle');
    const account = (await pieces(page, 3)).find((p) => p.title === 'DFI Account Number (13–29)');
    assert.equal(account.text, '000123456789     ');
    const input = (await detail(page)).rows.find((r) => r.label === 'DFI Account Number').input;
    assert.deepEqual([input.value, input.orig, input.masked], ['000123456789', '000123456789', null]);
    await page.click('#maskToggle');
    assert.equal((await pieces(page, 3)).find((p) => p.title === 'DFI Account Number (13–29)').text, '••••••••6789     ');
  });
});

describe('raw view of a long file', () => {
  let page;
  before(async () => {
    page = await openApp(web.browser, web.server, 'sample=long.ach&tab=raw');
    await nextFrame(page);
  });
  after(() => page.close());

  const window = () => page.evaluate(() => {
    const s = document.getElementById('rawScroll');
    const rows = [...document.querySelectorAll('#rawRows .raw-row')];
    const top = s.getBoundingClientRect().top;
    return {
      count: rows.length,
      first: Number(rows[0].dataset.line),
      last: Number(rows.at(-1).dataset.line),
      // Rows drawn wholly above or below the visible part of the scroller.
      above: rows.filter((r) => r.getBoundingClientRect().bottom - top <= 0).length,
      below: rows.filter((r) => r.getBoundingClientRect().top - top >= s.clientHeight).length,
      scrollTop: s.scrollTop,
      maxScroll: s.scrollHeight - s.clientHeight,
      clientHeight: s.clientHeight,
      tops: Object.fromEntries(rows.map((r) => [r.dataset.line, r.getBoundingClientRect().top - top])),
    };
  });

  test('the spacer holds the full height and only the window of rows exists', async () => {
    assert.equal(await page.$eval('#rawSpacer', (s) => s.getBoundingClientRect().height), LONG_COUNT * 22);
    let w = await window();
    assert.equal(w.first, 1);
    // At most thirty rows are drawn beyond the view; at the top they all go below it.
    assert.equal(w.above, 0);
    assert.ok(w.below <= 30, `${w.below} rows below the view`);
    await page.$eval('#rawScroll', (s) => { s.scrollTop = 1_000_000; });
    await nextFrame(page);
    w = await window();
    // Line 45,455 starts 45,454 * 22 = 999,988 px down: 12 px above the view's
    // top edge. Fifteen rows are drawn above it, and at most fifteen below the view.
    assert.ok(Math.abs(w.tops[45_455] + 12) < 1, `line 45455 at ${w.tops[45_455]}`);
    assert.equal(w.first, 45_440);
    assert.equal(w.above, 15);
    assert.ok(w.below <= 15, `${w.below} rows below the view`);
  });

  test('goToLine puts the line a third of the way down, stops at both ends', async () => {
    await goToLine(page, 50_000);
    let w = await window();
    assert.ok(Math.abs(w.tops[50_000] - w.clientHeight / 3) <= 1, `line at ${w.tops[50_000]}`);
    await goToLine(page, 1);
    w = await window();
    assert.equal(w.scrollTop, 0);
    await goToLine(page, LONG_COUNT);
    w = await window();
    assert.equal(w.scrollTop, w.maxScroll);
    assert.equal(w.last, LONG_COUNT);
    assert.ok(Math.abs(w.tops[LONG_COUNT] + 22 - w.clientHeight) <= 1);
  });

  test('drawing while the tab is hidden assumes 600 px: 28 rows plus 30', async () => {
    // A hidden scroller reads a scroll offset of 0.
    await page.click('.tab[data-tab="issues"]');
    await page.evaluate(() => window.testHook.drawRawRows());
    const w = await page.evaluate(() => {
      const rows = [...document.querySelectorAll('#rawRows .raw-row')];
      return { count: rows.length, first: Number(rows[0].dataset.line) };
    });
    assert.deepEqual(w, { count: 58, first: 1 });
  });
});

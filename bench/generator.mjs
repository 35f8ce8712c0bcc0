// The generator through the page's core module in node, on payment tables of
// 10,000 and 100,000 rows; and the CSV converter's preview redraw in Chromium.
// Prints one JSON line per table size.
//   node bench/generator.mjs [repeats] [--browser]
//
// open:     openCsvTable on the CSV text (once per load of a CSV)
// preview:  csvTableToAch on the kept table, eight messages sent (every keystroke)
// text:     a preview whose file is then written and read (Generate & Inspect, Save)
// rows:     csvToAch on rows held by the page (the vault's and the wizard's road)
// redraw:   in Chromium, one keystroke in a settings field until the status box
//           has redrawn and the next frame has begun (with --browser)
import { performance } from 'node:perf_hooks';
import { csvTableToAch, csvToAch, openCsvTable } from '../src/core/generator.js';

const repeats = Math.max(1, Number(process.argv[2]) || 3);
const withBrowser = process.argv.includes('--browser');
const SIZES = [10_000, 100_000];

const CONFIG = {
  destRouting: '021000021', destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
  effectiveDate: '2025-03-17', balancedOffset: true, offsetRouting: '021000021', offsetAccount: '99887766',
};
const ROUTINGS = ['021000021', '111000614', '321070780', '121000358', '026009593'];
const TYPES = ['credit', 'savings credit', 'debit', 'credit', 'prenote'];

// A payroll-shaped CSV: valid rows, a note on every fifth.
export function payrollCsv(rows) {
  const lines = ['Name,Routing,Account,Amount,Type,ID,Addenda'];
  for (let i = 0; i < rows; i++) {
    const amount = i % 5 === 4 ? '0.00' : `${100 + (i % 900)}.25`;
    lines.push(`EMPLOYEE NUMBER ${i},${ROUTINGS[i % 5]},ACCT${i},${amount},${TYPES[i % 5]},EMP${i},${i % 5 === 0 ? `NOTE ${i}` : ''}`);
  }
  return lines.join('\n');
}

function best(fn) {
  let min = Infinity;
  let value;
  for (let i = 0; i < repeats; i++) {
    const t0 = performance.now();
    value = fn();
    min = Math.min(min, performance.now() - t0);
  }
  return { ms: min, value };
}

async function browserRedraw(csvBySize) {
  const { startServer, launchBrowser } = await import('../tests/e2e/harness.mjs');
  const server = await startServer();
  const browser = await launchBrowser();
  const out = {};
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => document.documentElement.dataset.core === 'ready');
    await page.click('#csvGenBtn');
    for (const [size, csv] of Object.entries(csvBySize)) {
      out[size] = await page.evaluate(async ([text, n]) => {
        const { loadCsvText } = await import('./app/generator/generator.js');
        loadCsvText('bench.csv', text);
        const input = document.getElementById('cfgCompanyName');
        const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
        let min = Infinity;
        for (let i = 0; i < n; i++) {
          await frame();
          const t0 = performance.now();
          input.value = i % 2 ? 'ACME WIDGETS INC' : 'ACME WIDGETS IN';
          input.dispatchEvent(new Event('input'));
          await frame();
          min = Math.min(min, performance.now() - t0);
        }
        return { ms: min, status: document.getElementById('csvStatus').textContent.slice(0, 60) };
      }, [csv, repeats]);
    }
  } finally {
    await browser.close();
    await server.close();
  }
  return out;
}

const csvBySize = Object.fromEntries(SIZES.map((n) => [n, payrollCsv(n)]));
const redraw = withBrowser ? await browserRedraw(csvBySize) : {};
for (const size of SIZES) {
  const csv = csvBySize[size];
  let table = null;
  const open = best(() => {
    table?.release();
    table = openCsvTable(csv);
  });
  const preview = best(() => {
    const r = csvTableToAch(table, undefined, CONFIG, new Date(), 8);
    r.release();
    return r;
  });
  const text = best(() => {
    const r = csvTableToAch(table, undefined, CONFIG, new Date(), 8);
    const units = r.text.length;
    r.release();
    return units;
  });
  const rows = table.rows();
  table.release();
  const viaRows = best(() => csvToAch(rows, undefined, CONFIG).text.length);
  console.log(JSON.stringify({
    rows: size, ok: preview.value.errorCount === 0, label: preview.value.summaryLabel,
    openMs: open.ms, previewMs: preview.ms, textMs: text.ms, textUnits: text.value, rowsMs: viaRows.ms,
    redrawMs: redraw[size]?.ms, redrawStatus: redraw[size]?.status,
  }));
}

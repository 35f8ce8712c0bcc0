// The load of a made file by its two roads, in one run: the pain.001 import
// and a prenote batch, their ACH text either read out to the page and sent
// back to be analysed (the road they took before), or analysed where the core
// holds it (the answer's `file`, as the workspace loads it). Prints one JSON
// line per tool: the made file's size, and the best of `repeats` for each
// road (the conversion or the generation itself is timed apart).
//
//   node bench/held-road.mjs [transactions] [repeats]
//       one payment block of `transactions` valid credits (100,000 by
//       default), and a prenote batch of as many rows
import { performance } from 'node:perf_hooks';
import { analyzeAch } from '../src/core/ach.js';
import { buildPrenoteBatch, pain001ToAch } from '../src/core/ach-tools.js';

const n = Number(process.argv[2] ?? 100_000);
const repeats = Math.max(1, Number(process.argv[3] ?? 3));
const tx = (k) => `<CdtTrfTxInf><Amt><InstdAmt Ccy="USD">${(k % 9000) + 1}.00</InstdAmt></Amt><CdtrAgt><FinInstnId>`
  + '<ClrSysMmbId><MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt>'
  + `<Cdtr><Nm>Payee ${k}</Nm></Cdtr><CdtrAcct><Id><Othr><Id>${10000 + k}</Id></Othr></Id></CdtrAcct></CdtTrfTxInf>`;
const txs = [];
for (let k = 0; k < n; k++) txs.push(tx(k));
const xml = '<?xml version="1.0"?><Document><CstmrCdtTrfInitn><PmtInf><Dbtr><Nm>ACME</Nm></Dbtr>'
  + '<DbtrAgt><FinInstnId><ClrSysMmbId><MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></DbtrAgt>'
  + `${txs.join('')}</PmtInf></CstmrCdtTrfInitn></Document>`;
const CONFIG = {
  destRouting: '021000021', destName: 'JPMORGAN CHASE', originId: '1234567890', originName: 'ACME WIDGETS INC',
  companyName: 'ACME WIDGETS INC', companyId: '1234567890', secCode: 'PPD', entryDesc: 'PAYROLL',
  effectiveDate: '2025-03-17', balancedOffset: false, offsetRouting: '021000021', offsetAccount: '',
};
const rows = Array.from({ length: n }, (_, k) => [`Payee ${k}`, '021000021', String(10000 + k), '0.00', 'credit', '', '']);

const TOOLS = {
  'pain.001 import': () => pain001ToAch(xml),
  'prenote batch': () => buildPrenoteBatch(rows, CONFIG),
};

// The time of `load(answer)` after `make()`, and of `make()` itself, in ms.
function timed(make, load) {
  const t0 = performance.now();
  const answer = make();
  const t1 = performance.now();
  const analysis = load(answer);
  const t2 = performance.now();
  const lines = analysis.lineCount;
  analysis.release();
  return { make: t1 - t0, load: t2 - t1, lines };
}

const ROADS = {
  readOutAndSentBack: (answer) => analyzeAch(answer.text, new Date()),
  heldInCore: (answer) => answer.file.analyse(new Date()),
};

for (const [tool, make] of Object.entries(TOOLS)) {
  const best = {};
  let lines = 0;
  let size = 0;
  for (let i = 0; i < repeats; i++) {
    for (const [road, load] of Object.entries(ROADS)) {
      const t = timed(make, load);
      best[road] = Math.min(best[road] ?? Infinity, t.load);
      best.make = Math.min(best.make ?? Infinity, t.make);
      lines = t.lines;
    }
  }
  size = lines * 96;
  console.log(JSON.stringify({
    tool, transactions: n, achMiB: +(size / 2 ** 20).toFixed(1), xmlMiB: tool.startsWith('pain') ? +(xml.length / 2 ** 20).toFixed(1) : undefined,
    makeMs: Math.round(best.make), loadMs: { readOutAndSentBack: Math.round(best.readOutAndSentBack), heldInCore: Math.round(best.heldInCore) },
  }));
}

// The wasm memory a pain.001 conversion takes, on the costliest document known
// for its messages: one block of empty transactions (2,000,000 by default,
// 51.5 MiB), three faults each. Prints the document's size, the module's
// memory before and after, and their ratio.
//
//   node bench/pain001-memory.mjs [transactions]
import { core } from '../src/core/wasm-loader.js';
import { pain001ToAch } from '../src/core/pain001.js';

const n = Number(process.argv[2] ?? 2_000_000);
const xml = `<Document><CstmrCdtTrfInitn><PmtInf>${'<CdtTrfTxInf></CdtTrfTxInf>'.repeat(n)}</PmtInf>`
  + '</CstmrCdtTrfInitn></Document>';
const before = core.HEAPU8.length;
const started = performance.now();
const conv = pain001ToAch(xml);
const ms = Math.round(performance.now() - started);
const after = core.HEAPU8.length;
const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
console.log(`document ${mib(xml.length)} MiB, ${n} transactions: ${conv.errorCount} errors (${conv.errors.length} listed)`);
console.log(`wasm memory ${mib(before)} MiB before, ${mib(after)} MiB after: ${(after / xml.length).toFixed(2)}x the document; ${ms} ms`);

// The wasm memory a pain.001 conversion takes. Prints the document's size,
// the module's memory before and after, and their ratio.
//
//   node bench/pain001-memory.mjs [transactions]
//       the costliest document known for its messages: one block of empty
//       transactions (2,000,000 by default, 51.5 MiB), three faults each.
//   node bench/pain001-memory.mjs blocks [count]
//       many blocks of one valid transaction each (999,999 by default, about
//       190 MB: refused before anything is converted, its ACH file being too
//       large to open; 600,000 converts to a file near that limit).
import { core } from '../src/core/wasm-loader.js';
import { pain001ToAch } from '../src/core/pain001.js';

const blocks = process.argv[2] === 'blocks';
const n = Number(process.argv[blocks ? 3 : 2] ?? (blocks ? 999_999 : 2_000_000));
const oneBlock = '<PmtInf><CdtTrfTxInf><Amt><InstdAmt Ccy="USD">1.00</InstdAmt></Amt><CdtrAgt><FinInstnId><ClrSysMmbId>'
  + '<MmbId>021000021</MmbId></ClrSysMmbId></FinInstnId></CdtrAgt><CdtrAcct><Id><Othr><Id>12345</Id></Othr></Id>'
  + '</CdtrAcct></CdtTrfTxInf></PmtInf>';
const xml = blocks
  ? `<Document><CstmrCdtTrfInitn>${oneBlock.repeat(n)}</CstmrCdtTrfInitn></Document>`
  : `<Document><CstmrCdtTrfInitn><PmtInf>${'<CdtTrfTxInf></CdtTrfTxInf>'.repeat(n)}</PmtInf>`
    + '</CstmrCdtTrfInitn></Document>';
const before = core.HEAPU8.length;
const started = performance.now();
const conv = pain001ToAch(xml);
const ms = Math.round(performance.now() - started);
const after = core.HEAPU8.length;
const mib = (bytes) => (bytes / 2 ** 20).toFixed(1);
console.log(`document ${mib(xml.length)} MiB, ${n} ${blocks ? 'blocks' : 'transactions'}: ${conv.errorCount} errors`
  + ` (${conv.errors.length} listed), ${conv.meta.converted} converted; ${conv.errors[0] ?? ''}`);
console.log(`wasm memory ${mib(before)} MiB before, ${mib(after)} MiB after: ${(after / xml.length).toFixed(2)}x the document; ${ms} ms`);

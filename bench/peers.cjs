// Times one npm ACH parser on one file in node; prints one JSON line.
//   node bench/peers.cjs ach|nacha <file> [repeats]
// @ach/ach parses a stream: the text is fed in 64 KiB pieces, as a file reader would.
const { readFileSync } = require('node:fs');
const { Readable } = require('node:stream');

const [which, file, repeatArg] = process.argv.slice(2);
const repeats = Math.max(1, Number(repeatArg) || 1);
const text = readFileSync(file, 'utf8');

function parseWithAch() {
  return new Promise((resolve, reject) => {
    const parser = require('@ach/ach')().getParser('ach');
    parser.on('data', resolve);
    parser.on('error', reject);
    const pieces = function* () {
      for (let i = 0; i < text.length; i += 65536) yield text.slice(i, i + 65536);
    };
    Readable.from(pieces()).pipe(parser);
  });
}

async function parseWithNacha() {
  return require('@midlandsbank/node-nacha').from(text).data;
}

(async () => {
  const parse = which === 'ach' ? parseWithAch : parseWithNacha;
  let best = Infinity;
  let batches = 0;
  for (let i = 0; i < repeats; i++) {
    const t0 = process.hrtime.bigint();
    const parsed = await parse();
    best = Math.min(best, Number(process.hrtime.bigint() - t0) / 1e9);
    batches = parsed?.batches?.length ?? 0;
  }
  const name = which === 'ach' ? '@ach/ach' : '@midlandsbank/node-nacha';
  console.log(JSON.stringify({ mode: name, bytes: Buffer.byteLength(text), seconds: best, batches,
    peakRssKb: process.resourceUsage().maxRSS }));
})().catch((e) => {
  console.log(JSON.stringify({ mode: which, error: String(e?.message ?? e) }));
});

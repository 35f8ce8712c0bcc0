// A file at the viewer's size limit (about 200 MiB, 2.2 million records),
// analysed in headless Chromium through the page's core module: from the
// file's bytes and from the decoded text, as the load step does it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openApp, startServer, ROOT } from '../e2e/harness.mjs';

const TOOL = process.env.QUILLMERE_CORE_BENCH || join(ROOT, 'build', 'native', 'bench', 'core_bench');
const FILE = join(ROOT, 'build', 'benchdata', 'valid-2200k.ach');
const LIMIT = 200 * 1024 * 1024;

let server;
let browser;
const skip = existsSync(TOOL) || existsSync(FILE) ? false : `native benchmark tool not built (${TOOL})`;

before(async () => {
  if (skip) return;
  if (!existsSync(FILE)) {
    mkdirSync(join(ROOT, 'build', 'benchdata'), { recursive: true });
    execFileSync(TOOL, ['generate', 'valid', '2200000', FILE]);
  }
  server = await startServer({ routes: { '/large/valid-2200k.ach': FILE } });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('a 200 MiB file is analysed in the page without running out of memory', { skip, timeout: 300_000 }, async () => {
  const size = statSync(FILE).size;
  assert.ok(size <= LIMIT && size > LIMIT * 0.99, `generated file is ${size} bytes`);
  const page = await openApp(browser, server);
  const out = await page.evaluate(async () => {
    const { analyzeAch, analyzeAchBytes } = window.testHook;
    const bytes = new Uint8Array(await (await fetch('large/valid-2200k.ach')).arrayBuffer());
    const fromBytes = analyzeAchBytes(bytes, new Date());
    const first = {
      summary: fromBytes.summary, lineCount: fromBytes.lineCount, issues: fromBytes.issues.length,
      lastLine: fromBytes.lines.at(-1), entry: fromBytes.batches.at(-1).entries.at(-1).traceNumber,
      hits: fromBytes.searchEntries('emp0000001').length,
    };
    fromBytes.release();
    const text = new TextDecoder().decode(bytes);
    const fromText = analyzeAch(text, new Date());
    const second = { summary: fromText.summary, lineCount: fromText.lineCount };
    fromText.release();
    return { first, second };
  });
  assert.equal(out.first.lineCount, 2_200_000);
  assert.equal(out.first.summary.status, 'pass');
  assert.equal(out.first.summary.entryCount, 1_999_694);
  assert.equal(out.first.issues, 0);
  assert.equal(out.first.lastLine, '9'.repeat(94));
  assert.match(out.first.entry, /^02100002\d{7}$/);
  assert.equal(out.first.hits, 2);  // one [batch, entry] pair
  assert.deepEqual(out.second, { summary: out.first.summary, lineCount: 2_200_000 });
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Times the page's core module in node on one file; prints one JSON line.
//   node bench/wasm.mjs bytes|string|repair|repair-handle|edit|edit-change|edit-change-string|reverse|merge|merge-bytes <file> [repeats]
// bytes: analyzeAchBytes on the file's bytes (decoded in the core);
// string: the file decoded by node, then analyzeAch on the string (the load step's road);
// repair: autoFixWouldChange on the string (the banner's repair offer check, text sent again);
// repair-handle: result.autoFixWouldChange() on an analysis of the string (the same check
// on the text already in the core; the analysis itself is not timed).
// edit: updateAchEntry on the analysis of the string (the record detail's save: one
// amount changed, every control recalculated, the new text written over the loaded one
// where the core holds it and analysed there; the first analysis is not timed);
// edit-change: the same save as workspace.change makes it, its undo step kept (the new
// text is analysed where the core holds it when it could not be written over the loaded
// one); edit-change-string: the edit with the new text read out and sent back to be
// analysed; reverse: reverseAchFile on the analysis; merge: mergeAchFiles of two copies
// of the string; merge-bytes: the merge screen's road: the file's bytes and a small
// file's (the payroll sample) written into the core (FileBytes), merged where they are
// held and the merged file analysed there (its summary gives both times and the wasm
// heap before the merge and after it). Each repeat edits the text the one before made.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { core, FileBytes } from '../src/core/wasm-loader.js';
import { analyzeAch, analyzeAchBytes } from '../src/core/ach.js';

const [mode, file, repeatArg] = process.argv.slice(2);
const repeats = Math.max(1, Number(repeatArg) || 1);
const bytes = readFileSync(file);
const text = ['bytes', 'merge-bytes'].includes(mode) ? null : new TextDecoder().decode(bytes);
const { autoFixWouldChange } = mode === 'repair' ? await import('../src/core/repair.js') : {};
const CHANGES = ['edit-change', 'edit-change-string'];
const onAnalysis = ['repair-handle', 'edit', 'reverse', ...CHANGES].includes(mode);
let analysed = onAnalysis ? analyzeAch(text, new Date()) : null;
const tools = ['edit', 'reverse', ...CHANGES].includes(mode) ? await import('../src/core/edits.js') : {};
const { mergeAchFiles } = mode.startsWith('merge') ? await import('../src/core/merge.js') : {};
const small = mode === 'merge-bytes' ? readFileSync(new URL('../src/samples/valid-payroll.ach', import.meta.url)) : null;
const mib = (n) => Math.round(n / 2 ** 20);

// The merge screen's road; the analysis of the merge is released again.
function mergeBytes() {
  const files = [FileBytes.of(bytes), FileBytes.of(small)];
  const heapBefore = core.HEAPU8.length;
  const t0 = performance.now();
  const r = mergeAchFiles(files);
  const t1 = performance.now();
  const heapMerged = core.HEAPU8.length;
  const analysis = r.file.analyse(new Date());
  const out = {
    mergeSeconds: (t1 - t0) / 1000, analyseSeconds: (performance.now() - t1) / 1000, batchCount: r.batchCount,
    warnings: r.warnings.length, lineCount: analysis.lineCount,
    heapMiB: { beforeMerge: mib(heapBefore), afterMerge: mib(heapMerged), afterAnalysis: mib(core.HEAPU8.length) },
  };
  analysis.release();
  return out;
}

// One run of a tool on the analysis (or, for the merge, on two copies of the text).
function runTool() {
  if (CHANGES.includes(mode)) {
    const before = analysed;
    const r = tools.updateAchEntry(analysed, 3, { amountCents: 4242 });
    if (mode === 'edit-change-string') analysed = analyzeAch(r.text, new Date());
    else analysed = r.file.analyse(new Date());
    if (analysed !== before) before.release();
    const out = { undoBytes: r.file.undo?.cost ?? 0, lineCount: analysed.lineCount };
    r.file.undo?.release();
    return out;
  }
  if (mode === 'edit') {
    const r = tools.updateAchEntry(analysed, 3, { amountCents: 4242 });
    if (r.file?.analysis) analysed = r.file.analysis;
    r.file?.undo?.release();
    return { inPlace: !!r.file?.analysis, error: r.error ?? null };
  }
  if (mode === 'reverse') return { length: tools.reverseAchFile(analysed).text.length };
  const r = mergeAchFiles([text, text]);
  return { length: r.text.length, batchCount: r.batchCount, warnings: r.warnings.length };
}

let best = Infinity;
let summary = null;
for (let i = 0; i < repeats; i++) {
  const t0 = performance.now();
  if (mode === 'repair') {
    summary = { changed: autoFixWouldChange(text) };
  } else if (mode === 'merge-bytes') {
    summary = mergeBytes();
  } else if (tools.updateAchEntry || mode === 'merge') {
    summary = runTool();
  } else if (analysed) {
    summary = { changed: analysed.autoFixWouldChange() };
  } else {
    const r = mode === 'bytes' ? analyzeAchBytes(bytes, new Date()) : analyzeAch(text, new Date());
    summary = r.summary;
    if (i + 1 < repeats) r.release();
  }
  best = Math.min(best, (performance.now() - t0) / 1000);
}
console.log(JSON.stringify({
  mode: `wasm-${mode}`, bytes: bytes.length, seconds: best, summary,
  wasmHeapBytes: core.HEAPU8.length, peakRssKb: process.resourceUsage().maxRSS,
}));

// The audit report of an analysis, written by the core in parts (one HTML
// document in UTF-8; see audit_report.hpp), and its status line.
//
//   reportParts(result, { fileName, generatedAt, errorCount, warningCount }, partBytes?)
//       an iterator of { bytes, done, total } (export-parts.js): `done` of
//       `total` batch and issue rows written once the part is taken.
//       `generatedAt`, `errorCount` and `warningCount` are texts as the
//       reader's locale writes them (counts left empty are grouped by ",").
//   reportStatusText({ status, errors, warnings }, { errorCount, warningCount })
//       "FAILED: 2 errors", "PASSED WITH 1 WARNING" or "PASSED"
import { invoke, valueOf } from './wasm-loader.js';
import { analysisHandle } from './ach.js';
import { exportParts } from './export-parts.js';

const text = (value) => String(value ?? '');

export function reportParts(result, options, partBytes) {
  const begun = invoke('analysisReportBegin', {
    analysis: analysisHandle(result),
    fileName: text(options?.fileName),
    generatedAt: text(options?.generatedAt),
    errorCount: text(options?.errorCount),
    warningCount: text(options?.warningCount),
  });
  return exportParts(begun, result.batches.length + result.issues.length, partBytes);
}

export function reportStatusText(summary, counts) {
  return valueOf(invoke('reportStatusText', {
    status: text(summary?.status),
    errors: Number(summary?.errors ?? 0),
    warnings: Number(summary?.warnings ?? 0),
    errorCount: text(counts?.errorCount),
    warningCount: text(counts?.warningCount),
  }));
}

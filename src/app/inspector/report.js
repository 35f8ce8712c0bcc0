// The audit report: one self-contained HTML document (no outside resources)
// with the status, the file's key figures, its batches, its issues and lines
// for signatures, written by the core (core/report.js) in parts of UTF-8
// bytes. The page gives it what only the page's locale knows: the moment the
// report is made and the counts of the status line, written as the locale
// writes them.
import { reportParts as coreReportParts, reportStatusText } from '../../core/report.js';
import { fmtCount } from '../dom.js';
import { workspace } from '../state/workspace.js';

const counts = (s) => ({ errorCount: fmtCount(s.errors), warningCount: fmtCount(s.warnings) });

export function statusText(s) {
  return reportStatusText(s, counts(s));
}

// The audit report in parts ({ bytes, done, total }: UTF-8 bytes valid until
// the next call into the core), generated at `now`, of `file` ({ name,
// analysis }): the loaded file unless another is given.
export function reportParts(now = new Date(), file = workspace) {
  const { name, analysis } = file;
  return coreReportParts(analysis, { fileName: name, generatedAt: now.toLocaleString(), ...counts(analysis.summary) });
}

// The audit report as one HTML text.
export function buildReport(now = new Date(), file = workspace) {
  const decoder = new TextDecoder();
  let html = '';
  for (const part of reportParts(now, file)) html += decoder.decode(part.bytes, { stream: true });
  return html + decoder.decode();
}

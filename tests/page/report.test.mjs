// The audit report as the page makes it (inspector/report.js): the status line
// with the counts written as the locale writes them, and the whole report of a
// file, its values from the file escaped, dashes where a record is missing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { analyzeAch } from '../../src/core/ach.js';
import { buildReport, statusText } from '../../src/app/inspector/report.js';

const EDGE = readFileSync(new URL('../fixtures/rawview/edge-cases.ach', import.meta.url), 'utf8');
const VALID = readFileSync(new URL('../../src/samples/valid-payroll.ach', import.meta.url), 'utf8');

// The report of `text` loaded as `name`.
function reportOf(name, text) {
  const analysis = analyzeAch(text);
  try {
    return buildReport(new Date(2026, 0, 2, 15, 4, 5), { name, analysis });
  } finally {
    analysis.release();
  }
}

test('the status reads FAILED, PASSED WITH or PASSED, its count singular or plural and grouped', () => {
  const grouped = new Intl.NumberFormat().format(1234);
  for (const [summary, want] of [
    [{ status: 'fail', errors: 1, warnings: 4 }, 'FAILED: 1 error'],
    [{ status: 'fail', errors: 1234, warnings: 0 }, `FAILED: ${grouped} errors`],
    [{ status: 'warn', errors: 0, warnings: 1 }, 'PASSED WITH 1 WARNING'],
    [{ status: 'warn', errors: 0, warnings: 3 }, 'PASSED WITH 3 WARNINGS'],
    [{ status: 'pass', errors: 0, warnings: 0 }, 'PASSED'],
  ]) assert.equal(statusText(summary), want, JSON.stringify(summary));
});

test('values from the file are escaped; a file without header or control shows dashes', () => {
  const html = reportOf('x<y>.ach', EDGE);
  assert.ok(html.includes('<title>ACH Quillmere report – x&lt;y&gt;.ach</title>'));
  assert.ok(html.includes('ACME &lt;b&gt;&amp;&quot;&#39;CO'));
  assert.ok(!html.includes('<b>'));
  assert.ok(html.includes('<tr><td>Entry hash (computed)</td><td>0013200063</td></tr>'));

  const bare = reportOf('bare.ach', EDGE.split('\r\n').slice(1, 5).join('\r\n'));
  assert.ok(bare.includes('<tr><td>Destination</td><td> ()</td></tr>'));
  assert.ok(bare.includes('<tr><td>File creation</td><td>—  · modifier </td></tr>'));
  assert.ok(bare.includes('<tr><td>Entry hash (computed)</td><td>—</td></tr>'));
});

test('a report without issues says so', () => {
  assert.ok(reportOf('clean.ach', VALID).includes('Issues (0)</h2>\n<p>No issues found.</p>'));
});

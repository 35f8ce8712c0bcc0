// The audit report, written a part at a time through a Utf8Writer: the head
// (title, style sheet, status, key figures), one row per batch, the issues'
// heading, one row per issue, and the sign-off and footer.
#include "quillmere/audit_report.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "quillmere/field_values.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

namespace {

// This text goes into the page as it stands, without appendEscaped. Its apostrophe is harmless
// between tags, but a & or < added here would be read as markup.
constexpr std::u16string_view FOOTER =
    u"Generated offline by ACH Quillmere. This report checks file format and internal consistency only; it does "
    u"not verify account ownership, available funds, or your bank's specific requirements.";
// The least width of the entry hash; keyFigures fills up to it with leading zeros and never cuts a
// longer number.
constexpr int HASH_DIGITS = 10;
// Room over the budget for the row that crosses it.
constexpr size_t ROW_ROOM = 64 * 1024;

// Any status other than Fail or Warn gets the green.
std::u16string_view statusColour(AnalysisStatus s) {
    if (s == AnalysisStatus::Fail) return u"#d92d20";
    if (s == AnalysisStatus::Warn) return u"#b54708";
    return u"#067647";
}

// Text for HTML: & < > " and ' as entities.
template <class Out>
void appendEscaped(Out& out, std::u16string_view s) {
    // Start of the stretch not yet copied, so plain text is appended in whole runs. For "A&B" the
    // loop appends "A" and "&amp;" at index 1 and sets run to 2; the append after the loop adds
    // "B".
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        std::u16string_view entity;
        switch (s[i]) {
            case u'&': entity = u"&amp;"; break;
            case u'<': entity = u"&lt;"; break;
            case u'>': entity = u"&gt;"; break;
            case u'"': entity = u"&quot;"; break;
            case u'\'': entity = u"&#39;"; break;
            // This continues the for loop, not the switch: an ordinary character skips the appends
            // below and stays in the open run.
            default: continue;
        }
        out.append(s.substr(run, i - run));
        out.append(entity);
        run = i + 1;
    }
    // The tail after the last entity, or the whole text when nothing needed one.
    out.append(s.substr(run));
}

std::u16string escaped(std::u16string_view s) {
    std::u16string out;
    appendEscaped(out, s);
    return out;
}

// A YYMMDD date as 20YY-MM-DD, an empty one as "—", anything else as it is.
std::u16string displayDate(std::u16string_view s) {
    if (s.empty()) return u"\u2014";
    // Only the digits are checked, not the calendar: "250131" becomes "2025-01-31", but "991332"
    // also becomes "2099-13-32". Other text comes back unchanged, so callers must still escape the
    // result.
    const bool sixDigits =
        s.size() == 6 && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (!sixDigits) return std::u16string(s);
    return u"20" + std::u16string(s.substr(0, 2)) + u"-" + std::u16string(s.substr(2, 2)) + u"-" +
           std::u16string(s.substr(4, 2));
}

std::u16string decimal(int64_t v) {
    std::u16string out;
    appendDecimal(out, v);
    return out;
}

// Digits grouped by "," in threes.
std::u16string grouped(int64_t v) {
    const std::u16string digits = decimal(v);
    const size_t sign = !digits.empty() && digits[0] == u'-' ? 1 : 0;
    std::u16string out = digits.substr(0, sign);
    for (size_t i = sign; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three. For "-1234567" (size 8,
        // sign 1) that is at i = 2 with six left and at i = 5 with three, giving "-1,234,567". The
        // test i > sign prevents "-,123".
        if (i > sign && (digits.size() - i) % 3 == 0) out.push_back(u',');
        out.push_back(digits[i]);
    }
    return out;
}

// A count text from the caller is shown as given, and n then decides only the plural; an empty one
// falls back to n with grouping. The case of the word's last letter picks the ending: 0 with
// "error" gives "0 errors", 2 with "WARNING" gives "2 WARNINGS". The word must not be empty.
std::u16string counted(std::u16string_view count, int64_t n, std::u16string_view word) {
    std::u16string out(count.empty() ? grouped(n) : std::u16string(count));
    out.push_back(u' ');
    out.append(word);
    if (n != 1) out.push_back(word.back() >= u'a' ? u's' : u'S');
    return out;
}

std::u16string styleSheet(std::u16string_view colour) {
    std::u16string css =
        u"body{font:13px/1.45 system-ui,Segoe UI,sans-serif;color:#1b1f24;max-width:960px;margin:32px "
        u"auto;padding:0 24px}\n"
        u"h1{font-size:20px;margin:0}\n"
        u".status{font-size:18px;font-weight:700;color:";
    css.append(colour).append(u";border:2px solid ").append(colour);
    css.append(
        u";padding:10px 14px;border-radius:10px;margin:16px 0}\n"
        u"table{border-collapse:collapse;width:100%;margin:8px 0 20px}\n"
        u"th,td{border-bottom:1px solid #e3e6ea;padding:6px 8px;text-align:left;vertical-align:top}\n"
        u"th{background:#f6f7f9}\n"
        u".n{text-align:right;font-variant-numeric:tabular-nums}\n"
        u".kv td:first-child{color:#667085;width:220px}\n"
        u".sign{display:flex;gap:40px;margin-top:40px}\n"
        u".sign div{flex:1;border-top:1px solid #1b1f24;padding-top:6px;color:#667085}\n"
        u".foot{color:#667085;font-size:11px;margin-top:30px}");
    return css;
}

// The key figures: seven rows from the File Header (empty values without one) and the summary.
std::u16string keyFigures(const AnalysisResult& r) {
    // Escapes here because the loop below appends the cells as they are: any new row with text
    // from the file must be escaped when it is built.
    const auto v = [&](std::u16string_view key) {
        return r.fileHeader ? escaped(r.fileHeader->value(key)) : std::u16string();
    };
    const AnalysisSummary& s = r.summary;
    std::u16string hash = u"\u2014";
    if (r.computed) {
        hash = decimal(r.computed->entryHash);
        // 12345 becomes 0000012345. The size test is needed because the subtraction is unsigned
        // and would wrap for a hash longer than the width.
        if (hash.size() < HASH_DIGITS) hash.insert(0, HASH_DIGITS - hash.size(), u'0');
    }
    const std::array<std::pair<std::u16string_view, std::u16string>, 7> rows{{
        {u"Destination", v(u"immediateDestinationName") + u" (" + v(u"immediateDestination") + u")"},
        {u"Origin", v(u"immediateOriginName") + u" (" + v(u"immediateOrigin") + u")"},
        {u"File creation", escaped(displayDate(r.fileHeader ? r.fileHeader->value(u"fileCreationDate") : u"")) + u" " +
                               v(u"fileCreationTime") + u" \u00b7 modifier " + v(u"fileIdModifier")},
        {u"Batches / entries / addenda",
         decimal(s.batchCount) + u" / " + decimal(s.entryCount) + u" / " + decimal(s.addendaCount)},
        {u"Total credits", formatMoney(s.totalCreditCents) + u" (" + decimal(s.creditCount) + u")"},
        {u"Total debits", formatMoney(s.totalDebitCents) + u" (" + decimal(s.debitCount) + u")"},
        {u"Entry hash (computed)", hash},
    }};
    std::u16string out = u"<table class=\"kv\">\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) out.push_back(u'\n');
        out.append(u"<tr><td>").append(rows[i].first).append(u"</td><td>").append(rows[i].second);
        out.append(u"</td></tr>");
    }
    out.append(u"\n</table>");
    return out;
}

// Leaves the batches table open for the rows that follow; appendIssuesHead closes it, so that must
// run even when there are no batches.
void appendHead(Utf8Writer& out, const AnalysisResult& r, const ReportOptions& o) {
    std::u16string h =
        u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n<title>ACH Quillmere report \u2013 ";
    appendEscaped(h, o.fileName);
    h.append(u"</title>\n<style>\n").append(styleSheet(statusColour(r.summary.status)));
    h.append(u"\n</style>\n</head>\n<body>\n<h1>ACH Quillmere Report</h1>\n<div style=\"color:#667085\">");
    appendEscaped(h, o.fileName);
    h.append(u" \u00b7 generated ");
    appendEscaped(h, o.generatedAt);
    h.append(u"</div>\n<div class=\"status\">");
    // Escaped because the status text can carry the caller's own count strings.
    appendEscaped(h, reportStatusText(r.summary, o.errorCount, o.warningCount));
    h.append(u"</div>\n").append(keyFigures(r)).append(u"\n<h2 style=\"font-size:15px\">Batches</h2>\n");
    h.append(
        u"<table>\n<tr><th>#</th><th>Company</th><th>SEC</th><th>Description</th><th>Effective</th>"
        u"<th class=\"n\">Entries</th><th class=\"n\">Credits</th><th class=\"n\">Debits</th></tr>\n");
    out.append(h);
}

// `row` is the caller's buffer, overwritten here, so that one string serves all the rows of a
// part.
void appendBatchRow(Utf8Writer& out, const AnalysisResult& r, const ParsedBatch& b, std::u16string& row) {
    const ParsedRecord h = r.header(b);
    // Null when the batch has no totals; both money cells then show a dash instead of a zero
    // amount.
    const BatchTotals* t = r.totals(b);
    row.assign(u"<tr><td>");
    appendEscaped(row, h.value(u"batchNumber"));
    row.append(u"</td><td>");
    appendEscaped(row, h.value(u"companyName"));
    row.append(u"</td><td>");
    appendEscaped(row, h.value(u"secCode"));
    row.append(u"</td><td>");
    appendEscaped(row, h.value(u"companyEntryDescription"));
    row.append(u"</td><td>");
    appendEscaped(row, displayDate(h.value(u"effectiveEntryDate")));
    row.append(u"</td><td class=\"n\">").append(decimal(b.entryCount));
    row.append(u"</td><td class=\"n\">").append(t ? formatMoney(t->totalCredit) : u"\u2014");
    row.append(u"</td><td class=\"n\">").append(t ? formatMoney(t->totalDebit) : u"\u2014");
    row.append(u"</td></tr>\n");
    out.append(row);
}

// Closes the batches table and opens one for the issues only if there are any. appendEnd tests the
// same condition to decide whether a table needs closing, so the two must change together.
void appendIssuesHead(Utf8Writer& out, const AnalysisResult& r) {
    std::u16string h = u"</table>\n<h2 style=\"font-size:15px\">Issues (" +
                       decimal(static_cast<int64_t>(r.issues.size())) + u")</h2>\n";
    h.append(r.issues.empty() ? u"<p>No issues found.</p>"
                              : u"<table>\n<tr><th>Severity</th><th>Line</th><th>Field</th><th>Message</th></tr>\n");
    out.append(h);
}

// The field label goes with the columns: a finding without columns shows none.
void appendIssueRow(Utf8Writer& out, const Issue& i, std::u16string& row) {
    row.assign(u"<tr><td>");
    appendEscaped(row, severityName(i.severity));
    row.append(u"</td><td>");
    if (i.line) appendDecimal(row, *i.line);
    row.append(u"</td><td>");
    if (i.start) appendEscaped(row, i.field);
    row.append(u"</td><td>");
    appendEscaped(row, i.message);
    row.append(u"</td></tr>\n");
    out.append(row);
}

void appendEnd(Utf8Writer& out, const AnalysisResult& r) {
    std::u16string end = r.issues.empty() ? u"" : u"</table>";
    end.append(u"\n<div class=\"sign\"><div>Prepared by / date</div><div>Approved by / date</div></div>\n");
    end.append(u"<div class=\"foot\">").append(FOOTER).append(u"</div>\n</body>\n</html>\n");
    out.append(end);
}

}  // namespace

// The status alone picks the wording: a failed report names only its errors, and a passed one
// shows no count.
std::u16string reportStatusText(const AnalysisSummary& s, std::u16string_view errorCount,
                                std::u16string_view warningCount) {
    if (s.status == AnalysisStatus::Fail) return u"FAILED: " + counted(errorCount, s.errors, u"error");
    if (s.status == AnalysisStatus::Warn) return u"PASSED WITH " + counted(warningCount, s.warnings, u"WARNING");
    return u"PASSED";
}

// Writes the next part and moves `at` past it; the caller passes the same cursor, result and
// options again until `done`. The size is checked only between pieces, so a row is never split and
// a part can exceed maxBytes by its last piece. A cursor already at stage 5 yields an empty part
// that is done.
ExportPart auditReportPart(const AnalysisResult& result, const ReportOptions& options, ReportCursor& at,
                           size_t maxBytes) {
    // With a budget of zero the loop would never run, the cursor would not move, and a caller
    // looping until the end would never finish.
    maxBytes = std::max<size_t>(maxBytes, 1);
    Utf8Writer out(maxBytes + ROW_ROOM);
    ExportPart part;
    std::u16string row;
    while (at.stage < 5 && out.size() < maxBytes) {
        switch (at.stage) {
            case 0:
                appendHead(out, result, options);
                at.stage = 1;
                break;
            case 1:
                if (at.row < result.batches.size()) {
                    // The cursor moves on with the row, so a part that stops here resumes at the
                    // next batch.
                    appendBatchRow(out, result, result.batches[at.row++], row);
                    ++part.steps;
                } else {
                    // The row goes back to 0 because stage 3 counts issues with the same field.
                    // This step writes nothing, so the loop goes straight on to the issues'
                    // heading.
                    at = {2, 0};
                }
                break;
            case 2:
                appendIssuesHead(out, result);
                at.stage = 3;
                break;
            case 3:
                if (at.row < result.issues.size()) {
                    appendIssueRow(out, result.issues[at.row++], row);
                    ++part.steps;
                } else {
                    at = {4, 0};
                }
                break;
            default: appendEnd(out, result); at.stage = 5;
        }
    }
    part.bytes = out.take();
    // A part that fills up on the last issue row is not done: the stage is still 3, and the next
    // call writes the closing piece.
    part.done = at.stage == 5;
    return part;
}

// Joins the parts in order. The part size only decides where a call stops, so it does not change
// the bytes of the whole.
TextBytes auditReport(const AnalysisResult& result, const ReportOptions& options) {
    ReportCursor at;
    TextBytes whole;
    while (at.stage < 5) {
        const ExportPart part = auditReportPart(result, options, at, EXPORT_PART_BYTES);
        whole.insert(whole.end(), part.bytes.begin(), part.bytes.end());
    }
    return whole;
}

}  // namespace quillmere

/*
 * Checks the HTML audit report made from an analysis: its status line, key figures, batch and
 * issue tables, and the escaping of text taken from the file. Most tests analyse an edited valid
 * file, render it with a fixed file name and time, and look for exact pieces of markup. The last
 * one builds the report in parts through a cursor and compares the joined bytes with the report
 * made in one go.
 */
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "quillmere/audit_report.hpp"

using namespace quillmere;
using namespace fixture;

namespace {

// The generation time is passed in as ready text, so the output does not depend on the clock or
// the locale.
std::string report(const AnalysisResult& r, std::u16string name = u"pay.ach") {
    const TextBytes bytes = auditReport(r, {std::move(name), u"1/2/2026, 3:04:05 PM", {}, {}});
    return {bytes.begin(), bytes.end()};
}

bool has(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

}  // namespace

TEST(AuditReport, StatusLineCountsSingularOrPluralGroupedOrAsTheLocaleWritesThem) {
    const auto summary = [](AnalysisStatus status, int64_t errors, int64_t warnings) {
        AnalysisSummary s;
        s.status = status;
        s.errors = errors;
        s.warnings = warnings;
        return s;
    };
    // The two views are counts already written for a locale. When empty, the number is grouped
    // with commas; when given, it is used as it stands, so 1.234 appears unchanged. Singular or
    // plural follows the numeric count, and a failed file names only its errors.
    const struct {
        AnalysisSummary s;
        std::u16string_view errors, warnings;
        std::string want;
    } cases[] = {
        {summary(AnalysisStatus::Fail, 1, 4), {}, {}, "FAILED: 1 error"},
        {summary(AnalysisStatus::Fail, 1234567, 0), {}, {}, "FAILED: 1,234,567 errors"},
        {summary(AnalysisStatus::Fail, 1234, 0), u"1.234", {}, "FAILED: 1.234 errors"},
        {summary(AnalysisStatus::Warn, 0, 1), {}, {}, "PASSED WITH 1 WARNING"},
        {summary(AnalysisStatus::Warn, 0, 3), {}, u"3", "PASSED WITH 3 WARNINGS"},
        {summary(AnalysisStatus::Pass, 0, 0), {}, {}, "PASSED"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(reportStatusText(c.s, c.errors, c.warnings)), c.want);
}

TEST(AuditReport, KeyFiguresBatchesAndIssuesOfAFile) {
    std::vector<std::string> records = cleanFile();
    records[2] = put(records[2], 55, "A<B>&\"'");  // the receiver name is not in the report; the company is
    // The company name fills its 16 columns; the three blanks at the end must not reach the table
    // cell.
    records[1] = put(records[1], 5, "ACME <b>&\"'CO   ");
    records[5] = put(records[5], 44, "000000000001");  // a File Control total that does not add up
    const std::string html = report(analyze(records), u"x<y>.ach");
    EXPECT_TRUE(has(html, "<title>ACH Quillmere report \xE2\x80\x93 x&lt;y&gt;.ach</title>"));
    EXPECT_TRUE(has(html, "x&lt;y&gt;.ach \xC2\xB7 generated 1/2/2026, 3:04:05 PM</div>"));
    EXPECT_TRUE(has(html, "<div class=\"status\">FAILED: 1 error</div>"));
    EXPECT_TRUE(has(html, "color:#d92d20;border:2px solid #d92d20"));
    EXPECT_TRUE(has(html, "<tr><td>Destination</td><td>JPMORGAN CHASE (021000021)</td></tr>"));
    EXPECT_TRUE(has(html, "<tr><td>File creation</td><td>2026-11-27 0915 \xC2\xB7 modifier A</td></tr>"));
    EXPECT_TRUE(has(html, "<tr><td>Batches / entries / addenda</td><td>1 / 2 / 0</td></tr>"));
    // The computed 443395 cents become dollars with grouping, followed by the number of credits.
    // The hash 13200063 is filled with zeros to ten digits.
    EXPECT_TRUE(has(html, "<tr><td>Total credits</td><td>$4,433.95 (2)</td></tr>"));
    EXPECT_TRUE(has(html, "<tr><td>Entry hash (computed)</td><td>0013200063</td></tr>"));
    // The match runs from the batch row through the end of the table to the next heading, so it
    // also proves that no other row follows.
    EXPECT_TRUE(has(html,
                    "<tr><td>0000001</td><td>ACME &lt;b&gt;&amp;&quot;&#39;CO</td><td>PPD</td><td>PAYROLL</td>"
                    "<td>2026-12-01</td><td class=\"n\">2</td><td class=\"n\">$4,433.95</td>"
                    "<td class=\"n\">$0.00</td></tr>\n</table>\n<h2 style=\"font-size:15px\">Issues (2)</h2>"));
    EXPECT_TRUE(has(html, "<tr><td>error</td><td>6</td><td>Total Credit Entry Dollar Amount</td>"));
    EXPECT_FALSE(has(html, "A<B>"));
    // The report's own markup must not use this tag, or the check could not tell it from an
    // unescaped company name.
    EXPECT_FALSE(has(html, "<b>"));
    EXPECT_TRUE(has(html, "</table>\n<div class=\"sign\"><div>Prepared by / date</div>"));
    EXPECT_TRUE(html.ends_with("specific requirements.</div>\n</body>\n</html>\n"));
}

TEST(AuditReport, AFileWithoutHeaderControlOrIssuesShowsDashesAndSaysSo) {
    const std::vector<std::string> records = cleanFile();
    // Only the batch is kept, from its header to its control, so the fields of the file header
    // come out blank and the computed hash as a dash.
    const std::string bare = report(analyze({records[1], records[2], records[3], records[4]}));
    EXPECT_TRUE(has(bare, "<tr><td>Destination</td><td> ()</td></tr>"));
    EXPECT_TRUE(has(bare, "<tr><td>File creation</td><td>\xE2\x80\x94  \xC2\xB7 modifier </td></tr>"));
    EXPECT_TRUE(has(bare, "<tr><td>Entry hash (computed)</td><td>\xE2\x80\x94</td></tr>"));
    const std::string clean = report(analyze(records));
    EXPECT_TRUE(has(clean, "<div class=\"status\">PASSED</div>"));
    EXPECT_TRUE(has(clean, "Issues (0)</h2>\n<p>No issues found.</p>\n<div class=\"sign\">"));
}

TEST(AuditReport, PartsJoinedAreTheWholeReportAndCountItsRows) {
    std::vector<std::string> records = cleanFile();
    // The first eight digits weighted 3, 7, 1 give 3 + 7 + 1 + 18 + 7 = 36, so the check digit
    // must be 4 and 5 fails. This gives the issue table something to list.
    records[3] = put(records[3], 4, "111000615");  // a routing number that fails its check digit
    const AnalysisResult r = analyze(records);
    const ReportOptions options{u"pay.ach", u"now", {}, {}};
    for (const size_t budget : {size_t{1}, size_t{200}, EXPORT_PART_BYTES}) {
        // The cursor carries the position from one part to the next, so each budget needs a new
        // one.
        ReportCursor at;
        std::string joined;
        size_t steps = 0, parts = 0;
        for (bool done = false; !done; ++parts) {
            const ExportPart part = auditReportPart(r, options, at, budget);
            joined.append(part.bytes.begin(), part.bytes.end());
            steps += part.steps;
            done = part.done;
        }
        const TextBytes whole = auditReport(r, options);
        EXPECT_EQ(joined, std::string(whole.begin(), whole.end()));
        // A step is one batch row or one issue row, so the steps of all parts add up to both
        // lists.
        EXPECT_EQ(steps, r.batches.size() + r.issues.size());
        // Even a budget of one byte must move forward. There are then more parts than rows,
        // because the text around the tables needs parts too.
        if (budget == 1) {
            EXPECT_GT(parts, steps);
        }
    }
}

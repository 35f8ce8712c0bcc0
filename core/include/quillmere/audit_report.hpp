// The audit report of an analysis: one self-contained HTML document (no
// outside resources) with the status, the file's key figures, its batches, its
// issues and lines for signatures. It shows no account number; every value
// taken from the file, the file name and the generation time are escaped. A
// file of millions of findings makes a report too large for one text, so it
// is written in parts of UTF-8 bytes, as the other exports are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"
#include "quillmere/export_part.hpp"

namespace quillmere {

struct ReportOptions {
    std::u16string fileName;     // the loaded file's name
    std::u16string generatedAt;  // the moment the report is made, as the reader's locale writes it
    // The error and warning counts as the reader's locale writes them (its
    // digit grouping); empty: digits grouped by "," in threes.
    std::u16string errorCount;
    std::u16string warningCount;
};

// "FAILED: 2 errors", "PASSED WITH 1 WARNING", "PASSED", with the counts of
// `options` (or grouped by "," when they are empty).
std::u16string reportStatusText(const AnalysisSummary& summary, std::u16string_view errorCount = {},
                                std::u16string_view warningCount = {});

// Where the next part of the report starts.
struct ReportCursor {
    int stage = 0;   // 0: the head; 1: batch rows; 2: the issues' head; 3: issue rows; 4: the end; 5: done
    size_t row = 0;  // the next batch or issue
};

// The report from `at` on, until the part holds `maxBytes` bytes or more; a
// step is a batch or an issue row. The parts joined are `auditReport`.
ExportPart auditReportPart(const AnalysisResult& result, const ReportOptions& options, ReportCursor& at,
                           size_t maxBytes);

// The whole report as UTF-8 bytes.
TextBytes auditReport(const AnalysisResult& result, const ReportOptions& options);

}  // namespace quillmere

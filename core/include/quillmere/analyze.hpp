// The analysis engine: `analyzeAch` splits an ACH text into records, walks
// them once, validates every record, batch and file total, and returns the
// parsed file, the sorted findings and a summary.
//
// Ownership: the result owns a copy of the analysed text (and of the padded
// form of records shorter than 94 code units, one per distinct text) on the heap, behind shared
// pointers. Every view in the result (`lines`, record texts, field values,
// `routing`) points into that storage, so the views stay valid when the result
// is moved or copied, for as long as any copy of the result lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/codes.hpp"
#include "quillmere/issue.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// One parsed record. Field values are cut on request from the normalised
// 94-unit text, so a record costs no storage per field.
struct ParsedRecord {
    int32_t line = 0;                      // 1-based line; a Batch Header carries its batch's line
    const RecordLayout* layout = nullptr;  // the layout the record was cut with
    std::u16string_view text;              // the normalised record: exactly 94 code units

    // The field as written (untrimmed, full width); empty when the layout lacks `key`.
    std::u16string_view raw(std::u16string_view key) const;
    // The field trimmed of the white-space set; empty when the layout lacks `key`.
    std::u16string_view value(std::u16string_view key) const;
    // Whether the record's layout has a field with this key.
    bool has(std::u16string_view key) const;
    // The same by field definition (columns only; any layout's definition may be used).
    std::u16string_view raw(const FieldDef& f) const {
        const auto start = static_cast<size_t>(f.start - 1);
        if (start >= text.size()) return {};
        return text.substr(start, static_cast<size_t>(f.width()));
    }
    std::u16string_view value(const FieldDef& f) const { return trimAll(raw(f)); }
};

// An addenda record, cut with ADDENDA_05, ADDENDA_RETURN or ADDENDA_GENERIC.
using ParsedAddenda = ParsedRecord;

// One Entry Detail and what the entry check worked out for it.
struct ParsedEntry {
    ParsedRecord record;                      // cut with ENTRY_DETAIL, or ENTRY_DETAIL_CTX in a "CTX" batch
    std::vector<ParsedAddenda> addenda;       // the addenda records that follow it, in file order
    const TransactionCodeInfo* tx = nullptr;  // TRANSACTION_CODES row of the code as written; null when unlisted
    std::u16string_view routing;              // columns 4-12 as written (9 units), valid or not
    std::optional<int64_t> amountCents;       // Amount when exactly 10 digits; nothing (missing) otherwise
};

// Figures worked out from one batch's records (present once its Batch Control is read).
struct BatchTotals {
    int64_t entryAddendaCount = 0;  // entries plus all their addenda
    int64_t entryHash = 0;          // sum of 8-digit RDFI identifications, modulo HASH_MOD
    int64_t totalDebit = 0;         // cents of listed debit codes with valid amounts
    int64_t totalCredit = 0;        // cents of listed credit codes with valid amounts
    int64_t entryCount = 0;         // number of entries
};

// One batch in file order.
struct ParsedBatch {
    int32_t line = 0;                          // line of its Batch Header
    ParsedRecord header;                       // the Batch Header (BATCH_HEADER)
    std::vector<ParsedEntry> entries;          // its entries in file order
    std::optional<ParsedRecord> control;       // its Batch Control; nothing when none closed the batch
    std::optional<CalendarDate> effectiveDate; // the Effective Entry Date when it is a valid YYMMDD date
    std::optional<BatchTotals> computed;       // totals worked out from its records; only with a control
};

// Figures worked out for the file (present only when it has a File Control).
struct FileTotals {
    int64_t batchCount = 0;         // every batch read before the File Control
    int64_t blockCount = 0;         // the File Control's line divided by 10, rounded up
    int64_t entryAddendaCount = 0;  // sum over batches that have totals
    int64_t entryHash = 0;          // sum of batch hashes, modulo HASH_MOD
    int64_t totalDebit = 0;         // cents
    int64_t totalCredit = 0;        // cents
};

enum class AnalysisStatus { Pass, Warn, Fail };
std::u16string_view statusName(AnalysisStatus s);  // "pass", "warn", "fail"

// Counts, money and status of one analysis.
struct AnalysisSummary {
    AnalysisStatus status = AnalysisStatus::Pass;  // fail with any error, warn with any warning, else pass
    int64_t errors = 0;            // issues of severity error
    int64_t warnings = 0;          // issues of severity warning
    int64_t infos = 0;             // issues of severity info
    int64_t batchCount = 0;        // number of batches
    int64_t entryCount = 0;        // every parsed entry
    int64_t addendaCount = 0;      // addenda of every parsed entry
    int64_t creditCount = 0;       // entries with a listed credit code and a valid amount
    int64_t debitCount = 0;        // entries with a listed debit code and a valid amount
    int64_t prenotes = 0;          // such entries whose code is a prenote
    int64_t totalCreditCents = 0;  // their credit amounts
    int64_t totalDebitCents = 0;   // their debit amounts
    int64_t netCents = 0;          // totalCreditCents - totalDebitCents
};

struct AnalysisResult {
    std::shared_ptr<const std::u16string> text;    // the analysed text, owned; `lines` point into it
    std::shared_ptr<const std::u16string> padded;  // each distinct record shorter than 94, blank-filled once; records point into it
    LineEnding lineEnding = LineEnding::None;      // as detected by splitRecords
    std::vector<std::u16string_view> lines;        // the records exactly as split (any length)
    int32_t lineCount = 0;                         // number of records, padding and trailing records included
    std::optional<ParsedRecord> fileHeader;        // the first File Header before the File Control
    std::vector<ParsedBatch> batches;              // every Batch Header before the File Control, in file order
    std::optional<ParsedRecord> fileControl;       // the first type-9 record that is not padding
    int32_t paddingLines = 0;                      // records whose normalised text is 94 "9"s, anywhere
    IssueList issues;                              // every finding: errors, warnings, infos; then by line
    std::optional<FileTotals> computed;            // file totals; only when a File Control was found
    AnalysisSummary summary;                       // counts, money totals and status
};

// Analyses `text` (copied into the result). `today` is the local calendar date
// that effective dates are compared with; without it that comparison is not made.
AnalysisResult analyzeAch(std::u16string_view text, std::optional<CalendarDate> today = std::nullopt);
// The same, taking over `text` without copying it (for very large inputs).
AnalysisResult analyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today = std::nullopt);

// The analysis, or when memory ran out on the way, the plain sentence that says
// so (the memory taken is given back; nothing else is left behind).
struct AnalysisAttempt {
    std::optional<AnalysisResult> result;
    std::u16string_view failure;  // empty when `result` holds the analysis
};
AnalysisAttempt tryAnalyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today = std::nullopt);
// That sentence.
std::u16string_view analysisOutOfMemoryMessage();

// The batches' distinct trimmed Effective Entry Dates, in order of first appearance.
std::vector<std::u16string_view> distinctEffectiveDates(const AnalysisResult& result);

// The calendar date that the machine's local time zone shows at `unixSeconds`.
CalendarDate localCalendarDate(int64_t unixSeconds);
// The local calendar date now.
CalendarDate localToday();

}  // namespace quillmere

// The result of an analysis: the parsed file, the sorted findings and a
// summary, and the reading of its records on request (the analysis itself is
// `analyzeAch`, in analyze.hpp).
//
// The result holds the text once (`AchText`: its bytes when all ASCII, else
// UTF-16) and, for the rest, only places in it and small numbers: 4 bytes per
// record for where it lies, one small row per batch and per entry (an entry's
// addenda are the records that follow it). Records are read on request as
// `ParsedRecord` values that hold their own 94 units, so the result can be
// moved or copied freely; views read from a `ParsedRecord` live as long as it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/issue.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"

namespace quillmere {

// One record, read from the text: its 94 units (cut, or blank-filled when the
// record is shorter), its line and the layout it is cut with. Field values are
// cut on request; views into them live as long as this value.
struct ParsedRecord {
    int32_t line = 0;                      // 1-based line
    const RecordLayout* layout = nullptr;  // the layout the record is cut with
    uint32_t origin = 0;                   // where the record starts in the analysed text
    uint32_t written = 0;                  // units taken from the text (at most 94; the rest are blanks)
    std::array<char16_t, RECORD_LENGTH> units{};

    // The normalised record: exactly 94 code units.
    std::u16string_view text() const { return {units.data(), units.size()}; }
    // The field as written (untrimmed, full width); empty when the layout lacks `key`.
    std::u16string_view raw(std::u16string_view key) const;
    // The field trimmed of the white-space set; empty when the layout lacks `key`.
    std::u16string_view value(std::u16string_view key) const;
    // Whether the record's layout has a field with this key.
    bool has(std::u16string_view key) const;
    // The same by field definition (columns only; any layout's definition may be used).
    std::u16string_view raw(const FieldDef& f) const {
        const auto start = static_cast<size_t>(f.start - 1);
        if (start >= units.size()) return {};
        return text().substr(start, static_cast<size_t>(f.width()));
    }
    std::u16string_view value(const FieldDef& f) const { return trimAll(raw(f)); }
};

// An addenda record, cut with ADDENDA_05, ADDENDA_RETURN or ADDENDA_GENERIC.
using ParsedAddenda = ParsedRecord;

// One Entry Detail and what the entry check worked out for it. Its record is
// `AnalysisResult::record(entry)`; its routing number is columns 4-12 of it.
struct ParsedEntry {
    static constexpr int64_t kNoAmount = -1;  // an Amount of 10 digits is never negative
    static constexpr uint8_t kUnlisted = 0xFF;

    // 16 bytes an entry: the amount (at most 9,999,999,999, 34 bits), the code's
    // row and the layout (ctx, iat) share one word.
    int32_t line = 0;                 // line of the Entry Detail
    uint32_t addendaCount = 0;        // its addenda: mostly the records on lines line + 1 .. line + addendaCount
                                      // (see AnalysisResult::spreadEntries for the rest)
    int64_t amount : 48 = kNoAmount;  // cents, when the Amount is exactly 10 digits
    int64_t txIndex : 9 = kUnlisted;  // index in transactionCodes() of the code as written
    int64_t ctx : 2 = 0;              // 1: cut with ENTRY_DETAIL_CTX (its batch is "CTX"), 0: ENTRY_DETAIL
    int64_t iat : 2 = 0;              // 1: cut with ENTRY_DETAIL_IAT (its batch is "IAT")

    // TRANSACTION_CODES row of the code as written; null when unlisted.
    const TransactionCodeInfo* tx() const;
    // Amount when exactly 10 digits; nothing (missing) otherwise.
    std::optional<int64_t> amountCents() const {
        return amount == kNoAmount ? std::nullopt : std::optional<int64_t>(amount);
    }
    const RecordLayout& layout() const { return iat ? ENTRY_DETAIL_IAT : ctx ? ENTRY_DETAIL_CTX : ENTRY_DETAIL; }
};
static_assert(sizeof(ParsedEntry) == 16, "an entry row is 16 bytes");

// Figures worked out from one batch's records (present once its Batch Control is read).
struct BatchTotals {
    int64_t entryAddendaCount = 0;  // entries plus all their addenda
    int64_t entryHash = 0;          // sum of 8-digit RDFI identifications, modulo HASH_MOD
    int64_t totalDebit = 0;         // cents of listed debit codes with valid amounts
    int64_t totalCredit = 0;        // cents of listed credit codes with valid amounts
    int64_t entryCount = 0;         // number of entries
};

// One batch in file order. Its header is `AnalysisResult::header(batch)`, its
// entries `AnalysisResult::entriesOf(batch)`.
struct ParsedBatch {
    int32_t line = 0;         // line of its Batch Header
    int32_t controlLine = 0;  // line of its Batch Control; 0 when none closed the batch
    uint32_t firstEntry = 0;  // its entries are AnalysisResult::entries[firstEntry, firstEntry + entryCount)
    uint32_t entryCount = 0;
    int32_t totalsIndex = -1;  // index of its computed totals in AnalysisResult::batchTotals; -1 when none

    bool hasControl() const { return controlLine > 0; }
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
    int64_t errors = 0;                            // issues of severity error
    int64_t warnings = 0;                          // issues of severity warning
    int64_t infos = 0;                             // issues of severity info
    int64_t batchCount = 0;                        // number of batches
    int64_t entryCount = 0;                        // every parsed entry
    int64_t addendaCount = 0;                      // addenda of every parsed entry
    int64_t creditCount = 0;                       // entries with a listed credit code and a valid amount
    int64_t debitCount = 0;                        // entries with a listed debit code and a valid amount
    int64_t prenotes = 0;                          // such entries whose code is a prenote
    int64_t totalCreditCents = 0;                  // their credit amounts
    int64_t totalDebitCents = 0;                   // their debit amounts
    int64_t netCents = 0;                          // totalCreditCents - totalDebitCents
};

struct AnalysisResult {
    std::shared_ptr<const AchText> text;       // the analysed text, held once
    LineEnding lineEnding = LineEnding::None;  // as detected by the split
    LineTable lines;                           // where each record lies in `text` (any length)
    int32_t lineCount = 0;                     // number of records, padding and trailing records included
    std::optional<ParsedRecord> fileHeader;    // the first File Header before the File Control
    std::vector<ParsedBatch> batches;          // every Batch Header before the File Control, in file order
    std::vector<ParsedEntry> entries;          // every entry of every batch, in file order
    std::vector<BatchTotals> batchTotals;      // the totals of the batches that have a Batch Control
    // Entries whose addenda do not all follow them directly (padding, unknown
    // records or a File Header lie between): each one's line, ascending, and
    // where its addenda's lines begin in `spreadLines`. Empty in usual files.
    std::vector<std::pair<int32_t, uint32_t>> spreadEntries;
    std::vector<int32_t> spreadLines;         // the lines of those entries' addenda, in order
    std::optional<ParsedRecord> fileControl;  // the first type-9 record that is not padding
    int32_t paddingLines = 0;                 // records whose normalised text is 94 "9"s, anywhere
    IssueList issues;                         // every finding: errors, warnings, infos; then by line
    std::optional<FileTotals> computed;       // file totals; only when a File Control was found
    AnalysisSummary summary;                  // counts, money totals and status

    // ---- reading records on request ----
    // Record `index` (0-based) exactly as split, as UTF-16.
    std::u16string lineText(size_t index) const;
    // The record on `line` (1-based), normalised to 94 units and cut with `layout`.
    ParsedRecord record(int32_t line, const RecordLayout& layout) const;
    ParsedRecord header(const ParsedBatch& batch) const { return record(batch.line, BATCH_HEADER); }
    std::optional<ParsedRecord> control(const ParsedBatch& batch) const;
    std::span<const ParsedEntry> entriesOf(const ParsedBatch& batch) const {
        return std::span<const ParsedEntry>(entries).subspan(batch.firstEntry, batch.entryCount);
    }
    ParsedRecord record(const ParsedEntry& entry) const { return record(entry.line, entry.layout()); }
    // The line of the entry's `k`th addenda (0-based).
    int32_t addendaLine(const ParsedEntry& entry, uint32_t k) const;
    // The entry's `k`th addenda (0-based), cut with the layout its type code names.
    ParsedRecord addenda(const ParsedEntry& entry, uint32_t k) const;
    // Columns 4-12 of the entry as written (9 units), valid or not.
    std::u16string routing(const ParsedEntry& entry) const;
    // The batch's totals worked out from its records; nothing without a Batch Control.
    const BatchTotals* totals(const ParsedBatch& batch) const {
        return batch.totalsIndex < 0 ? nullptr : &batchTotals[static_cast<size_t>(batch.totalsIndex)];
    }
    // The Effective Entry Date when it is a valid YYMMDD date.
    std::optional<CalendarDate> effectiveDate(const ParsedBatch& batch) const;
};

// The layout an addenda record is cut with, by its type code (columns 2-3).
const RecordLayout& addendaLayout(std::u16string_view record);

// The batches' distinct trimmed Effective Entry Dates, in order of first appearance.
std::vector<std::u16string> distinctEffectiveDates(const AnalysisResult& result);

}  // namespace quillmere

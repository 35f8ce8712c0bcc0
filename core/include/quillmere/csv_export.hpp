// The entries and issues of an analysis written as CSV text: the whole
// exports, their rows one batch or a run of issues at a time (which the
// exports in parts of csv_parts.hpp write as UTF-8 bytes), and the one rule
// every cell goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"

namespace quillmere {

struct EntriesCsvOptions {
    bool maskAccounts = false;  // write account numbers through maskAccount
};

// One row per entry of every batch (15 columns), header row first, CR LF after every row.
std::u16string entriesToCsv(const AnalysisResult& result, EntriesCsvOptions options = {});
// One row per issue in the result's order (6 columns), header row first, CR LF after every row.
std::u16string issuesToCsv(const AnalysisResult& result);
// The same with the header row and the issues [from, from + count) only.
std::u16string issuesToCsv(const AnalysisResult& result, size_t from, size_t count);

// One cell as it goes into a row: formula guard (a leading = + - @ tab or CR
// gets an apostrophe in front), then quoting when it holds a quote, comma or LF.
std::u16string csvCell(std::u16string_view value);
// Appends the same to `out` without a temporary.
void appendCsvCell(std::u16string& out, std::u16string_view value);

// An amount as the entries CSV and the entry search write it: plain dollars, a
// point and two digits of cents, no grouping, no sign of currency (245075 -> "2450.75").
std::u16string plainDollars(int64_t cents);

// ---- The rows ------------------------------------------------------------------
// The whole exports (as UTF-16 text) and their parts (as UTF-8 bytes) write
// every row through these. `Out` is std::u16string or Utf8Writer.

// The entries CSV's header row.
template <class Out>
void appendEntriesCsvHeader(Out& out);
// The rows of `batch`'s entries [from, from + count), clipped to its entries;
// they stop after the row that brings `out` to `untilSize` units or more.
// Returns the rows written.
template <class Out>
size_t appendEntriesCsvRows(Out& out, const AnalysisResult& result, const ParsedBatch& batch, size_t from, size_t count,
                            EntriesCsvOptions options, size_t untilSize = SIZE_MAX);

// The issues CSV's header row.
template <class Out>
void appendIssuesCsvHeader(Out& out);
// The rows of the issues [from, end), clipped to the issues, in the same way.
template <class Out>
size_t appendIssuesCsvRows(Out& out, const AnalysisResult& result, size_t from, size_t end,
                           size_t untilSize = SIZE_MAX);

}  // namespace quillmere

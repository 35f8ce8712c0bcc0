// CSV in and out: the entries and issues of an analysis written as CSV text,
// and the lenient reader of comma-separated payment lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The widest row a payment list may have. A wider one is no payment list, and
// the screens would have to offer every one of its columns in their selects.
inline constexpr size_t MAX_CSV_COLUMNS = 1000;

// A CSV text read into its first retained row and the rows after it; every
// cell is trimmed and rows whose cells are all empty are dropped.
// A text with a retained row of more than MAX_CSV_COLUMNS cells is refused:
// `refusal` holds the message naming that row, and `headers` and `rows` are
// empty. The reading stops at the end of that row.
// `rowLines` holds the line of the file on which each row starts (1-based,
// blank lines and line breaks inside quoted cells counted), for messages that
// name a row by where the user finds it.
struct CsvTable {
    std::vector<std::u16string> headers;
    std::vector<std::vector<std::u16string>> rows;
    std::vector<uint32_t> rowLines;
    std::u16string refusal;
};

CsvTable parseCsv(std::u16string_view text);

// The sentences of a CSV table that ran out of memory (the WebAssembly heap is
// bounded): while it was read, and while rows the page sent were kept with it.
inline constexpr std::u16string_view CSV_TOO_LARGE_TO_READ = u"This CSV file is too large to read into memory.";
inline constexpr std::u16string_view CSV_ROWS_DO_NOT_FIT = u"These rows do not fit in the core's memory.";

// The built-in demo payment list (header and five rows, LF-separated).
extern const std::u16string_view SAMPLE_CSV;

}  // namespace quillmere

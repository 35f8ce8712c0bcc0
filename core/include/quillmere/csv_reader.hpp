// The lenient reader of comma-separated payment lists, and the built-in demo list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The widest row a payment list may have. A wider one is no payment list, and
// the screens would have to offer every one of its columns in their selects.
inline constexpr size_t MAX_CSV_COLUMNS = 1000;

// A CSV text read into its first retained row and the rows after it; every
// cell is trimmed and rows whose cells are all empty are dropped.
// A text with a retained row of more than MAX_CSV_COLUMNS cells is refused:
// `refusal` holds the message naming that row by its line, and `headers` and
// `rows` are empty. The reading stops at the end of that row.
// `rowLines` holds the line of the file on which each row starts (1-based,
// blank lines and line breaks inside quoted cells counted), for messages that
// name a row by where the user finds it; it is empty for rows that were not
// read from a text (rows the page sends).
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

// The rows of the entries and issues CSV, written batch by batch or issue by
// issue: the whole exports (as UTF-16 text) and their parts (csv_parts.cpp, as
// UTF-8 bytes) write every row through these. `Out` is std::u16string or
// Utf8Writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/csv.hpp"

namespace quillmere {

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

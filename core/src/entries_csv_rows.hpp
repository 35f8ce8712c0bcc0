// The rows of the entries CSV, written batch by batch: the whole export and
// its parts (csv_parts.cpp) both write every row through these.
#pragma once

#include <cstddef>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/csv.hpp"

namespace quillmere {

// The header row.
void appendEntriesCsvHeader(std::u16string& out);
// The rows of `batch`'s entries [from, from + count), clipped to its entries.
void appendEntriesCsvRows(std::u16string& out, const AnalysisResult& result, const ParsedBatch& batch, size_t from,
                          size_t count, EntriesCsvOptions options);

}  // namespace quillmere

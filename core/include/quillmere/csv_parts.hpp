// The entries and issues CSV of an analysis written in parts, for exports too
// large to hold as one text: each part is a run of whole rows as UTF-8 bytes
// (the bytes a saved file holds), the first part starts with the header row,
// and the parts joined are exactly encodeUtf8 of entriesToCsv or issuesToCsv
// of the same analysis.
#pragma once

#include <cstddef>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/export_part.hpp"

namespace quillmere {

// Where the next part of the entries CSV starts: a batch and an entry in it.
struct EntriesCsvCursor {
    size_t batch = 0;
    size_t entry = 0;
};

// The rows of the entries from `at` on, until the part holds `maxBytes` bytes
// or more (at least one row, when one is left); `at` moves past them. A step
// is a row.
ExportPart entriesCsvPart(const AnalysisResult& result, EntriesCsvOptions options, EntriesCsvCursor& at,
                          size_t maxBytes);

// The rows of the issues from `from` on, in the same way; the header row comes
// first when `from` is 0.
ExportPart issuesCsvPart(const AnalysisResult& result, size_t& from, size_t maxBytes);

}  // namespace quillmere

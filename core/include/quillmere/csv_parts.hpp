// The entries and issues CSV of an analysis written in parts, for exports too
// large to hold as one text: each part is a run of whole rows, the first part
// starts with the header row, and the parts joined are exactly entriesToCsv or
// issuesToCsv of the same analysis.
#pragma once

#include <cstddef>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/csv.hpp"

namespace quillmere {

// Where the next part of the entries CSV starts: a batch and an entry in it.
struct EntriesCsvCursor {
    size_t batch = 0;
    size_t entry = 0;
};

// The rows of at most `maxEntries` entries (at least one) from `at` on; `at`
// moves past them. `done` tells whether the entries are all written.
struct CsvPart {
    std::u16string text;
    bool done = false;
};

CsvPart entriesCsvPart(const AnalysisResult& result, EntriesCsvOptions options, EntriesCsvCursor& at,
                       size_t maxEntries);

// The rows of the issues [from, from + count); the header row comes first when
// `from` is 0. `done` tells whether the part reaches the last issue.
CsvPart issuesCsvPart(const AnalysisResult& result, size_t from, size_t count);

}  // namespace quillmere

// The CSV exports in parts. A part is the whole export of a window of the
// analysis (the batches with a run of their entries, or a run of the issues),
// so every row is written by the one writer of csv_export.cpp; the header row
// of every part but the first is dropped.
#include "quillmere/csv_parts.hpp"

#include <algorithm>

namespace quillmere {

namespace {

// Removes the first row (the header) of a CSV text.
void dropHeaderRow(std::u16string& csv) {
    const size_t end = csv.find(u"\r\n");
    csv.erase(0, end == std::u16string::npos ? csv.size() : end + 2);
}

}  // namespace

CsvPart entriesCsvPart(const AnalysisResult& result, EntriesCsvOptions options, EntriesCsvCursor& at,
                       size_t maxEntries) {
    const bool first = at.batch == 0 && at.entry == 0;
    size_t room = std::max<size_t>(maxEntries, 1);
    AnalysisResult window;
    while (at.batch < result.batches.size() && room > 0) {
        const ParsedBatch& b = result.batches[at.batch];
        const size_t take = std::min(room, b.entries.size() - std::min(at.entry, b.entries.size()));
        if (take > 0) {
            ParsedBatch part;
            part.line = b.line;
            part.header = b.header;
            part.effectiveDate = b.effectiveDate;
            const auto begin = b.entries.begin() + static_cast<std::ptrdiff_t>(at.entry);
            part.entries.assign(begin, begin + static_cast<std::ptrdiff_t>(take));
            window.batches.push_back(std::move(part));
            room -= take;
            at.entry += take;
        }
        if (at.entry >= b.entries.size()) {
            at.batch += 1;
            at.entry = 0;
        }
    }
    CsvPart out{entriesToCsv(window, options), at.batch >= result.batches.size()};
    if (!first) dropHeaderRow(out.text);
    return out;
}

CsvPart issuesCsvPart(const AnalysisResult& result, size_t from, size_t count) {
    const size_t begin = std::min(from, result.issues.size());
    const size_t end = begin + std::min(count, result.issues.size() - begin);
    CsvPart out{issuesToCsv(result, begin, end - begin), end >= result.issues.size()};
    if (from > 0) dropHeaderRow(out.text);
    return out;
}

}  // namespace quillmere

// The CSV exports in parts. The entries' rows are written by the same writer
// as the whole export (entries_csv_rows.hpp), a run of them at a time; the
// issues' part is the whole export of a run of issues, its header row dropped
// on every part but the first.
#include "quillmere/csv_parts.hpp"

#include <algorithm>

#include "entries_csv_rows.hpp"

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
    CsvPart out;
    if (at.batch == 0 && at.entry == 0) appendEntriesCsvHeader(out.text);
    size_t room = std::max<size_t>(maxEntries, 1);
    while (at.batch < result.batches.size() && room > 0) {
        const ParsedBatch& b = result.batches[at.batch];
        const size_t take = std::min(room, b.entryCount - std::min<size_t>(at.entry, b.entryCount));
        appendEntriesCsvRows(out.text, result, b, at.entry, take, options);
        room -= take;
        at.entry += take;
        if (at.entry >= b.entryCount) {
            at.batch += 1;
            at.entry = 0;
        }
    }
    out.done = at.batch >= result.batches.size();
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

// The CSV exports in parts, written as UTF-8 bytes by the same row writers as
// the whole exports (csv_export.hpp), a run of rows at a time. A part's
// buffer is sized once for its budget, so writing it moves no byte twice.
#include "quillmere/csv_parts.hpp"

#include <algorithm>

#include "quillmere/csv_export.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

namespace {

// Room over the budget for the row that crosses it.
constexpr size_t ROW_ROOM = 64 * 1024;

}  // namespace

ExportPart entriesCsvPart(const AnalysisResult& result, EntriesCsvOptions options, EntriesCsvCursor& at,
                          size_t maxBytes) {
    maxBytes = std::max<size_t>(maxBytes, 1);
    Utf8Writer out(maxBytes + ROW_ROOM);
    ExportPart part;
    if (at.batch == 0 && at.entry == 0) appendEntriesCsvHeader(out);
    while (at.batch < result.batches.size() && (part.steps == 0 || out.size() < maxBytes)) {
        const ParsedBatch& b = result.batches[at.batch];
        const size_t left = b.entryCount - std::min<size_t>(at.entry, b.entryCount);
        const size_t rows = appendEntriesCsvRows(out, result, b, at.entry, left, options, maxBytes);
        part.steps += rows;
        at.entry += rows;
        if (at.entry >= b.entryCount) {
            at.batch += 1;
            at.entry = 0;
        }
    }
    part.bytes = out.take();
    part.done = at.batch >= result.batches.size();
    return part;
}

ExportPart issuesCsvPart(const AnalysisResult& result, size_t& from, size_t maxBytes) {
    maxBytes = std::max<size_t>(maxBytes, 1);
    Utf8Writer out(maxBytes + ROW_ROOM);
    if (from == 0) appendIssuesCsvHeader(out);
    const size_t rows = appendIssuesCsvRows(out, result, from, result.issues.size(), maxBytes);
    from += rows;
    return {out.take(), rows, from >= result.issues.size()};
}

}  // namespace quillmere

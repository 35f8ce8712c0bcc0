// The issues by line and the batch that holds a line.
#include "quillmere/line_index.hpp"

#include <algorithm>
#include <iterator>

namespace quillmere {

// Groups issue numbers by line with a counting sort and tells which batch a line falls in. One
// array marks where each line's run begins, the other holds the issue numbers, and issuesOnLine
// slices out one run. For batches, batchLastLines must run first on the same result, because
// secOfLine needs those end lines to reject lines outside a batch.
LineIssueIndex indexIssuesByLine(const AnalysisResult& result) {
    LineIssueIndex out;
    const auto& issues = result.issues;
    const size_t lines = static_cast<size_t>(result.lineCount) + 2;
    const auto lineOf = [lines, &issues](size_t k) -> std::optional<size_t> {
        const std::optional<int32_t> line = issues.line(k);
        // Issues with no line, or one outside 0 to lineCount + 1, stay out of the index.
        if (!line || *line < 0 || static_cast<size_t>(*line) >= lines) return std::nullopt;
        return static_cast<size_t>(*line);
    };
    out.start.assign(lines + 1, 0);
    for (size_t k = 0; k < issues.size(); ++k)
        if (const auto n = lineOf(k)) ++out.start[*n + 1];
    for (size_t n = 1; n <= lines; ++n) out.start[n] += out.start[n - 1];
    out.index.resize(out.start[lines]);
    // Positions advance in a copy so that start stays intact.
    std::vector<uint32_t> fill(out.start.begin(), out.start.end() - 1);
    for (size_t k = 0; k < issues.size(); ++k)
        if (const auto n = lineOf(k)) out.index[fill[*n]++] = static_cast<uint32_t>(k);
    return out;
}

std::span<const uint32_t> issuesOnLine(const LineIssueIndex& index, int32_t line) {
    // The final start only closes the last run, so it is not a line itself.
    if (line < 0 || static_cast<size_t>(line) + 1 >= index.start.size()) return {};
    const auto n = static_cast<size_t>(line);
    return std::span<const uint32_t>(index.index).subspan(index.start[n], index.start[n + 1] - index.start[n]);
}

int32_t lastLineOf(const AnalysisResult& result, const ParsedBatch& b) {
    if (b.hasControl()) return b.controlLine;
    const auto entries = result.entriesOf(b);
    if (entries.empty()) return b.line;
    return entries.back().line + static_cast<int32_t>(entries.back().addendaCount);
}

std::vector<int32_t> batchLastLines(const AnalysisResult& result) {
    std::vector<int32_t> out;
    out.reserve(result.batches.size());
    for (const ParsedBatch& b : result.batches) out.push_back(lastLineOf(result, b));
    return out;
}

std::u16string secOfLine(const AnalysisResult& result, std::span<const int32_t> lastLines, int32_t line) {
    const auto& batches = result.batches;
    // The last batch that starts at or before the line; batches are in file order.
    auto it = std::upper_bound(batches.begin(), batches.end(), line,
                               [](int32_t l, const ParsedBatch& b) { return l < b.line; });
    if (it == batches.begin()) return {};
    const auto k = static_cast<size_t>(std::prev(it) - batches.begin());
    if (k >= lastLines.size() || line > lastLines[k]) return {};
    return std::u16string(result.header(batches[k]).value(field<BATCH_HEADER, u"secCode">()));
}

}  // namespace quillmere

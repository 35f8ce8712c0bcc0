// Reading an analysis by line, as the raw view and the record detail do: the
// findings on one line and the SEC code of the batch that holds a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quillmere/analyze.hpp"

namespace quillmere {

// The issues of each line: the indices (into `AnalysisResult::issues`) of line
// n's issues are index[start[n] .. start[n + 1]), in the issues' sorted order.
struct LineIssueIndex {
    std::vector<uint32_t> start;
    std::vector<uint32_t> index;
};

LineIssueIndex indexIssuesByLine(const AnalysisResult& result);

// The indices of the issues on `line` (1-based); none for a line outside the file.
std::span<const uint32_t> issuesOnLine(const LineIssueIndex& index, int32_t line);

// The last line that belongs to a batch: its Batch Control, else the last
// addenda of its last entry, else its last entry, else its header.
int32_t lastLineOf(const AnalysisResult& result, const ParsedBatch& batch);

// lastLineOf for every batch, in file order.
std::vector<int32_t> batchLastLines(const AnalysisResult& result);

// The SEC code of the batch that holds `line`, or empty text outside every
// batch. `lastLines` is batchLastLines(result).
std::u16string secOfLine(const AnalysisResult& result, std::span<const int32_t> lastLines, int32_t line);

}  // namespace quillmere

// The possible-duplicate check of analyzeAch: entries that share routing,
// account, amount and transaction code.
#pragma once

#include "issue_sink.hpp"
#include "quillmere/analyze.hpp"

namespace quillmere {

// Raises one POSSIBLE_DUPLICATE warning per group of two or more entries with
// a valid, non-zero amount and the same key, on the group's second line.
void checkDuplicates(const AnalysisResult& r, IssueSink& add);

}  // namespace quillmere

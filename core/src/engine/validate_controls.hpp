// Control totals of batches and of the file, their comparison with the Batch
// Control and File Control records, and the blocking checks.
#pragma once

#include <cstdint>
#include <string_view>

#include "issue_sink.hpp"
#include "quillmere/analysis_result.hpp"

namespace quillmere {

// Compares the totals of `batch`, worked out by the walk from its entries as
// they were checked (`totals`), with its Batch Control `control`; `header` is
// its Batch Header. Gives the totals.
BatchTotals validateBatchControl(const AnalysisResult& result, const ParsedBatch& batch, const ParsedRecord& header,
                                 const ParsedRecord& control, const BatchTotals& totals, IssueSink& add);

// After the walk, when the file has a File Control: works out the file's totals
// into `result.computed`, compares them with the File Control and checks blocking.
void validateFileControl(AnalysisResult& result, IssueSink& add);

// Compares one control field as written with a computed figure: raises
// `format` when the field is not all digits, else `mismatch` when the figures
// differ. `label` names the figure in the message; `money` writes it as dollars.
void checkTotal(IssueSink& add, int32_t line, const FieldDef& field, std::u16string_view rawValue, int64_t computed,
                const IssueKind& mismatch, const IssueKind& format, std::u16string_view label, bool money);

}  // namespace quillmere

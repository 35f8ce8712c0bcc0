// Checks of the File Header and of every Batch Header, and the lower-case
// check shared with the Entry Details. Called by the walk of analyzeAch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "issue_sink.hpp"
#include "quillmere/analysis_result.hpp"

namespace quillmere {

// Checks the first File Header of the file.
void validateFileHeader(const ParsedRecord& header, int32_t line, IssueSink& add);

// Checks a Batch Header; `result` gives the File Header read so far. `today` is
// the local calendar date that effective dates must not precede (no check without it).
void validateBatchHeader(const ParsedRecord& header, int32_t line, IssueSink& add, const AnalysisResult& result,
                         std::optional<CalendarDate> today);

// Raises at most one LOWERCASE warning: the first field of type "AN" in layout
// order, other than those whose key is in `passOver`, that holds a letter a-z.
void checkLowercase(const ParsedRecord& record, const RecordLayout& layout, int32_t line, IssueSink& add,
                    std::initializer_list<std::u16string_view> passOver = {});

}  // namespace quillmere

// The analysis engine: `analyzeAch` splits an ACH text into records, walks
// them once, validates every record, batch and file total, and returns the
// parsed file, the sorted findings and a summary (the result model is in
// analysis_result.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/ach_text.hpp"
#include "quillmere/analysis_result.hpp"
#include "quillmere/field_values.hpp"

namespace quillmere {

// Analyses `text` (copied into the result; with `TextRoad::Auto` ASCII text is
// held as bytes). `today` is the local calendar date that effective dates are
// compared with; without it that comparison is not made.
AnalysisResult analyzeAch(std::u16string_view text, std::optional<CalendarDate> today = std::nullopt,
                          TextRoad road = TextRoad::Auto);
// The same, taking over `text` without copying it (for very large inputs).
AnalysisResult analyzeAchOwned(std::u16string&& text, std::optional<CalendarDate> today = std::nullopt,
                               TextRoad road = TextRoad::Auto);
// The same on a text already held.
AnalysisResult analyzeAchText(AchText&& text, std::optional<CalendarDate> today = std::nullopt);

// The same on a file's bytes, taken over: the text of
// analyzeAchText(AchText::fromFileBytes(bytes)), and the same analysis, with
// the check that the bytes are all ASCII made by the pass that splits them
// into records rather than by one of its own.
AnalysisResult analyzeFileBytes(TextBytes&& bytes, std::optional<CalendarDate> today = std::nullopt);

// The analysis, or when memory ran out on the way, the plain sentence that says
// so (the memory taken is given back; nothing else is left behind).
struct AnalysisAttempt {
    std::optional<AnalysisResult> result;
    std::u16string_view failure;  // empty when `result` holds the analysis
};
AnalysisAttempt tryAnalyzeAchText(AchText&& text, std::optional<CalendarDate> today = std::nullopt);
// The same on a text the caller shares with the analysis: when memory runs
// out, the caller still has it.
AnalysisAttempt tryAnalyzeAchText(std::shared_ptr<const AchText> text,
                                  std::optional<CalendarDate> today = std::nullopt);
// The same on a file's bytes, as analyzeFileBytes takes them.
AnalysisAttempt tryAnalyzeFileBytes(TextBytes&& bytes, std::optional<CalendarDate> today = std::nullopt);
// That sentence.
std::u16string_view analysisOutOfMemoryMessage();

// The calendar date that the machine's local time zone shows at `unixSeconds`.
CalendarDate localCalendarDate(int64_t unixSeconds);
// The local calendar date now.
CalendarDate localToday();

}  // namespace quillmere

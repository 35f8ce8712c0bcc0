// The analysis as the window makes it, for every command: a file's bytes
// through the core's file-bytes road, compared with a chosen day.
#pragma once

#include <optional>
#include <string>

#include "options.hpp"
#include "quillmere/analyze.hpp"

namespace cli {

// The day of --today (YYYY-MM-DD), or today on the local clock.
quillmere::CalendarDate dayOf(const ParsedOptions& options, const std::string& command);

// The analysis of `bytes` (taken over), read from `path`; a Failure (exit
// status 3) naming the file when memory runs out.
quillmere::AnalysisResult analyseBytes(quillmere::TextBytes&& bytes, const std::string& path,
                                       quillmere::CalendarDate today);

// How `check` prints one analysis.
enum class CheckOutput { Lines, Json, Quiet };
CheckOutput checkOutputOf(const ParsedOptions& options, const std::string& command);

// Prints the findings of `result` for the file shown as `name`.
void printAnalysis(const quillmere::AnalysisResult& result, const std::string& name, CheckOutput how);

}  // namespace cli

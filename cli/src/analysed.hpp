// The analysis as the window makes it, for every command: a file's bytes
// through the core's file-bytes road, compared with a chosen day.
#pragma once

#include <optional>
#include <string>

#include "options.hpp"
#include "quillmere/analyze.hpp"

namespace cli {

// YYYY-MM-DD of a day that exists, or nothing.
std::optional<quillmere::CalendarDate> parseDay(const std::string& text);

// The day of --today (YYYY-MM-DD), or today on the local clock.
quillmere::CalendarDate dayOf(const ParsedOptions& options, const std::string& command);

// The analysis of `bytes` (taken over), read from `path`; a Failure (exit
// status 3) naming the file when memory runs out.
quillmere::AnalysisResult analyseBytes(quillmere::TextBytes&& bytes, const std::string& path,
                                       quillmere::CalendarDate today);

// The analysis of the file at `path` as the window opens it: pain.001 XML is
// converted first (its messages on standard error when `tell`), anything else
// is ACH. A Failure names the file that cannot be read or converted.
quillmere::AnalysisResult analyseFile(const std::string& path, quillmere::CalendarDate today, bool tell);

// How `check` prints one analysis.
enum class CheckOutput { Lines, Json, Quiet };
CheckOutput checkOutputOf(const ParsedOptions& options, const std::string& command);

// Prints the findings of `result` for the file shown as `name`.
void printAnalysis(const quillmere::AnalysisResult& result, const std::string& name, CheckOutput how);

}  // namespace cli

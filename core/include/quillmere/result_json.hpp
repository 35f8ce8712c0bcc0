// The parts of an analysis result as JSON text, in the shape the page reads
// (member names of the result model): the page's core module hands rows across
// this way, one row at a time, and the native tools print the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere/analyze.hpp"
#include "quillmere/message_list.hpp"

namespace quillmere::json {

// Appends `s` as a JSON string (quoted, escaped).
void appendString(std::u16string& out, std::u16string_view s);
// A JSON array of strings.
std::u16string strings(std::span<const std::u16string> items);
std::u16string strings(std::span<const std::u16string_view> items);

// A JSON object written member by member, for the small structured answers
// the page reads: Object().number(u"length", n).strings(u"warnings", w).close().
class Object {
public:
    Object& number(std::u16string_view key, int64_t value);
    Object& boolean(std::u16string_view key, bool value);
    Object& string(std::u16string_view key, std::u16string_view value);
    // The text, or null when there is none.
    Object& stringOrNull(std::u16string_view key, const std::optional<std::u16string>& value);
    Object& strings(std::u16string_view key, std::span<const std::u16string> items);
    Object& strings(std::u16string_view key, std::span<const std::u16string_view> items);
    // A member whose value is JSON text already.
    Object& raw(std::u16string_view key, std::u16string_view json);
    std::u16string close();

private:
    void key(std::u16string_view key);
    std::u16string text_ = u"{";
};

// The answer of a tool (the repair, an edit, the reversal, the merge, the
// pain.001 conversion, the generator), one shape for all: "errors" (texts,
// empty on success), "warnings", "errorCount" and "warningCount" (every
// message, where a list keeps fewer texts), then the tool's own figures,
// added to the object given back:
//
//     toolResult(r.errors, r.warnings).number(u"length", n).close()
//
// `errorLimit` keeps the first so many error texts; the count stays whole.
Object toolResult(std::span<const std::u16string> errors, std::span<const std::u16string> warnings,
                  size_t errorLimit = SIZE_MAX);
// A tool that stops at its first error: no error, or that one.
Object toolResult(const std::optional<std::u16string>& error, std::span<const std::u16string> warnings);
// Messages kept and counted by a MessageList (as many texts as it keeps).
Object toolResult(const MessageList& errors, const MessageList& warnings);

// {"line":..,<key>:<trimmed>,..,"raw":{<key>:<as written>,..}}; `withLine` false
// leaves out the line (a Batch Header, whose batch holds it).
void appendRecord(std::u16string& out, const ParsedRecord& r, bool withLine = true);
void appendIssue(std::u16string& out, const Issue& i);
void appendSummary(std::u16string& out, const AnalysisSummary& s);
// An entry: its record's members, then "addenda", "txCode" (the code when the
// table lists it, else null), "routing", "amountCents" (null when missing).
// `e` is one of `r`'s entries.
void appendEntry(std::u16string& out, const AnalysisResult& r, const ParsedEntry& e);
// A batch without its entries: "line", "header", "control", "effectiveDate"
// ("YYYY-MM-DD" or null), "computed" (or null), "entryCount". `b` is one of `r`'s batches.
void appendBatch(std::u16string& out, const AnalysisResult& r, const ParsedBatch& b);

// The small parts of a result: lineEnding, lineCount, fileHeader, fileControl,
// paddingLines, computed, summary, batchCount, issueCount.
std::u16string head(const AnalysisResult& r);
// Every issue, in order, as one array.
std::u16string issues(const AnalysisResult& r);

}  // namespace quillmere::json

/*
 * Turns a file's bytes into an analysis and prints what it found. analyseFile asks fileKind which
 * way to go: pain.001 XML is converted to ACH text in memory and that text is analysed, anything
 * else passes through analyseBytes. The day from dayOf is handed to either way, so a caller can
 * use one day for several files. printAnalysis then writes lines or JSON to the shared standard
 * output buffer. A bad option or a file that gives no analysis leaves by exception, not by a
 * return value.
 */
#include "analysed.hpp"

#include <utility>

#include "console.hpp"
#include "exit_status.hpp"
#include "files.hpp"
#include "quillmere/file_kind.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/text.hpp"

namespace cli {

namespace {

// Reads s[at] and s[at + 1] unchecked, so the caller must have tested the length first.
bool twoDigits(const std::string& s, size_t at) {
    return s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' && s[at + 1] <= '9';
}

std::string decimal(int64_t n) { return std::to_string(n); }

// "1 error", "2 errors"; `plural` where the word has a form of its own.
std::string counted(int64_t n, const char* word, const char* plural = nullptr) {
    // Zero takes the plural as well: "0 errors", "0 batches".
    return decimal(n) + " " + (n == 1 ? word : plural ? plural : std::string(word) + "s");
}

void printLines(const quillmere::AnalysisResult& r, const std::string& name) {
    StdoutBuffer& o = out();
    // Each line is made as UTF-16 and written as UTF-8 in one step; the file's name and the
    // messages (which quote what the file holds) with their control characters made printable.
    std::u16string shown;
    // Made printable once, then reused at the head of each finding and of the summary line.
    appendPrintable(shown, quillmere::decodeUtf8Lenient(name, false));
    std::u16string line;
    for (size_t k = 0; k < r.issues.size(); ++k) {
        const quillmere::Issue i = r.issues[k];
        line.assign(shown);
        line.push_back(u':');
        // The place narrows as far as it is known: "a.ach:12:5-9: " with a line, start and end,
        // "a.ach:12:5: " when the end is absent or equals the start, "a.ach:12: " without a start,
        // and "a.ach: " without a line. A start without a line is not printed.
        if (i.line) {
            quillmere::appendDecimal(line, *i.line);
            line.push_back(u':');
            if (i.start) {
                quillmere::appendDecimal(line, *i.start);
                const int32_t end = i.end.value_or(*i.start);
                if (end != *i.start) {
                    line.push_back(u'-');
                    quillmere::appendDecimal(line, end);
                }
                line.push_back(u':');
            }
        }
        line.push_back(u' ');
        line.append(quillmere::severityName(i.severity));
        line.push_back(u' ');
        line.append(i.code);
        line.append(u": ");
        appendPrintable(line, i.message);
        line.push_back(u'\n');
        o.append(line);
    }
    const quillmere::AnalysisSummary& s = r.summary;
    // Printed even when there are no findings. The name is already printable here, so it is only
    // encoded.
    o.append(quillmere::encodeUtf8(shown) + ": " + quillmere::encodeUtf8(quillmere::statusName(s.status)) + ": " +
             counted(s.errors, "error") + ", " + counted(s.warnings, "warning") + ", " + counted(s.infos, "info") +
             " (" + counted(s.batchCount, "batch", "batches") + ", " + counted(s.entryCount, "entry", "entries") +
             ")\n");
}

// {"file":..,"status":..,"summary":{..},"issues":[..]} on one line, the
// issues written as the page's core writes them, a few at a time.
void printJson(const quillmere::AnalysisResult& r, const std::string& name) {
    namespace json = quillmere::json;
    std::u16string text = u"{\"file\":";
    json::appendString(text, quillmere::decodeUtf8Lenient(name, false));
    text.append(u",\"status\":");
    json::appendString(text, quillmere::statusName(r.summary.status));
    text.append(u",\"summary\":");
    json::appendSummary(text, r.summary);
    text.append(u",\"issues\":[");
    for (size_t i = 0; i < r.issues.size(); ++i) {
        if (i > 0) text.push_back(u',');
        json::appendIssue(text, r.issues[i]);
        // Handing over at 262,144 UTF-16 units keeps the text in memory small however many issues
        // there are. The comma depends on the index and not on `text` being empty, so clearing
        // between two issues loses no separator.
        if (text.size() >= (size_t{1} << 18)) {
            out().append(text);
            text.clear();
        }
    }
    text.append(u"]}\n");
    out().append(text);
}

}  // namespace

std::optional<quillmere::CalendarDate> parseDay(const std::string& s) {
    // The length is tested first because the fixed positions after it are read unchecked. The four
    // pairs at 0, 2, 5 and 8 cover every place that is not a dash, so "2026-1-05" fails on its
    // length and "2026-+1-05" on its digits.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !twoDigits(s, 0) || !twoDigits(s, 2) || !twoDigits(s, 5) ||
        !twoDigits(s, 8))
        return std::nullopt;
    // Each piece is known to be two or four digits, so stoi can neither throw nor overflow. The
    // month is tested before daysInMonth is asked about it.
    const quillmere::CalendarDate d{std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2))};
    // Only a day that exists: 2026-02-30 and 2100-02-29 are refused.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > quillmere::daysInMonth(d.year, d.month))
        return std::nullopt;
    return d;
}

// `command` serves only to name the right help page. A value that does not parse is refused; it
// never falls back to today.
quillmere::CalendarDate dayOf(const ParsedOptions& options, const std::string& command) {
    const auto given = options.value("--today");
    if (!given) return quillmere::localToday();
    const auto day = parseDay(*given);
    if (!day)
        throw usageError("--today takes a date written YYYY-MM-DD, not '" + *given + "' (see 'quillmere " + command +
                         " --help')");
    return *day;
}

quillmere::AnalysisResult analyseBytes(quillmere::TextBytes&& bytes, const std::string& path,
                                       quillmere::CalendarDate today) {
    // The bytes are given away here; `path` is used only to name the file in the message.
    quillmere::AnalysisAttempt a = quillmere::tryAnalyzeFileBytes(std::move(bytes), today);
    if (!a.result) throw Failure("cannot check " + shownName(path) + ": " + quillmere::encodeUtf8(a.failure));
    // The move is needed because `*a.result` is not a plain local variable: without it the whole
    // analysis would be copied.
    return std::move(*a.result);
}

quillmere::AnalysisResult analyseFile(const std::string& path, quillmere::CalendarDate today, bool tell) {
    quillmere::TextBytes bytes = readFileBytes(path);
    // The view borrows from `bytes`, so the kind must be settled before either branch moves them
    // away.
    if (quillmere::fileKind(path, std::string_view(bytes.data(), bytes.size())) != quillmere::FileKind::Pain001)
        return analyseBytes(std::move(bytes), path, today);
    // The findings that follow belong to the converted ACH text, so their line numbers count its
    // lines and not those of the XML.
    quillmere::ConversionResult c = quillmere::pain001ToAch(quillmere::fileText(std::move(bytes)).takeStr());
    // Told before the test for empty text, so the reasons are on the screen when the Failure is
    // thrown.
    if (tell) {
        noteMessages(c.errors, u"Error: ");
        noteMessages(c.warnings, u"Warning: ");
    }
    // Errors alone do not stop the analysis, only a conversion that gave no text. This Failure
    // carries kFail in place of the default status.
    if (c.text.empty()) throw Failure("cannot convert " + shownName(path) + " from ISO 20022 pain.001 XML", kFail);
    return quillmere::analyzeAchText(std::move(c.text), today);
}

CheckOutput checkOutputOf(const ParsedOptions& options, const std::string& command) {
    // Tested first, or --quiet would silently win over --json below.
    if (options.has("--json") && options.has("--quiet"))
        throw usageError("--json and --quiet cannot be used together (see 'quillmere " + command + " --help')");
    if (options.has("--quiet")) return CheckOutput::Quiet;
    return options.has("--json") ? CheckOutput::Json : CheckOutput::Lines;
}

void printAnalysis(const quillmere::AnalysisResult& result, const std::string& name, CheckOutput how) {
    // Quiet matches neither branch and prints nothing.
    if (how == CheckOutput::Lines) printLines(result, name);
    else if (how == CheckOutput::Json) printJson(result, name);
}

}  // namespace cli

// The analysis for the page. A file's text comes through the text builder (or
// is the text an edit holds) and is analysed here; the result then stays in C++ behind a numeric handle. Small
// parts go out as JSON, large parts (lines, batches, entries, issues) by index
// or by ranges of indices, and the page releases the handle when a new load
// replaces the analysis. Values cross as transfer.hpp describes.
#include <emscripten/bind.h>

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "analyses.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/entry_search.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/line_index.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/split.hpp"
#include "call_args.hpp"
#include "registry.hpp"
#include "transfer.hpp"

namespace quillmere::wasm {

namespace {

// ---- Analyses behind handles ------------------------------------------------

struct Analysis {
    AnalysisResult result;
    std::optional<LineIssueIndex> issuesByLine;  // built on first use
    std::optional<std::vector<int32_t>> batchLastLines;
};

Registry<Analysis>& analyses() {
    static Registry<Analysis> kept;
    return kept;
}

Analysis* find(uint32_t handle) { return analyses().find(handle); }

// Keeps a finished attempt under `handle` (a new one when 0); 0, with the
// failure's sentence in the out slot, when it failed.
uint32_t keep(AnalysisAttempt attempt, uint32_t handle) {
    if (!attempt.result) {
        textViewOut(attempt.failure);
        return 0;
    }
    Analysis a{std::move(*attempt.result), std::nullopt, std::nullopt};
    if (handle == 0) return analyses().put(std::move(a));
    analyses().putAt(handle, std::move(a));
    return handle;
}

// Analyses `text` on the page's local date `today` (no date comparison
// without one); 0 when memory ran out, with the sentence that says so in the
// out slot.
uint32_t analyzeKept(AchText&& text, std::optional<CalendarDate> today) {
    return keep(tryAnalyzeAchText(std::move(text), today), 0);
}

// Analyses the held text (a changed file an edit, the repair or the reversal
// made), where it is: the new text never crosses to the page and back. { now }.
uint32_t analyzeHeld(const std::string& json) {
    AchText text = takeHeld();
    // A text held as UTF-16 (the merge's, the reversal's) is held as bytes when all ASCII.
    if (!text.isAscii()) text = AchText::fromUnits(std::move(text).takeStr());
    return analyzeKept(std::move(text), CallArgs::parse(json).date());
}

void release(uint32_t handle) { analyses().release(handle); }

// The sentence of an analysis that ran out of memory, for a failure that came
// before the analysis (while the text streamed in).
uint32_t outOfMemory() { return textViewOut(analysisOutOfMemoryMessage()); }

// Analyses the file the page wrote into buffer `file` (transfer.hpp), taken
// over where it is: no copy when it is all ASCII, and the check that it is
// made by the split.
uint32_t analyzeFile(std::optional<CalendarDate> today, uint32_t file) {
    return keep(tryAnalyzeFileBytes(takeFileBytes(file), today), 0);
}

// Analyses the text sent, taken over as the text builder kept it, or, with
// "file", the file written into that buffer: { now, file }.
uint32_t analyzeText(const std::string& json) {
    const CallArgs args = CallArgs::parse(json);
    if (args.has("file")) return analyzeFile(args.date(), args.count("file"));
    return analyzeKept(takeAchText(), args.date());
}

// ---- Warming the compiled code -------------------------------------------------

// `value` as `width` decimal digits at `at` of `record`.
void putDigits(std::string& record, size_t at, size_t width, uint64_t value) {
    for (size_t i = width; i-- > 0; value /= 10) record[at + i] = static_cast<char>('0' + value % 10);
}

// A small file that takes the analysis down the roads a large valid file
// takes: `batches` batches of `entries` entries, every tenth entry with an
// addenda, each entry with its own amount and trace number (so none is a
// duplicate of another). The controls' counts and totals are not made to
// match: a few findings do no harm here.
std::string warmUpFile(uint32_t batches, uint32_t entries) {
    static constexpr std::string_view fileHeader =
        "101 02100002112345678902611270915A094101JPMORGAN CHASE         ACME WIDGETS INC               ";
    static constexpr std::string_view batchHeader =
        "5220ACME WIDGETS INC                    1234567890PPDPAYROLL         261201   1021000020000001";
    static constexpr std::string_view entry =
        "622021000021000123456789     0000245075EMP0001        ALICE JOHNSON           0021000020000001";
    static constexpr std::string_view addenda =
        "705INV 20931 NET30 PO 4471                                                         00010000006";
    static constexpr std::string_view batchControl =
        "822000000500645071770000000000000000008435401234567890                         021000020000001";
    static constexpr std::string_view fileControl =
        "9000002000002000000080069208138000001250000000002093540                                       ";
    std::string out;
    out.reserve(95 * (2 + batches * (2 + entries + entries / 10)));
    const auto line = [&](std::string_view record) { out.append(record).push_back('\n'); };
    line(fileHeader);
    uint64_t trace = 0;
    std::string record;
    for (uint32_t b = 1; b <= batches; ++b) {
        record = batchHeader;
        putDigits(record, 87, 7, b);
        line(record);
        for (uint32_t e = 0; e < entries; ++e) {
            record = entry;
            const bool withAddenda = e % 10 == 9;
            putDigits(record, 29, 10, ++trace);
            record[78] = withAddenda ? '1' : '0';
            putDigits(record, 87, 7, trace);
            line(record);
            if (withAddenda) {
                record = addenda;
                putDigits(record, 87, 7, trace);
                line(record);
            }
        }
        record = batchControl;
        putDigits(record, 87, 7, b);
        line(record);
    }
    line(fileControl);
    return out;
}

// Analyses a small file once and lets it go. A WebAssembly engine first runs a
// function in quickly made baseline code and makes optimised code for it, in
// the background, once it has run for a while; a call that is under way stays
// in the baseline code until it returns. An analysis is one long call, so the
// first file analysed would run in baseline code from start to end (in
// Chromium and node about twice as slow). The page calls this when the module
// is ready, so that the optimised code exists before the first file arrives.
void warmUp() {
    const std::string text = warmUpFile(20, 100);
    (void)tryAnalyzeAchText(AchText::fromAscii(text), CalendarDate{2026, 11, 27});
}

}  // namespace

const AnalysisResult* analysisByHandle(uint32_t handle) {
    const Analysis* a = find(handle);
    return a ? &a->result : nullptr;
}

std::shared_ptr<AchText> releaseForRewrite(uint32_t handle) {
    const Analysis* a = find(handle);
    if (a == nullptr || !a->result.text) return nullptr;
    // The analysis made its text a mutable object (analyzeAchText); it and its
    // findings share it, and nothing else does.
    std::shared_ptr<AchText> text = std::const_pointer_cast<AchText>(a->result.text);
    analyses().release(handle);
    return text;
}

uint32_t keepAnalysis(std::shared_ptr<const AchText> text, std::optional<CalendarDate> today, uint32_t handle) {
    return keep(tryAnalyzeAchText(std::move(text), today), handle);
}

namespace {

uint32_t head(uint32_t handle) {
    const Analysis* a = find(handle);
    return textOut(a ? json::head(a->result) : u"null");
}

uint32_t line(uint32_t handle, uint32_t index) {
    const Analysis* a = find(handle);
    if (!a || index >= a->result.lines.size()) return textOut({});
    const LineTable& lines = a->result.lines;
    return textViewOut(*a->result.text, lines.start(index), lines.length(index));
}

// A JSON array of the items [from, from + count) of `items`, written by `append`.
template <class Items, class F>
uint32_t rangeJson(const Items& items, uint32_t from, uint32_t count, F append) {
    std::u16string out = u"[";
    const size_t end = std::min<size_t>(items.size(), static_cast<size_t>(from) + count);
    for (size_t i = from; i < end; ++i) {
        if (i > from) out.push_back(u',');
        append(out, items[i]);
    }
    out.push_back(u']');
    return textOut(std::move(out));
}

uint32_t issues(uint32_t handle, uint32_t from, uint32_t count) {
    static const IssueList none;
    const Analysis* a = find(handle);
    return rangeJson(a ? a->result.issues : none, from, count,
                     [](std::u16string& out, const Issue& i) { json::appendIssue(out, i); });
}

uint32_t batches(uint32_t handle, uint32_t from, uint32_t count) {
    static const std::vector<ParsedBatch> none;
    const Analysis* a = find(handle);
    return rangeJson(a ? a->result.batches : none, from, count,
                     [&](std::u16string& out, const ParsedBatch& b) { json::appendBatch(out, a->result, b); });
}

uint32_t entries(uint32_t handle, uint32_t batch, uint32_t from, uint32_t count) {
    const Analysis* a = find(handle);
    const bool ok = a && batch < a->result.batches.size();
    const std::span<const ParsedEntry> items =
        ok ? a->result.entriesOf(a->result.batches[batch]) : std::span<const ParsedEntry>();
    return rangeJson(items, from, count,
                     [&](std::u16string& out, const ParsedEntry& e) { json::appendEntry(out, a->result, e); });
}

uint32_t effectiveDates(uint32_t handle) {
    const Analysis* a = find(handle);
    return textOut(json::strings(a ? distinctEffectiveDates(a->result) : std::vector<std::u16string>{}));
}

// The indices (into the sorted issue list) of the issues on one line.
uint32_t lineIssues(uint32_t handle, int32_t line) {
    Analysis* a = find(handle);
    if (!a) return intsOut(std::vector<int32_t>{});
    if (!a->issuesByLine) a->issuesByLine = indexIssuesByLine(a->result);
    const auto found = issuesOnLine(*a->issuesByLine, line);
    return intsOut(std::vector<int32_t>(found.begin(), found.end()));
}

uint32_t lineSec(uint32_t handle, int32_t line) {
    Analysis* a = find(handle);
    if (!a) return textOut({});
    if (!a->batchLastLines) a->batchLastLines = batchLastLines(a->result);
    return textOut(secOfLine(a->result, *a->batchLastLines, line));
}

// Pairs of batch index and entry index of the entries matching the query sent
// (trimmed and lower-cased by the page); at most `limit` when `limit` > 0.
uint32_t search(uint32_t handle, uint32_t limit) {
    const std::u16string query = takeText();
    const Analysis* a = find(handle);
    if (!a) return intsOut(std::vector<int32_t>{});
    const std::vector<EntryRef> hits = searchEntries(a->result, query, limit);
    return intsOut(std::span<const int32_t>(reinterpret_cast<const int32_t*>(hits.data()), hits.size() * 2));
}

bool entryMatchesQuery(uint32_t handle, uint32_t batch, uint32_t entry) {
    const std::u16string query = takeText();
    const Analysis* a = find(handle);
    if (!a || batch >= a->result.batches.size()) return false;
    const ParsedBatch& b = a->result.batches[batch];
    if (entry >= b.entryCount) return false;
    const ParsedRecord header = a->result.header(b);
    return entryMatches(a->result, a->result.entriesOf(b)[entry], header.value(u"companyName"), query);
}

// The analysed text itself, viewed in place (bytes on the ASCII road).
uint32_t text(uint32_t handle) {
    const Analysis* a = find(handle);
    return a && a->result.text ? textViewOut(*a->result.text, 0, a->result.text->size()) : textOut({});
}

// ---- CSV ---------------------------------------------------------------------

// Reads the text sent as CSV: {"headers":[..],"rows":[[..],..]}, or
// {"refusal":".."} for a text the reader refused.
uint32_t parseCsvText() {
    const std::u16string text = takeText();
    const CsvTable t = parseCsv(text);
    if (!t.refusal.empty()) return textOut(json::Object().string(u"refusal", t.refusal).close());
    std::u16string out;
    out.reserve(text.size() + 64);
    out.append(u"{\"headers\":");
    out.append(json::strings(t.headers));
    out.append(u",\"rows\":[");
    for (size_t r = 0; r < t.rows.size(); ++r) {
        if (r > 0) out.push_back(u',');
        out.append(json::strings(t.rows[r]));
    }
    out.append(u"]}");
    return textOut(std::move(out));
}

uint32_t sampleCsv() { return textViewOut(SAMPLE_CSV); }

uint32_t entriesCsv(uint32_t handle, bool maskAccounts) {
    const Analysis* a = find(handle);
    return textOut(a ? entriesToCsv(a->result, {maskAccounts}) : std::u16string());
}

uint32_t issuesCsv(uint32_t handle) {
    const Analysis* a = find(handle);
    return textOut(a ? issuesToCsv(a->result) : std::u16string());
}

// ---- Helpers on short texts --------------------------------------------------

// {"lineEnding":..,"issues":[..],"ranges":[offset,length,..]}: the records of
// the text sent, as offsets and lengths in code units.
uint32_t split() {
    const std::u16string text = takeText();
    const SplitResult s = splitRecords(text);
    std::u16string out = u"{\"lineEnding\":";
    json::appendString(out, lineEndingName(s.lineEnding));
    out.append(u",\"issues\":[");
    for (size_t i = 0; i < s.issues.size(); ++i) {
        if (i > 0) out.push_back(u',');
        json::appendIssue(out, s.issues[i]);
    }
    out.append(u"],\"ranges\":[");
    for (size_t i = 0; i < s.lines.size(); ++i) {
        if (i > 0) out.push_back(u',');
        appendDecimal(out, s.lines[i].data() - text.data());
        out.push_back(u',');
        appendDecimal(out, static_cast<int64_t>(s.lines[i].size()));
    }
    out.append(u"]}");
    return textOut(std::move(out));
}

double abaCheckDigitOf() {
    const std::u16string d8 = takeText();
    return d8.size() == 8 && isDigits(d8) ? abaCheckDigit(d8) : std::nan("");
}
bool isValidRoutingOf() { return isValidRouting(takeText()); }
bool isDigitsOf() { return isDigits(takeText()); }
double toIntOf() {
    const auto v = toInt(takeText());
    return v ? static_cast<double>(*v) : std::nan("");
}
uint32_t trimOf() {
    const std::u16string s = takeText();
    return textOut(std::u16string(trimAll(s)));
}
uint32_t maskAccountOf() { return textOut(maskAccount(takeText())); }
uint32_t formatMoneyOf(double cents) {
    if (!std::isfinite(cents)) return textOut(formatMoney(std::nullopt));
    return textOut(formatMoney(static_cast<int64_t>(cents)));
}
// "YYYY-MM-DD" of a valid YYMMDD text, or empty text.
uint32_t parseYYMMDDOf() {
    const auto d = parseYYMMDD(takeText());
    return textOut(d ? isoDate(*d) : std::u16string());
}
double hashMod() { return static_cast<double>(HASH_MOD); }

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_analysis) {
    using emscripten::function;
    function("analyzeText", &analyzeText);
    function("analysisWarmUp", &warmUp);
    function("analyzeHeldText", &analyzeHeld);
    function("analysisRelease", &release);
    function("analysisOutOfMemory", &outOfMemory);
    function("analysisHead", &head);
    function("analysisLine", &line);
    function("analysisIssues", &issues);
    function("analysisBatches", &batches);
    function("analysisEntries", &entries);
    function("analysisEffectiveDates", &effectiveDates);
    function("analysisLineIssues", &lineIssues);
    function("analysisLineSec", &lineSec);
    function("analysisSearch", &search);
    function("analysisEntryMatches", &entryMatchesQuery);
    function("analysisText", &text);
    function("parseCsvText", &parseCsvText);
    function("sampleCsv", &sampleCsv);
    function("analysisEntriesCsv", &entriesCsv);
    function("analysisIssuesCsv", &issuesCsv);
    function("splitText", &split);
    function("abaCheckDigit", &abaCheckDigitOf);
    function("isValidRouting", &isValidRoutingOf);
    function("isDigits", &isDigitsOf);
    function("toInt", &toIntOf);
    function("trimText", &trimOf);
    function("maskAccount", &maskAccountOf);
    function("formatMoney", &formatMoneyOf);
    function("parseYYMMDD", &parseYYMMDDOf);
    function("hashMod", &hashMod);
}

}  // namespace quillmere::wasm

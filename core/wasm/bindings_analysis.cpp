// The analysis for the page. A file's text comes through the text builder, as
// the bytes of a file buffer, or is the text an edit holds, and is analysed
// here; the result then stays in C++ behind a numeric handle (member
// "analysis" of every call that reads it). Small parts go out as JSON values,
// large ones (the whole text, its CSV, a search's pairs) through the out slot,
// and the page releases the handle when a new load replaces the analysis.
// Values cross as transfer.hpp describes; every call answers as answer.hpp says.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analyses.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/csv_reader.hpp"
#include "quillmere/entry_search.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/line_index.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/split.hpp"
#include "bindings.hpp"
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

// The analysis named by the call's member "analysis", or null.
Analysis* analysisOf(const CallArgs& args) { return find(args.count("analysis")); }

// The answer for a handle that names no analysis (released, or never made).
Answer released() { return Answer::failure(u"This analysis has been released."); }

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

// A finished attempt kept under a new handle: the handle, or the failure's sentence.
Answer kept(AnalysisAttempt attempt) {
    if (!attempt.result) return Answer::failure(attempt.failure);
    return Answer::number(keep(std::move(attempt), 0));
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
void warmUpOnce() {
    const std::string text = warmUpFile(20, 100);
    (void)tryAnalyzeAchText(AchText::fromAscii(text), CalendarDate{2026, 11, 27});
}

// The JSON text `json` in the out slot: a page of items, read in one call,
// crosses without another copy on the way.
Answer jsonOut(std::u16string json) {
    textOut(std::move(json));
    return Answer::outText();
}

// Items [from, from + count) of `items` as a JSON array, each written by `append`.
template <class Items, class F>
std::u16string rangeJson(const Items& items, uint32_t from, uint32_t count, F append) {
    std::u16string out = u"[";
    const size_t end = std::min<size_t>(items.size(), static_cast<size_t>(from) + count);
    for (size_t i = from; i < end; ++i) {
        if (i > from) out.push_back(u',');
        append(out, items[i]);
    }
    out.push_back(u']');
    return out;
}

// The most lines one call of the per-line reads covers (the page reads far fewer at a time).
constexpr uint32_t MOST_LINES = 65536;

// Runs `each(line)` for the lines [from, from + count) (1-based; at most
// MOST_LINES, none past the int32 range).
template <class F>
void forLines(const CallArgs& args, F each) {
    const int64_t from = args.integer("from");
    const int64_t end = std::min<int64_t>(from + std::min(args.count("count"), MOST_LINES), INT32_MAX + int64_t{1});
    for (int64_t line = from; line < end; ++line) each(static_cast<int32_t>(line));
}

// Appends units [pos, pos + n) of a held text as a JSON string (bytes on its ASCII road widened).
void appendSlice(std::u16string& out, const AchText& text, size_t pos, size_t n) {
    if (!text.isAscii()) return json::appendString(out, text.units().substr(pos, n));
    const std::string_view bytes = text.bytes().substr(pos, n);
    json::appendString(out, std::u16string(bytes.begin(), bytes.end()));
}

// ---- Small texts ----------------------------------------------------------------

// "YYYY-MM-DD" of a valid YYMMDD text; null for any other.
Answer isoDateOrNull(const std::optional<CalendarDate>& date) {
    return date ? Answer::text(isoDate(*date)) : Answer::null();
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

// ---- Making and releasing an analysis ----------------------------------------------

// The text sent, taken over as the text builder kept it, or with "file" the
// file written into that buffer (taken over where it is: no copy when it is
// all ASCII, the check that it is made by the split), analysed on the local
// date of "now" (no date comparison without one) -> the analysis's handle.
Answer binding::analyzeText(const CallArgs& args) {
    if (args.has("file")) return kept(tryAnalyzeFileBytes(takeFileBytes(args.count("file")), args.date()));
    return kept(tryAnalyzeAchText(takeAchText(), args.date()));
}

// The held text (a changed file an edit, the repair or the reversal made),
// analysed where it is, so that the new text never crosses to the page and
// back: { now } -> the analysis's handle.
Answer binding::analyzeHeldText(const CallArgs& args) {
    AchText text = takeHeld();
    // A text held as UTF-16 (the merge's, the reversal's) is held as bytes when all ASCII.
    if (!text.isAscii()) text = AchText::fromUnits(std::move(text).takeStr());
    return kept(tryAnalyzeAchText(std::move(text), args.date()));
}

Answer binding::analysisWarmUp(const CallArgs&) {
    warmUpOnce();
    return Answer::null();
}

// { analysis }: the handle names nothing afterwards.
Answer binding::analysisRelease(const CallArgs& args) {
    analyses().release(args.count("analysis"));
    return Answer::null();
}

// The sentence of an analysis that ran out of memory, for a failure that came
// before the analysis (while the text streamed in).
Answer binding::analysisOutOfMemory(const CallArgs&) { return Answer::text(analysisOutOfMemoryMessage()); }

// ---- Reading an analysis -------------------------------------------------------------

// { analysis } -> its head: counts, the file's own records and the summary.
Answer binding::analysisHead(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    return a ? Answer::json(json::head(a->result)) : released();
}

// { analysis, from, count } -> the records [from, from + count) as split, as
// the JSON text of a list of texts (a page of them per call: the screens read them in pages).
Answer binding::analysisLines(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    const LineTable& lines = a->result.lines;
    const AchText& text = *a->result.text;
    const size_t from = std::min<size_t>(args.count("from"), lines.size());
    const size_t end = std::min<size_t>(lines.size(), from + args.count("count"));
    std::u16string out = u"[";
    out.reserve(2 + (end - from) * (RECORD_LENGTH + 4));
    for (size_t i = from; i < end; ++i) {
        if (i > from) out.push_back(u',');
        appendSlice(out, text, lines.start(i), lines.length(i));
    }
    out.push_back(u']');
    return jsonOut(std::move(out));
}

// { analysis, from, count } -> the JSON text of the sorted issues [from, from + count).
Answer binding::analysisIssues(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    return jsonOut(rangeJson(a->result.issues, args.count("from"), args.count("count"),
                             [](std::u16string& out, const Issue& i) { json::appendIssue(out, i); }));
}

// { analysis, from, count } -> the JSON text of the batches [from, from + count).
Answer binding::analysisBatches(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    return jsonOut(rangeJson(a->result.batches, args.count("from"), args.count("count"),
                             [&](std::u16string& out, const ParsedBatch& b) { json::appendBatch(out, a->result, b); }));
}

// { analysis, batch, from, count } -> the JSON text of that batch's entries [from, from + count).
Answer binding::analysisEntries(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    const uint32_t batch = args.count("batch");
    const std::span<const ParsedEntry> items = batch < a->result.batches.size()
                                                   ? a->result.entriesOf(a->result.batches[batch])
                                                   : std::span<const ParsedEntry>();
    return jsonOut(rangeJson(items, args.count("from"), args.count("count"),
                             [&](std::u16string& out, const ParsedEntry& e) { json::appendEntry(out, a->result, e); }));
}

// { analysis } -> the batches' distinct trimmed Effective Entry Dates, in order of first appearance.
Answer binding::analysisEffectiveDates(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    return a ? Answer::json(json::strings(distinctEffectiveDates(a->result))) : released();
}

// { analysis, from, count } -> for each line of [from, from + count)
// (1-based), the count of its issues, then their indices (into the sorted
// issue list): a page of lines per call, as the screens draw them.
Answer binding::analysisLineIssues(const CallArgs& args) {
    Analysis* a = analysisOf(args);
    if (!a) return released();
    if (!a->issuesByLine) a->issuesByLine = indexIssuesByLine(a->result);
    std::vector<int32_t> out;
    forLines(args, [&](int32_t line) {
        const auto found = issuesOnLine(*a->issuesByLine, line);
        out.push_back(static_cast<int32_t>(found.size()));
        out.insert(out.end(), found.begin(), found.end());
    });
    intsOut(std::move(out));
    return Answer::outInts();
}

// { analysis, from, count } -> the JSON text of the SEC codes of the batches
// that hold the lines [from, from + count) (1-based), "" for a line outside
// every batch.
Answer binding::analysisLineSecs(const CallArgs& args) {
    Analysis* a = analysisOf(args);
    if (!a) return released();
    if (!a->batchLastLines) a->batchLastLines = batchLastLines(a->result);
    std::u16string out = u"[";
    forLines(args, [&](int32_t line) {
        if (out.size() > 1) out.push_back(u',');
        json::appendString(out, secOfLine(a->result, *a->batchLastLines, line));
    });
    out.push_back(u']');
    return jsonOut(std::move(out));
}

// { analysis, query, limit } -> pairs of batch index and entry index of the
// entries matching the query (trimmed and lower-cased by the page); at most
// `limit` pairs when `limit` > 0.
Answer binding::analysisSearch(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    const std::vector<EntryRef> hits = searchEntries(a->result, args.text("query"), args.count("limit"));
    intsOut(std::span<const int32_t>(reinterpret_cast<const int32_t*>(hits.data()), hits.size() * 2));
    return Answer::outInts();
}

// { analysis, batch, entry, query } -> whether that entry matches the query.
Answer binding::analysisEntryMatches(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    const uint32_t batch = args.count("batch"), entry = args.count("entry");
    if (batch >= a->result.batches.size()) return Answer::boolean(false);
    const ParsedBatch& b = a->result.batches[batch];
    if (entry >= b.entryCount) return Answer::boolean(false);
    const ParsedRecord header = a->result.header(b);
    return Answer::boolean(
        entryMatches(a->result, a->result.entriesOf(b)[entry], header.value(u"companyName"), args.text("query")));
}

// { analysis } -> the analysed text itself, viewed in place (bytes on the ASCII road).
Answer binding::analysisText(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    if (a->result.text) textViewOut(*a->result.text, 0, a->result.text->size());
    else textOut({});
    return Answer::outText();
}

// ---- CSV ---------------------------------------------------------------------

// The text sent, read as CSV -> the JSON text {"headers":[..],"rows":[[..],..]}
// (in the out slot: it is as large as the text); a text the reader refuses
// answers a failure with the reader's sentence.
Answer binding::parseCsvText(const CallArgs&) {
    const std::u16string text = takeText();
    const CsvTable t = parseCsv(text);
    if (!t.refusal.empty()) return Answer::failure(t.refusal);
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
    textOut(std::move(out));
    return Answer::outText();
}

Answer binding::sampleCsv(const CallArgs&) { return Answer::text(SAMPLE_CSV); }

// { analysis, maskAccounts } -> one row per entry.
Answer binding::analysisEntriesCsv(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    textOut(entriesToCsv(a->result, {args.flag("maskAccounts")}));
    return Answer::outText();
}

// { analysis } -> one row per issue.
Answer binding::analysisIssuesCsv(const CallArgs& args) {
    const Analysis* a = analysisOf(args);
    if (!a) return released();
    textOut(issuesToCsv(a->result));
    return Answer::outText();
}

// ---- Helpers on short texts --------------------------------------------------

// The records of the text sent -> the JSON text
// {"lineEnding":..,"issues":[..],"ranges":[offset,length,..]} (offsets and
// lengths in code units; in the out slot: it grows with the text).
Answer binding::splitText(const CallArgs&) {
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
    textOut(std::move(out));
    return Answer::outText();
}

// { text } -> the check digit of eight digits; null for any other text.
Answer binding::abaCheckDigit(const CallArgs& args) {
    const std::u16string d8 = args.text("text");
    return d8.size() == 8 && quillmere::isDigits(d8) ? Answer::number(quillmere::abaCheckDigit(d8)) : Answer::null();
}

// { text } -> booleans.
Answer binding::isValidRouting(const CallArgs& args) {
    return Answer::boolean(quillmere::isValidRouting(args.text("text")));
}
Answer binding::isDigits(const CallArgs& args) { return Answer::boolean(quillmere::isDigits(args.text("text"))); }

// { text } -> its whole number; null when it is none.
Answer binding::toInt(const CallArgs& args) {
    const auto v = quillmere::toInt(args.text("text"));
    return v ? Answer::number(static_cast<double>(*v)) : Answer::null();
}

// { texts } -> each trimmed, in order.
Answer binding::trimTexts(const CallArgs& args) {
    const std::vector<std::u16string> texts = args.texts("texts");
    std::vector<std::u16string_view> trimmed;
    trimmed.reserve(texts.size());
    for (const std::u16string& s : texts) trimmed.push_back(trimAll(s));
    return Answer::json(json::strings(trimmed));
}

// { text } -> the account number masked.
Answer binding::maskAccount(const CallArgs& args) { return Answer::text(quillmere::maskAccount(args.text("text"))); }

// { cents } -> the amount as the screens write it (NaN and the infinities as no amount).
Answer binding::formatMoney(const CallArgs& args) {
    const double cents = args.number("cents", std::nan(""));
    if (!std::isfinite(cents)) return Answer::text(quillmere::formatMoney(std::nullopt));
    return Answer::text(quillmere::formatMoney(static_cast<int64_t>(cents)));
}

// { text } -> "YYYY-MM-DD" of a valid YYMMDD text; null for any other.
Answer binding::parseYYMMDD(const CallArgs& args) { return isoDateOrNull(quillmere::parseYYMMDD(args.text("text"))); }

Answer binding::hashMod(const CallArgs&) { return Answer::number(static_cast<double>(HASH_MOD)); }

}  // namespace quillmere::wasm

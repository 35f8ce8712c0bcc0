// The analysis for the page. A file's text streams into wasm memory in chunks
// (bytes from a file, or a JS string encoded chunk by chunk; see transfer.hpp)
// and is analysed here; the result then stays in C++ behind a numeric handle. Small parts come
// across as JSON text in one block, large parts (lines, batches, entries,
// issues) by index or by ranges of indices, and the page releases the handle
// when a new load replaces the analysis.
#include <emscripten.h>
#include <emscripten/bind.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillmere/analyze.hpp"
#include "quillmere/csv.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"
#include "analyses.hpp"
#include "transfer.hpp"

// Whether `hay`, lower-cased as the page lower-cases text, contains `query`.
// Only used for texts with non-ASCII code units, whose case mapping is Unicode's.
EM_JS(int, quillmere_lower_includes_js, (const char16_t* hay, int hayLength, const char16_t* query, int queryLength), {
    const h = String.fromCharCode.apply(null, HEAPU16.subarray(hay >>> 1, (hay >>> 1) + hayLength));
    const q = String.fromCharCode.apply(null, HEAPU16.subarray(query >>> 1, (query >>> 1) + queryLength));
    return h.toLowerCase().includes(q) ? 1 : 0;
});

namespace quillmere::wasm {

namespace {

// ---- Analyses behind handles ------------------------------------------------

struct Analysis {
    AnalysisResult result;
    // Issues by line (built on first use): the indices of line n's issues are
    // issueIndex[issueStart[n] .. issueStart[n + 1]), in the sorted order.
    std::vector<uint32_t> issueStart;
    std::vector<uint32_t> issueIndex;
    // Per batch, the last line that belongs to it (built on first use).
    std::vector<int32_t> batchLastLine;
};

std::unordered_map<uint32_t, std::unique_ptr<Analysis>>& analyses() {
    static std::unordered_map<uint32_t, std::unique_ptr<Analysis>> map;
    return map;
}

Analysis* find(uint32_t handle) {
    auto it = analyses().find(handle);
    return it == analyses().end() ? nullptr : it->second.get();
}

// Analyses the built text. `localYmd` is the page's local calendar date as
// YYYYMMDD (the page works it out, so no 32-bit time_t is involved), or 0 when
// no date comparison is wanted.
uint32_t analyzeBuilt(int32_t localYmd) {
    static uint32_t next = 0;
    std::optional<CalendarDate> today;
    if (localYmd > 0) today = CalendarDate{localYmd / 10000, localYmd / 100 % 100, localYmd % 100};
    auto a = std::make_unique<Analysis>();
    a->result = analyzeAchOwned(takeBuiltText(), today);
    const uint32_t handle = ++next;
    analyses()[handle] = std::move(a);
    return handle;
}

void release(uint32_t handle) { analyses().erase(handle); }

}  // namespace

const AnalysisResult* analysisByHandle(uint32_t handle) {
    const Analysis* a = find(handle);
    return a ? &a->result : nullptr;
}

namespace {

uint32_t headJson(uint32_t handle) {
    const Analysis* a = find(handle);
    return setTextOut(a ? json::head(a->result) : u"null");
}

uintptr_t linePtr(uint32_t handle, uint32_t index) {
    const Analysis* a = find(handle);
    if (!a || index >= a->result.lines.size()) return 0;
    return reinterpret_cast<uintptr_t>(a->result.lines[index].data());
}

uint32_t lineLength(uint32_t handle, uint32_t index) {
    const Analysis* a = find(handle);
    if (!a || index >= a->result.lines.size()) return 0;
    return static_cast<uint32_t>(a->result.lines[index].size());
}

// A JSON array of the items [from, from + count) of `items`, written by `append`.
template <class T, class F>
uint32_t rangeJson(const std::vector<T>& items, uint32_t from, uint32_t count, F append) {
    std::u16string out = u"[";
    const size_t end = std::min<size_t>(items.size(), static_cast<size_t>(from) + count);
    for (size_t i = from; i < end; ++i) {
        if (i > from) out.push_back(u',');
        append(out, items[i]);
    }
    out.push_back(u']');
    return setTextOut(std::move(out));
}

uint32_t issuesJson(uint32_t handle, uint32_t from, uint32_t count) {
    static const std::vector<Issue> none;
    const Analysis* a = find(handle);
    return rangeJson(a ? a->result.issues : none, from, count,
                     [](std::u16string& out, const Issue& i) { json::appendIssue(out, i); });
}

uint32_t batchesJson(uint32_t handle, uint32_t from, uint32_t count) {
    static const std::vector<ParsedBatch> none;
    const Analysis* a = find(handle);
    return rangeJson(a ? a->result.batches : none, from, count,
                     [](std::u16string& out, const ParsedBatch& b) { json::appendBatch(out, b); });
}

// The batches' distinct trimmed Effective Entry Dates, in order of first
// appearance, as a JSON array: the summary card needs them without a batch
// object per batch on the page.
uint32_t effectiveDatesJson(uint32_t handle) {
    const Analysis* a = find(handle);
    if (!a) return setTextOut(u"[]");
    std::vector<std::u16string_view> seen;
    std::unordered_map<std::u16string_view, bool> known;
    for (const ParsedBatch& b : a->result.batches) {
        const std::u16string_view date = b.header.value(u"effectiveEntryDate");
        if (known.emplace(date, true).second) seen.push_back(date);
    }
    std::u16string out = u"[";
    for (size_t i = 0; i < seen.size(); ++i) {
        if (i) out += u',';
        json::appendString(out, seen[i]);
    }
    out += u']';
    return setTextOut(std::move(out));
}

uint32_t entriesJson(uint32_t handle, uint32_t batch, uint32_t from, uint32_t count) {
    static const std::vector<ParsedEntry> none;
    const Analysis* a = find(handle);
    const bool ok = a && batch < a->result.batches.size();
    return rangeJson(ok ? a->result.batches[batch].entries : none, from, count,
                     [](std::u16string& out, const ParsedEntry& e) { json::appendEntry(out, e); });
}

void buildIssueIndex(Analysis& a) {
    if (!a.issueStart.empty()) return;
    const auto& issues = a.result.issues;
    const size_t lines = static_cast<size_t>(a.result.lineCount) + 2;
    a.issueStart.assign(lines + 1, 0);
    for (const Issue& i : issues)
        if (i.line && *i.line >= 0 && static_cast<size_t>(*i.line) < lines) ++a.issueStart[*i.line + 1];
    for (size_t n = 1; n <= lines; ++n) a.issueStart[n] += a.issueStart[n - 1];
    a.issueIndex.resize(a.issueStart[lines]);
    std::vector<uint32_t> fill(a.issueStart.begin(), a.issueStart.end() - 1);
    for (size_t k = 0; k < issues.size(); ++k) {
        const auto& line = issues[k].line;
        if (line && *line >= 0 && static_cast<size_t>(*line) < lines) a.issueIndex[fill[*line]++] = static_cast<uint32_t>(k);
    }
}

// The indices (into the sorted issue list) of the issues on one line, as a JSON array.
uint32_t lineIssueIndices(uint32_t handle, int32_t line) {
    Analysis* a = find(handle);
    std::u16string out = u"[";
    if (a && line >= 0) {
        buildIssueIndex(*a);
        if (static_cast<size_t>(line) + 1 < a->issueStart.size()) {
            for (uint32_t k = a->issueStart[line]; k < a->issueStart[line + 1]; ++k) {
                if (k > a->issueStart[line]) out.push_back(u',');
                out.append(widen(std::to_string(a->issueIndex[k])));
            }
        }
    }
    out.push_back(u']');
    return setTextOut(std::move(out));
}

// The last line of a batch: its Batch Control, else the last addenda of its
// last entry, else its last entry, else its header.
int32_t lastLineOf(const ParsedBatch& b) {
    if (b.control) return b.control->line;
    if (b.entries.empty()) return b.line;
    const ParsedEntry& e = b.entries.back();
    return e.addenda.empty() ? e.record.line : e.addenda.back().line;
}

// The SEC code of the batch that holds `line`, or empty text outside batches.
std::u16string lineSec(uint32_t handle, int32_t line) {
    Analysis* a = find(handle);
    if (!a) return {};
    const auto& batches = a->result.batches;
    if (a->batchLastLine.size() != batches.size()) {
        a->batchLastLine.clear();
        for (const ParsedBatch& b : batches) a->batchLastLine.push_back(lastLineOf(b));
    }
    // The last batch that starts at or before the line; batches are in file order.
    auto it = std::upper_bound(batches.begin(), batches.end(), line,
                               [](int32_t l, const ParsedBatch& b) { return l < b.line; });
    if (it == batches.begin()) return {};
    const size_t k = static_cast<size_t>(std::prev(it) - batches.begin());
    if (line > a->batchLastLine[k]) return {};
    return std::u16string(batches[k].header.value(u"secCode"));
}

// ---- Entry search -------------------------------------------------------------

// The entry's search text: receiver name, identification, routing, account,
// trace, transaction code, amount, the batch's company name and each addenda's
// payment-related information, joined by blanks. Returns whether all of it is ASCII.
bool searchText(std::u16string& out, const ParsedEntry& e, std::u16string_view company) {
    out.clear();
    const ParsedRecord& r = e.record;
    out.append(r.value(u"receiverName"));
    out.push_back(u' ');
    out.append(r.value(u"identificationNumber"));
    out.push_back(u' ');
    out.append(e.routing);
    out.push_back(u' ');
    out.append(r.value(u"dfiAccountNumber"));
    out.push_back(u' ');
    out.append(r.value(u"traceNumber"));
    out.push_back(u' ');
    out.append(r.value(u"transactionCode"));
    out.push_back(u' ');
    if (e.amountCents) out.append(plainDollars(*e.amountCents));
    out.push_back(u' ');
    out.append(company);
    for (const ParsedAddenda& ad : e.addenda) {
        out.push_back(u' ');
        out.append(ad.value(u"paymentRelatedInfo"));
    }
    bool ascii = true;
    for (char16_t& c : out) {
        if (c >= 0x80) ascii = false;
        else if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return ascii;
}

bool matches(std::u16string& scratch, const ParsedEntry& e, std::u16string_view company, std::u16string_view query) {
    if (query.empty()) return true;
    if (searchText(scratch, e, company)) return scratch.find(query) != std::u16string::npos;
    // Non-ASCII text: the page's own (Unicode) case mapping decides.
    return quillmere_lower_includes_js(scratch.data(), static_cast<int>(scratch.size()), query.data(),
                                       static_cast<int>(query.size())) != 0;
}

std::vector<int32_t>& searchHits() {
    static std::vector<int32_t> hits;
    return hits;
}

// Finds the entries whose search text holds `query` (already trimmed and lower-cased
// by the page); stops after `limit` hits when `limit` > 0. The hits are pairs of
// batch index and entry index, read by the page at searchHitsPtr().
uint32_t searchEntries(uint32_t handle, std::u16string query, uint32_t limit) {
    auto& hits = searchHits();
    hits.clear();
    const Analysis* a = find(handle);
    if (!a) return 0;
    std::u16string scratch;
    uint32_t found = 0;
    const auto& batches = a->result.batches;
    for (size_t b = 0; b < batches.size(); ++b) {
        const std::u16string_view company = batches[b].header.value(u"companyName");
        const auto& entries = batches[b].entries;
        for (size_t e = 0; e < entries.size(); ++e) {
            if (!matches(scratch, entries[e], company, query)) continue;
            hits.push_back(static_cast<int32_t>(b));
            hits.push_back(static_cast<int32_t>(e));
            if (++found == limit) return found;
        }
    }
    return found;
}

uintptr_t searchHitsPtr() { return reinterpret_cast<uintptr_t>(searchHits().data()); }

bool entryMatches(uint32_t handle, uint32_t batch, uint32_t entry, std::u16string query) {
    const Analysis* a = find(handle);
    if (!a || batch >= a->result.batches.size()) return false;
    const ParsedBatch& b = a->result.batches[batch];
    if (entry >= b.entries.size()) return false;
    std::u16string scratch;
    return matches(scratch, b.entries[entry], b.header.value(u"companyName"), query);
}

// The analysed text itself, in place (the page decodes it in one block).
uintptr_t textPtr(uint32_t handle) {
    const Analysis* a = find(handle);
    return a && a->result.text ? reinterpret_cast<uintptr_t>(a->result.text->data()) : 0;
}
uint32_t textLength(uint32_t handle) {
    const Analysis* a = find(handle);
    return a && a->result.text ? static_cast<uint32_t>(a->result.text->size()) : 0;
}

// ---- CSV ---------------------------------------------------------------------

// Reads the built text as CSV; the table comes out as JSON {"headers":[..],"rows":[[..],..]}.
uint32_t parseCsvBuilt() {
    const std::u16string text = takeBuiltText();
    const CsvTable t = parseCsv(text);
    std::u16string out;
    out.reserve(text.size() + 64);
    const auto appendRow = [&out](const std::vector<std::u16string>& row) {
        out.push_back(u'[');
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out.push_back(u',');
            json::appendString(out, row[i]);
        }
        out.push_back(u']');
    };
    out.append(u"{\"headers\":");
    appendRow(t.headers);
    out.append(u",\"rows\":[");
    for (size_t r = 0; r < t.rows.size(); ++r) {
        if (r > 0) out.push_back(u',');
        appendRow(t.rows[r]);
    }
    out.append(u"]}");
    return setTextOut(std::move(out));
}

std::u16string sampleCsv() { return std::u16string(SAMPLE_CSV); }

uint32_t entriesCsv(uint32_t handle, bool maskAccounts) {
    const Analysis* a = find(handle);
    return setTextOut(a ? entriesToCsv(a->result, {maskAccounts}) : std::u16string());
}

uint32_t issuesCsv(uint32_t handle) {
    const Analysis* a = find(handle);
    return setTextOut(a ? issuesToCsv(a->result) : std::u16string());
}

// ---- Helpers on short texts --------------------------------------------------

// The records of the built text as pairs of offset and length (code units),
// then the line ending and issues as JSON in the out slot.
std::vector<int32_t>& splitRanges() {
    static std::vector<int32_t> ranges;
    return ranges;
}

uint32_t splitBuilt() {
    const std::u16string text = takeBuiltText();
    const SplitResult s = splitRecords(text);
    auto& ranges = splitRanges();
    ranges.clear();
    for (auto line : s.lines) {
        ranges.push_back(static_cast<int32_t>(line.data() - text.data()));
        ranges.push_back(static_cast<int32_t>(line.size()));
    }
    std::u16string out = u"{\"lineEnding\":";
    json::appendString(out, lineEndingName(s.lineEnding));
    out.append(u",\"issues\":[");
    for (size_t i = 0; i < s.issues.size(); ++i) {
        if (i > 0) out.push_back(u',');
        json::appendIssue(out, s.issues[i]);
    }
    out.append(u"]}");
    setTextOut(std::move(out));
    return static_cast<uint32_t>(s.lines.size());
}

uintptr_t splitRangesPtr() { return reinterpret_cast<uintptr_t>(splitRanges().data()); }

double abaCheckDigitOf(std::u16string d8) {
    return d8.size() == 8 && isDigits(d8) ? abaCheckDigit(d8) : std::nan("");
}
bool isValidRoutingOf(std::u16string r9) { return isValidRouting(r9); }
bool isDigitsOf(std::u16string s) { return isDigits(s); }
double toIntOf(std::u16string s) {
    const auto v = toInt(s);
    return v ? static_cast<double>(*v) : std::nan("");
}
std::u16string trimOf(std::u16string s) { return std::u16string(trimAll(s)); }
std::u16string maskAccountOf(std::u16string s) { return maskAccount(s); }
std::u16string formatMoneyOf(double cents) {
    if (!std::isfinite(cents)) return formatMoney(std::nullopt);
    return formatMoney(static_cast<int64_t>(cents));
}
// "YYYY-MM-DD" of a valid YYMMDD text, or empty text.
std::u16string parseYYMMDDOf(std::u16string s) {
    const auto d = parseYYMMDD(s);
    return d ? isoDate(*d) : std::u16string();
}
double hashMod() { return static_cast<double>(HASH_MOD); }

}  // namespace

EMSCRIPTEN_BINDINGS(quillmere_analysis) {
    using emscripten::function;
    function("analyzeBuilt", &analyzeBuilt);
    function("analysisRelease", &release);
    function("analysisHead", &headJson);
    function("analysisLinePtr", &linePtr);
    function("analysisLineLength", &lineLength);
    function("analysisIssues", &issuesJson);
    function("analysisBatches", &batchesJson);
    function("analysisEntries", &entriesJson);
    function("analysisEffectiveDates", &effectiveDatesJson);
    function("analysisLineIssues", &lineIssueIndices);
    function("analysisLineSec", &lineSec);
    function("analysisSearch", &searchEntries);
    function("analysisSearchHitsPtr", &searchHitsPtr);
    function("analysisEntryMatches", &entryMatches);
    function("analysisTextPtr", &textPtr);
    function("analysisTextLength", &textLength);
    function("parseCsvBuilt", &parseCsvBuilt);
    function("sampleCsv", &sampleCsv);
    function("analysisEntriesCsv", &entriesCsv);
    function("analysisIssuesCsv", &issuesCsv);
    function("splitBuilt", &splitBuilt);
    function("splitRangesPtr", &splitRangesPtr);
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

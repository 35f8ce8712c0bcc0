// analyzeAch on any text: never crashes, and the result keeps its own rules:
// issue lines within the records, columns within a record, issues sorted,
// summary counts agreeing with the issues and the parsed batches. The owned
// variant gives the same findings, the byte road and the UTF-16 road give one
// result, and what reads a result (the entries and issues CSV, the JSON rows
// for the page) copes with any of them.
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "../tests/result_digest.hpp"
#include "fuzz_check.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/csv_export.hpp"
#include "quillmere/result_json.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

// Gives Error 0, Warning 1 and anything else 2, so the sort check in checkResult can compare plain
// numbers.
int severityRank(Severity s) { return s == Severity::Error ? 0 : s == Severity::Warning ? 1 : 2; }

// Lines count from 1, so with a lineCount of 0 no record can pass. The text must be 94 units even
// where `written` is smaller.
void checkRecord(const ParsedRecord& r, int32_t lineCount) {
    require(r.text().size() == 94 && r.written <= 94, "parsed record is 94 units");
    require(r.line >= 1 && r.line <= lineCount, "parsed record line within 1..lineCount");
}

// Recounts everything from the issues and batches themselves and only then compares with the
// summary, so a summary that agrees only with itself still fails.
void checkResult(const AnalysisResult& a) {
    require(a.lineCount == static_cast<int32_t>(a.lines.size()), "lineCount == lines.size()");

    int64_t errors = 0, warnings = 0, infos = 0;
    bool hasEmpty = false;
    for (size_t i = 0; i < a.issues.size(); ++i) {
        const Issue& is = a.issues[i];
        require(!is.code.empty() && !is.message.empty(), "issue has code and message");
        if (is.code == u"EMPTY") hasEmpty = true;
        // A text that is a byte-order mark alone has no record, yet its BOM warning is on line 1.
        const bool bomAlone = is.code == u"BOM" && a.lineCount == 0 && is.line == 1;
        // An issue may have no line at all; only a line that is given is held to the range.
        if (is.line && !bomAlone) require(*is.line >= 1 && *is.line <= a.lineCount, "issue line within 1..lineCount");
        require(is.start.has_value() == is.end.has_value(), "issue start and end come together");
        if (is.start) {
            require(*is.start >= 1 && *is.start <= *is.end && *is.end <= 94, "1 <= start <= end <= 94");
            require(!is.field.empty(), "an issue with columns names its field");
        }
        switch (is.severity) {
            case Severity::Error: ++errors; break;
            case Severity::Warning: ++warnings; break;
            case Severity::Info: ++infos; break;
        }
        if (i > 0) {
            const Issue& prev = a.issues[i - 1];
            const int rp = severityRank(prev.severity), rc = severityRank(is.severity);
            require(rp <= rc, "issues sorted by severity");
            if (rp == rc) require(prev.line.value_or(0) <= is.line.value_or(0), "issues sorted by line");
        }
    }
    // Works in both directions: an EMPTY issue beside records fails, and so does a result without
    // records that lacks one.
    require(hasEmpty == (a.lineCount == 0), "EMPTY exactly when there is no record");

    const AnalysisSummary& s = a.summary;
    require(s.errors == errors && s.warnings == warnings && s.infos == infos, "summary counts match issues");
    // One error outweighs any number of warnings, and infos alone still leave Pass.
    const AnalysisStatus want = errors ? AnalysisStatus::Fail : warnings ? AnalysisStatus::Warn : AnalysisStatus::Pass;
    require(s.status == want, "status follows the counts");
    require(s.batchCount == static_cast<int64_t>(a.batches.size()), "batchCount == batches.size()");

    int64_t entries = 0, addenda = 0, credits = 0, debits = 0, creditCents = 0, debitCents = 0;
    for (const ParsedBatch& b : a.batches) {
        require(b.line >= 1 && b.line <= a.lineCount, "batch line within 1..lineCount");
        checkRecord(a.header(b), a.lineCount);
        require((a.totals(b) != nullptr) == b.hasControl(), "batch totals exactly with a control");
        if (const auto control = a.control(b)) checkRecord(*control, a.lineCount);
        int32_t previous = b.line;
        for (const ParsedEntry& e : a.entriesOf(b)) {
            require(e.line > previous, "entries in file order after their header");
            checkRecord(a.record(e), a.lineCount);
            require(a.routing(e).size() == 9, "entry routing is 9 units");
            previous = e.line;
            for (uint32_t k = 0; k < e.addendaCount; ++k) {
                const ParsedAddenda ad = a.addenda(e, k);
                checkRecord(ad, a.lineCount);
                require(ad.line > previous && ad.text().front() == u'7', "addenda in order, each a type 7 record");
                previous = ad.line;
            }
            // Every entry counts here, but only one with both a known transaction and an amount
            // counts as a credit or debit below, so credits plus debits may be less than entries.
            ++entries;
            addenda += static_cast<int64_t>(e.addendaCount);
            const auto amount = e.amountCents();
            if (e.tx() && amount) {
                require(*amount >= 0 && *amount <= 9'999'999'999LL, "amount is ten digits");
                if (e.tx()->direction == TransactionDirection::Credit) {
                    ++credits;
                    creditCents += *amount;
                } else {
                    ++debits;
                    debitCents += *amount;
                }
            }
        }
        // Null for a batch without a control, as required above, so such a batch has no totals to
        // check.
        if (const BatchTotals* t = a.totals(b)) {
            require(t->entryCount == static_cast<int64_t>(b.entryCount), "batch entryCount");
            require(t->entryHash >= 0 && t->entryHash < HASH_MOD, "batch hash reduced");
        }
    }
    require(s.entryCount == entries && s.addendaCount == addenda, "summary entry and addenda counts");
    require(s.creditCount == credits && s.debitCount == debits, "summary credit and debit counts");
    require(s.totalCreditCents == creditCents && s.totalDebitCents == debitCents, "summary money totals");
    // May be negative: credits of 100 and debits of 250 cents give -150.
    require(s.netCents == creditCents - debitCents, "netCents");
    require(s.prenotes <= credits + debits, "prenotes among counted entries");

    if (a.fileHeader) checkRecord(*a.fileHeader, a.lineCount);
    if (a.fileControl) checkRecord(*a.fileControl, a.lineCount);
    require(a.computed.has_value() == a.fileControl.has_value(), "file totals exactly with a File Control");
    if (a.computed) require(a.computed->entryHash >= 0 && a.computed->entryHash < HASH_MOD, "file hash reduced");
    require(a.paddingLines >= 0 && a.paddingLines <= a.lineCount, "paddingLines within lineCount");
}

// A strict JSON reader that only says whether `s` from `i` on is one value.
struct JsonReader {
    std::u16string_view s;
    // The next unit to read. A failed read leaves it wherever it stopped, so callers give up at
    // once and never try another form from there.
    size_t i = 0;
    int depth = 0;

    void ws() {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r')) ++i;
    }
    bool lit(std::u16string_view w) {
        // substr cuts the length at the end of the text, so a closing "tru" compares unequal and
        // nothing is read past the end.
        if (s.substr(i, w.size()) != w) return false;
        i += w.size();
        return true;
    }
    // Starts on the opening quote and, on success, leaves `i` just past the closing one.
    bool string() {
        if (i >= s.size() || s[i] != u'"') return false;
        for (++i; i < s.size(); ++i) {
            const char16_t c = s[i];
            if (c == u'"') return ++i, true;
            // JSON allows control characters in a string only as escapes, so a raw line break or
            // tab fails.
            if (c < 0x20) return false;
            if (c != u'\\') continue;
            if (++i >= s.size()) return false;
            if (s[i] == u'u') {
                // Ends on the fourth digit, and the outer loop then steps past it. Units from 0x80
                // up become 0 before the cast; otherwise U+0141 would be cut to 0x41 and pass as
                // the digit "A".
                for (int k = 0; k < 4; ++k)
                    if (++i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i] < 0x80 ? s[i] : 0)))
                        return false;
            } else if (std::u16string_view(u"\"\\/bfnrt").find(s[i]) == std::u16string_view::npos) {
                return false;
            }
        }
        return false;
    }
    // Takes the whole run of number characters and asks that it end in a digit, so "-" and "1."
    // fail. Any other character gives an empty run, which is how value() turns down an unknown
    // start.
    bool number() {
        const size_t from = i;
        if (i < s.size() && s[i] == u'-') ++i;
        while (i < s.size() && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u'.' || s[i] == u'e' || s[i] == u'E' ||
                                s[i] == u'+' || s[i] == u'-'))
            ++i;
        return i > from && s[i - 1] >= u'0' && s[i - 1] <= u'9';
    }
    template <class Item>
    bool list(char16_t close, Item item) {
        // Steps over the opening bracket, on which the caller stands.
        ++i;
        ws();
        if (i < s.size() && s[i] == close) return ++i, true;
        for (;;) {
            // After a comma an item must follow, so "[1,]" fails here when the item reader meets
            // the bracket.
            if (!item()) return false;
            ws();
            if (i < s.size() && s[i] == u',') {
                ++i;
                ws();
                continue;
            }
            return i < s.size() && s[i++] == close;
        }
    }
    bool value() {
        ws();
        // Every value counts as a level, scalars too: 64 nested arrays pass if the innermost is
        // empty, a 65th level fails. This bounds the recursion.
        if (i >= s.size() || ++depth > 64) return false;
        bool ok;
        switch (s[i]) {
            case u'{':
                ok = list(u'}', [&] {
                    // No blanks to skip before the key: list() has done so after the brace and
                    // after each comma.
                    if (!string()) return false;
                    ws();
                    return i < s.size() && s[i++] == u':' && value();
                });
                break;
            case u'[': ok = list(u']', [&] { return value(); }); break;
            case u'"': ok = string(); break;
            case u't': ok = lit(u"true"); break;
            case u'f': ok = lit(u"false"); break;
            case u'n': ok = lit(u"null"); break;
            default: ok = number();
        }
        --depth;
        return ok;
    }
};

bool isJson(std::u16string_view s) {
    JsonReader r{s};
    if (!r.value()) return false;
    r.ws();
    // value() is content with a good beginning, so "{} x" is turned down only by this test for the
    // end.
    return r.i == s.size();
}

// Stands in for a row count. A CR LF inside a field would count as well, so the CSV checks also
// fail if a field brings one in.
size_t countCrLf(std::u16string_view s) {
    size_t n = 0;
    for (size_t p = s.find(u"\r\n"); p != std::u16string_view::npos; p = s.find(u"\r\n", p + 2)) ++n;
    return n;
}

void checkReaders(const AnalysisResult& a) {
    require(isJson(json::head(a)), "json::head is JSON");
    require(isJson(json::issues(a)), "json::issues is JSON");
    for (const ParsedBatch& b : a.batches) {
        std::u16string out;
        json::appendBatch(out, a, b);
        require(isJson(out), "json::appendBatch is JSON");
        for (const ParsedEntry& e : a.entriesOf(b)) {
            // The buffer still holds the batch or the entry before; two values in a row would not
            // pass as one.
            out.clear();
            json::appendEntry(out, a, e);
            require(isJson(out), "json::appendEntry is JSON");
        }
    }
    const size_t entries = a.entries.size();
    // The extra one is the header, which is there even when the result has no entries.
    require(countCrLf(entriesToCsv(a)) == entries + 1, "entries CSV: header and one row per entry");
    require(countCrLf(entriesToCsv(a, {true})) == entries + 1, "masked entries CSV: one row per entry");
    require(countCrLf(issuesToCsv(a)) == a.issues.size() + 1, "issues CSV: header and one row per issue");
}

bool sameIssues(const AnalysisResult& x, const AnalysisResult& y) {
    // Must come first, since the loop indexes both lists by the length of `x`.
    if (x.issues.size() != y.issues.size()) return false;
    for (size_t k = 0; k < x.issues.size(); ++k) {
        const Issue &p = x.issues[k], &q = y.issues[k];
        if (p.severity != q.severity || p.code != q.code || p.message != q.message || p.line != q.line ||
            p.start != q.start || p.end != q.end || p.field != q.field)
            return false;
    }
    return true;
}

void checkText(std::u16string text, std::optional<CalendarDate> today) {
    const AnalysisResult a = analyzeAch(text, today);
    checkResult(a);
    checkReaders(a);
    const AnalysisResult units = analyzeAch(text, today, TextRoad::Utf16);
    require(digest::of(a) == digest::of(units), "the byte road and the UTF-16 road give one result");
    // The text is moved away here, so this call has to follow the two that read it.
    const AnalysisResult owned = analyzeAchOwned(std::move(text), today);
    require(sameIssues(a, owned), "analyzeAchOwned finds what analyzeAch finds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200'000) return 0;
    // A fixed date, so that an input gives the same findings on whatever day it is run again.
    const CalendarDate today{2026, 12, 17};
    // The same bytes are tried twice, decoded as UTF-8 with a date and then taken as raw UTF-16
    // units without one, so both states of `today` are covered.
    checkText(decodeUtf8Lenient(fuzz::bytesOf(data, size), true), today);
    checkText(fuzz::rawUtf16(data, size), std::nullopt);
    return 0;
}

// autoFixAch on any text: never crashes; the repaired text is 94-unit
// printable-ASCII records, each ended by CR LF, in whole blocks of ten when it
// has a File Control (a text without records comes back as it was, one of
// padding lines alone as a single CR LF); repairing it again changes nothing;
// the preview and the offer check agree with the repair; the engine finds the
// repaired controls and blocking sound, and, where the repair only rewrites
// controls and padding, no error the input did not have.
// The repair of the text as an analysis holds it (and the reversal) gives the
// same answer and text, written anew or over the text where it is held, and
// the repair's undo gives the text back.
#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/reversal.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"
#include "quillmere/text_delta.hpp"

using namespace quillmere;
using fuzz::require;
using fuzz::withRoom;

namespace {

void checkShape(std::u16string_view in, const FixResult& r) {
    require(r.changed == !r.fixes.empty(), "changed exactly when there are fixes");
    if (r.text == in) require(!r.changed, "an unchanged text reports no change");
    if (splitRecords(in).lines.empty()) {
        require(r.text == in && !r.changed, "a text without records comes back as it was");
        return;
    }
    if (r.text == u"\r\n") return;  // nothing but padding lines
    require(r.text.size() % 96 == 0, "output is whole 94-unit records with CR LF");
    const size_t records = r.text.size() / 96;
    bool fileControl = false;
    for (size_t i = 0; i < records; ++i) {
        const std::u16string_view rec = std::u16string_view(r.text).substr(i * 96, 96);
        require(rec[94] == u'\r' && rec[95] == u'\n', "every record ends with CR LF");
        require(std::all_of(rec.begin(), rec.begin() + 94, [](char16_t c) { return c >= 0x20 && c <= 0x7E; }),
                "records hold printable ASCII only");
        fileControl = fileControl || isFileControlRecord(rec.substr(0, 94));
    }
    require(!fileControl || records % 10 == 0, "output with a File Control is whole blocks of ten records");
}

bool hasCode(const AnalysisResult& a, std::u16string_view code) {
    return std::any_of(a.issues.begin(), a.issues.end(), [&](const Issue& i) { return i.code == code; });
}

void requireNo(const AnalysisResult& a, std::u16string_view code, const char* property) {
    if (hasCode(a, code)) std::fprintf(stderr, "finding %s\n", encodeUtf8(code).c_str());
    require(!hasCode(a, code), property);
}

// Findings the repair is meant to leave no room for, checked when its figures
// all fitted and every batch before the File Control was closed.
void checkRepairedAnalysis(std::u16string_view in, const FixResult& r) {
    if (splitRecords(in).lines.empty() || r.text == u"\r\n" || !r.warnings.empty()) return;
    const AnalysisResult a = analyzeAch(r.text);
    for (std::u16string_view code : {u"LINE_LENGTH", u"BAD_CHAR", u"BOM", u"NOT_BLOCKED"})
        requireNo(a, code, "repaired text has no length, character, BOM or blocking finding");
    // Without a File Control no padding is kept or added: it would stand before one.
    requireNo(a, u"PADDING_BEFORE_CONTROL", "repaired text has no padding before a File Control");
    // The repair counts an addenda record with no entry before it, the engine ignores it;
    // an unclosed batch or records after the File Control are counted differently too.
    for (std::u16string_view code : {u"MISSING_BATCH_CONTROL", u"AFTER_FILE_CONTROL", u"ADDENDA_ORPHAN"})
        if (hasCode(a, code)) return;
    for (std::u16string_view code :
         {u"BC_SERVICE_CLASS", u"BC_COUNT", u"BC_HASH", u"BC_DEBIT", u"BC_CREDIT", u"BC_COMPANY_ID", u"BC_ODFI",
          u"BC_BATCH_NUMBER", u"FC_BATCH_COUNT", u"FC_BLOCK_COUNT", u"FC_COUNT", u"FC_HASH", u"FC_DEBIT", u"FC_CREDIT",
          u"FC_RESERVED"})
        requireNo(a, code, "repaired controls agree with the engine's totals");
}

// The position of a message in the repair's fixed order of kinds; -1 for none.
int messageRank(std::u16string_view m) {
    static const std::u16string_view starts[] = {u"Removed UTF-8 BOM",
                                                 u"Removed the DOS end-of-file mark",
                                                 u"Normalized line endings",
                                                 u"Converted non-ASCII",
                                                 u"Split ",
                                                 u"Padded/trimmed",
                                                 u"Uppercased",
                                                 u"Removed ",
                                                 u"Recalculated ",
                                                 u"Recalculated File Control",
                                                 u"Adjusted block-padding"};
    const auto countFollows = [&](size_t at) { return m.size() > at && m[at] >= u'0' && m[at] <= u'9'; };
    for (int k : {0, 1, 2, 3, 4, 5, 6, 9, 10})
        if (m.starts_with(starts[k])) return k;
    if (m.starts_with(starts[7]) && countFollows(starts[7].size())) return 7;
    if (m.starts_with(starts[8]) && countFollows(starts[8].size())) return 8;
    return -1;
}

void checkMessages(std::u16string_view in, const FixResult& r) {
    int last = -1;
    for (const std::u16string& m : r.fixes) {
        const int rank = messageRank(m);
        require(rank > last, "repair messages are known kinds, each once, in the fixed order");
        last = rank;
    }
    const SplitResult split = splitRecords(in);
    if (split.lines.empty()) return;
    const auto has = [&](int rank) {
        return std::any_of(r.fixes.begin(), r.fixes.end(), [&](const auto& m) { return messageRank(m) == rank; });
    };
    require(has(0) == (in[0] == u'\uFEFF'), "the BOM message exactly when the text starts with U+FEFF");
    require(has(1) == (in.back() == u'\x1A'), "the end-of-file mark's message exactly when it ends the text");
    // A last line of the mark alone goes with it.
    const size_t records = split.lines.size() - (split.lines.back() == u"\x1A" && in.back() == u'\x1A' ? 1 : 0);
    require(has(2) == (split.lineEnding != LineEnding::CRLF && records >= 2),
            "the line-ending message exactly for two or more records not ended by CR LF");
}

bool onlyNines(std::u16string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u'9'; });
}

bool ninesAndBlanks(std::u16string_view s) {
    return s.find(u'9') != std::u16string_view::npos &&
           std::all_of(s.begin(), s.end(), [](char16_t c) { return c == u'9' || c == u' '; });
}

bool sameColumns(std::u16string_view a, std::u16string_view b, int first, int last) {
    return a.substr(first - 1, last - first + 1) == b.substr(first - 1, last - first + 1);
}

// Equal but for letters "a"-"z" of `before` written in upper case in `after`.
bool onlyUppercased(std::u16string_view before, std::u16string_view after) {
    for (size_t k = 0; k < before.size(); ++k)
        if (before[k] != after[k] && !(before[k] >= u'a' && before[k] <= u'z' && after[k] == before[k] - 32))
            return false;
    return true;
}

// For a text of printable ASCII (nothing to fold), each kept record comes out
// in its place, fitted to 94 units, changed only where the repair may change it:
// alphanumeric text upper-cased in headers and entries, control figures rewritten.
void checkKeptRecords(std::u16string_view in, const FixResult& r) {
    const SplitResult split = splitRecords(in);
    for (std::u16string_view line : split.lines)
        for (char16_t c : line)
            if (c < 0x20 || c > 0x7E) return;
    if (r.text == u"\r\n") return;
    std::vector<std::u16string> kept;
    bool fileControlSeen = false;
    for (std::u16string_view line : split.lines) {
        if (fileControlSeen && ninesAndBlanks(line)) continue;
        // A line of several whole records with text past column 94 is split into them; any other is cut.
        const bool textBeyond =
            line.size() > 94 && line.substr(94).find_first_not_of(u' ') != std::u16string_view::npos;
        const size_t pieces = textBeyond && line.size() % 94 == 0 ? line.size() / 94 : 1;
        for (size_t p = 0; p < pieces; ++p) {
            std::u16string rec(line.substr(p * 94, 94));
            rec.resize(94, u' ');
            if (onlyNines(rec) || (fileControlSeen && ninesAndBlanks(rec))) continue;
            if (rec[0] == u'9') fileControlSeen = true;
            kept.push_back(std::move(rec));
        }
    }
    require(r.text.size() >= kept.size() * 96, "every kept record is in the output");
    for (size_t k = 0; k < kept.size(); ++k) {
        const std::u16string_view was = kept[k];
        const std::u16string_view now = std::u16string_view(r.text).substr(k * 96, 94);
        bool ok = now[0] == was[0];
        switch (was[0]) {
            case u'1': ok = ok && sameColumns(was, now, 1, 33) && onlyUppercased(was, now); break;
            case u'5':
                ok = ok && sameColumns(was, now, 1, 4) && sameColumns(was, now, 70, 75) &&
                     sameColumns(was, now, 80, 94) && onlyUppercased(was, now);
                break;
            case u'6':
                ok = ok && sameColumns(was, now, 1, 39) && sameColumns(was, now, 79, 94) && onlyUppercased(was, now);
                break;
            case u'8': ok = ok && sameColumns(was, now, 55, 79); break;
            case u'9': ok = ok && now.substr(55) == std::u16string(39, u' '); break;
            default: ok = ok && now == was;
        }
        require(ok, "a kept record changes only where the repair may change it");
    }
}

std::vector<std::u16string> errorCodes(const AnalysisResult& a) {
    std::vector<std::u16string> codes;
    for (const Issue& i : a.issues)
        if (i.severity == Severity::Error) codes.emplace_back(i.code);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Where the repair rewrites controls and padding only (it fits no line and
// folds nothing: every line 94 units of printable ASCII, or a closing DOS
// end-of-file mark; it upper-cases no SEC code, which would make a batch of
// another kind; no figure too wide) and the engine walks the records as the
// recalculation does (no addenda without its entry, every batch closed, no
// record after the File Control), the repaired text raises no error code that
// the input did not.
void checkNoErrorAdded(std::u16string_view in, const FixResult& r) {
    if (!r.changed || !r.warnings.empty()) return;
    const SplitResult split = splitRecords(in);
    for (size_t k = 0; k < split.lines.size(); ++k) {
        const std::u16string_view line = split.lines[k];
        const bool mark = k + 1 == split.lines.size() && in.back() == u'\x1A';
        const std::u16string_view body = mark ? line.substr(0, line.size() - 1) : line;
        if (mark && body.empty()) continue;
        if (body.size() != 94) return;
        if (!std::all_of(body.begin(), body.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; })) return;
        if (body[0] == u'5' &&
            std::any_of(body.begin() + 50, body.begin() + 53, [](char16_t c) { return c >= u'a' && c <= u'z'; }))
            return;
    }
    const AnalysisResult before = analyzeAch(in);
    for (std::u16string_view code : {u"ADDENDA_ORPHAN", u"MISSING_BATCH_CONTROL", u"AFTER_FILE_CONTROL"})
        if (hasCode(before, code)) return;
    const std::vector<std::u16string> was = errorCodes(before);
    for (const std::u16string& code : errorCodes(analyzeAch(r.text))) {
        if (std::binary_search(was.begin(), was.end(), code)) continue;
        std::fprintf(stderr, "error added: %s\n", encodeUtf8(code).c_str());
        require(false, "the repair adds no error code the input did not have");
    }
}

void checkHeld(std::u16string_view in, const FixResult& r) {
    const AnalysisResult a = analyzeAch(in);
    const HeldFixResult held = autoFixAch(*a.text, a.lines, a.lineEnding);
    require(held.changed == r.changed && held.fixes == r.fixes && held.warnings == r.warnings,
            "the held repair reports what autoFixAch does");
    if (held.changed) {
        const AchText made = written(*a.text, held.change);
        require(made.str() == r.text, "the held repair gives the same text");
        require(written(made, held.undo).str() == in, "its undo gives the text back");
        AchText over = withRoom(*a.text, held.change.size());
        if (writeOver(over, held.change)) require(over.str() == r.text, "written over the text, the same text");
    }
    if (a.lineCount == 0) return;
    const LocalMoment now{{2026, 11, 27}, 9, 30};  // both sides stamp the File Header alike
    const ReversalResult plain = reverseAchFile(in, now);
    const HeldReversalResult reversed = reverseAchFile(*a.text, a.lines, now);
    require(reversed.error == plain.error && reversed.flippedCount == plain.flippedCount,
            "the held reversal gives the same answer");
    if (!reversed.error) require(reversed.text && reversed.text->str() == plain.text, "and the same text");
}

void checkText(std::u16string_view in) {
    const FixResult r = autoFixAch(in);
    checkShape(in, r);
    checkMessages(in, r);
    checkKeptRecords(in, r);

    const FixResult preview = autoFixPreview(in);
    require(preview.changed == r.changed && preview.fixes == r.fixes && preview.warnings == r.warnings,
            "autoFixPreview reports what autoFixAch does");
    require(autoFixWouldChange(in) == r.changed, "autoFixWouldChange(text) == autoFixAch(text).changed");
    require(autoFixWouldChange(analyzeAch(in)) == r.changed, "autoFixWouldChange(analysis) == changed");

    const FixResult again = autoFixAch(r.text);
    require(!again.changed, "repairing the repaired text reports no change");
    require(again.text == r.text, "repairing the repaired text gives the same text");
    checkRepairedAnalysis(in, r);
    checkNoErrorAdded(in, r);
    checkHeld(in, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100'000) return 0;
    checkText(decodeUtf8Lenient(fuzz::bytesOf(data, size), false));
    checkText(fuzz::rawUtf16(data, size));
    return 0;
}

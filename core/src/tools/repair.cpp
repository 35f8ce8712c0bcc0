#include "quillmere/repair.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "changed_text.hpp"
#include "control_walk.hpp"
#include "../engine/engine_util.hpp"
#include "fix_messages.hpp"
#include "../model/messages.hpp"
#include "../model/record_writer.hpp"
#include "text_lines.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/analysis_result.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

// ---------------------------------------------------------------------------
// Field writers

std::u16string pad(std::u16string_view value, int n) {
    const size_t width = n > 0 ? static_cast<size_t>(n) : 0;
    std::u16string out(value.substr(0, width));
    out.resize(width, u' ');
    return out;
}

std::u16string zp(int64_t value, int n) { return zeroFilled(value < 0 ? 0 : value, n); }

std::u16string zp(double value, int n) {
    if (!(value > 0)) return zp(int64_t{0}, n);  // not-a-number and negatives
    // std::round is exact (halves away from zero, upward here); adding 0.5 and
    // flooring is not, just under a half and past 2^52.
    const double rounded = std::round(value);
    if (rounded < 9.0e18) return zp(static_cast<int64_t>(rounded), n);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    std::u16string digits = widen(buffer);
    if (static_cast<int>(digits.size()) < n) digits.insert(0, static_cast<size_t>(n) - digits.size(), u'0');
    return digits;
}

std::u16string setSlice(std::u16string_view record, int first, int last, std::u16string_view value) {
    if (first < 1) first = 1;
    const size_t from = static_cast<size_t>(first - 1);
    const int width = last - first + 1;
    std::u16string out(record);
    if (width <= 0) return out;
    if (out.size() < from) out.resize(from, u' ');
    out.replace(from, std::min(out.size() - from, static_cast<size_t>(width)), pad(value, width));
    return out;
}

namespace {

// Upper-cases "a"-"z" in columns first..last of what the record has; branch-free so it vectorises.
bool upperColumns(char16_t* units, size_t length, int first, int last) {
    unsigned changed = 0;
    const size_t end = std::min(length, static_cast<size_t>(last));
    for (size_t i = static_cast<size_t>(first - 1); i < end; ++i) {
        const unsigned lower = static_cast<uint16_t>(units[i] - u'a') <= 25;
        units[i] = static_cast<char16_t>(units[i] - lower * (u'a' - u'A'));
        changed |= lower;
    }
    return changed != 0;
}

bool upperField(char16_t* units, size_t length, const FieldDef& f) {
    return upperColumns(units, length, f.start, f.end);
}

bool skipped(const FieldDef& f, const std::vector<std::u16string_view>& skip) {
    for (std::u16string_view key : skip)
        if (key == f.key) return true;
    return false;
}

// Upper-cases the "AN" fields in place. A field that changed is written back
// whole, as setSlice writes it: a record that ends inside it is blank-filled
// to the field's end.
bool uppercaseInPlace(std::u16string& record, const RecordLayout& layout,
                      const std::vector<std::u16string_view>& skip) {
    bool changed = false;
    for (const FieldDef& f : layout.fields) {
        if (f.type != FieldType::AN || skipped(f, skip)) continue;
        if (!upperField(record.data(), record.size(), f)) continue;
        if (record.size() < static_cast<size_t>(f.end)) record.resize(static_cast<size_t>(f.end), u' ');
        changed = true;
    }
    return changed;
}

}  // namespace

UppercaseResult uppercaseLayoutFields(std::u16string_view record, const RecordLayout& layout,
                                      const std::vector<std::u16string_view>& skip) {
    UppercaseResult result{std::u16string(record), false};
    result.changed = uppercaseInPlace(result.line, layout, skip);
    return result;
}

// ---------------------------------------------------------------------------
// Control recalculation

namespace {

using detail::paddingLine;
using detail::paddingNeeded;
using detail::WIDTH;

// Collects the recalculated records as a list.
struct BodySink {
    std::vector<std::u16string>& body;
    void record(std::u16string_view r) { body.emplace_back(r); }
};

}  // namespace

RecalcResult recalcControlsAndPad(std::vector<std::u16string> records, bool stripTrailingPadFirst) {
    RecalcResult result;
    result.body.reserve(records.size() + BLOCKING_FACTOR);
    BodySink sink{result.body};
    const bool keepControls =
        std::any_of(records.begin(), records.end(), [](const std::u16string& r) { return detail::holdsAdvHeader(r); });
    detail::RecalcStream<BodySink> stream(sink, stripTrailingPadFirst, result.warnings, keepControls);
    int64_t line = 0;
    for (std::u16string& record : records) {
        stream.add(record, ++line);
        std::u16string().swap(record);  // each input record goes once it is copied
    }
    result.padAdded = stream.finish();
    result.batchFixed = stream.batchFixed();
    result.fileControlFixed = stream.fileControlFixed();
    return result;
}

// ---------------------------------------------------------------------------
// The repair

namespace {

// Folds a 94-unit record to ASCII field by field, so that no fold moves a field.
bool foldToAscii(std::u16string& record, std::u16string_view sec) {
    if (!hasUnprintable(record)) return false;
    const std::u16string before = record;
    const RecordLayout* layout = layoutForLine(record, sec);
    if (layout == nullptr) {
        record = pad(toAsciiSafe(before), static_cast<int>(WIDTH));
        return record != before;
    }
    for (const FieldDef& f : layout->fields) {
        const std::u16string_view text = fieldText(before, f);
        if (isPrintableAscii(text)) continue;
        // A fold that grows the text is cut to the field, so no other field moves.
        setText(record, f, pad(toAsciiSafe(text), f.width()));
    }
    return record != before;
}

// The layout a record is upper-cased with. An entry of a batch whose SEC code
// reads "IAT" in any case (its header is upper-cased in the same repair) takes
// the IAT layout, so that its foreign account in columns 40-74 keeps its case.
const RecordLayout* uppercaseLayout(char16_t kind, std::u16string_view sec) {
    switch (kind) {
        case u'1': return &FILE_HEADER;
        case u'5': return &BATCH_HEADER;
        case u'6': return detail::isIatSec(sec) ? &ENTRY_DETAIL_IAT : &entryLayout(sec);
        default: return nullptr;
    }
}

// The columns the repair upper-cases in a layout: its "AN" fields but the account number.
struct UpperColumns {
    const RecordLayout* layout;
    std::vector<std::pair<int, int>> ranges;
};

std::vector<UpperColumns> repairUpperColumns() {
    std::vector<UpperColumns> plans;
    for (const RecordLayout* layout :
         {&FILE_HEADER, &BATCH_HEADER, &ENTRY_DETAIL, &ENTRY_DETAIL_CTX, &ENTRY_DETAIL_IAT}) {
        UpperColumns plan{layout, {}};
        for (const FieldDef& f : layout->fields)
            if (f.type == FieldType::AN && f.key != u"dfiAccountNumber") plan.ranges.emplace_back(f.start, f.end);
        plans.push_back(std::move(plan));
    }
    return plans;
}

bool upperForRepair(std::u16string& record, const RecordLayout& layout) {
    static const std::vector<UpperColumns> plans = repairUpperColumns();
    if (!hasLowerAscii(record)) return false;  // the common case, in one pass
    bool changed = false;
    for (const UpperColumns& plan : plans) {
        if (plan.layout != &layout) continue;
        for (auto [first, last] : plan.ranges)
            changed = upperColumns(record.data(), record.size(), first, last) || changed;
    }
    return changed;
}

// Whether `input` holds the units of `r` at `at` (UTF-16 text, or a held text on either road).
bool sameAt(std::u16string_view input, size_t at, std::u16string_view r) {
    return input.size() >= at + r.size() && std::memcmp(input.data() + at, r.data(), r.size() * sizeof(char16_t)) == 0;
}
bool sameAt(std::u16string_view input, size_t at, std::string_view bytes) {
    if (input.size() < at + bytes.size()) return false;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (input[at + i] != static_cast<char16_t>(bytes[i])) return false;
    return true;
}
bool sameAt(const AchText& input, size_t at, std::string_view bytes) {
    if (!input.isAscii()) return sameAt(input.units(), at, bytes);
    return input.size() >= at + bytes.size() && input.bytes().substr(at, bytes.size()) == bytes;
}
bool sameAt(const AchText& input, size_t at, std::u16string_view r) {
    if (!input.isAscii()) return sameAt(input.units(), at, r);
    const std::string_view bytes = input.bytes();
    if (bytes.size() < at + r.size()) return false;
    for (size_t i = 0; i < r.size(); ++i)
        if (static_cast<char16_t>(bytes[at + i]) != r[i]) return false;
    return true;
}

// Compares what the repair would write with the input, without writing it.
template <class Input>
struct CompareSink {
    const Input& input;
    size_t at = 0;
    bool same = true;
    void lineBegin(size_t, std::u16string_view) {}
    void lineDone() {}
    // Records of 94 ASCII bytes as they stand in the input.
    void verbatim(const detail::PassingRun& run) {
        if (!same) return;
        if (run.first.data() == bytesAt(at) && run.lineBreak() == "\r\n") {
            at += run.count * (WIDTH + 2);
            return;
        }
        for (size_t k = 0; k < run.count && same; ++k) {
            same = sameAt(input, at, run.record(k)) && sameAt(input, at + WIDTH, std::string_view("\r\n"));
            at += WIDTH + 2;
        }
    }
    void record(const std::u16string& r) {
        if (!same) return;
        same = sameAt(input, at, r) && sameAt(input, at + WIDTH, u"\r\n");
        at += WIDTH + 2;
    }
    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines && same; ++i) record(paddingLine());
    }
    void end() {
        if (at != 0) return;
        same = same && input.size() == 2 && sameAt(input, 0, u"\r\n");
        at = 2;
    }
    bool sameAsInput() const { return same && at == input.size(); }

private:
    // Where unit `i` of a held ASCII input lies (null for any other input).
    const char* bytesAt(size_t i) const {
        if constexpr (std::is_same_v<Input, AchText>) {
            return input.isAscii() ? input.bytes().data() + i : nullptr;
        } else {
            return nullptr;
        }
    }
};

using detail::HeldLines;
using detail::ViewLines;

// Whether the repair leaves a record of 94 ASCII bytes (an Entry Detail or an
// addenda record) as it stands: every byte printable, and an Entry Detail
// without a lower-case letter. Sixteen bytes a step (natively, and in the
// page's WebAssembly SIMD), the last step overlapping.
bool untouched(std::string_view record) {
#ifdef __SSE2__
    const bool entry = record[0] == '6';
    // Bytes below 0x20 or above 0x7E, and "a" to "z" for an entry, by signed
    // compares (ASCII bytes are below 0x80).
    const __m128i space = _mm_set1_epi8(0x20), tilde = _mm_set1_epi8(0x7E);
    const __m128i a = _mm_set1_epi8('a' - 1), z = _mm_set1_epi8('z' + 1);
    const __m128i lowerMask = entry ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    __m128i hits = _mm_setzero_si128();
    for (size_t i = 0;; i += 16) {
        const size_t at = std::min(i, WIDTH - 16);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record.data() + at));
        hits = _mm_or_si128(hits, _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpgt_epi8(v, tilde)));
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, a), _mm_cmplt_epi8(v, z));
        hits = _mm_or_si128(hits, _mm_and_si128(lower, lowerMask));
        if (at == WIDTH - 16) break;
    }
    return _mm_movemask_epi8(hits) == 0;
#else
    unsigned hits = 0;
    for (char ch : record) {
        const unsigned char c = static_cast<unsigned char>(ch);
        hits |= static_cast<unsigned>(c < 0x20 || c > 0x7E || (record[0] == '6' && c >= 'a' && c <= 'z'));
    }
    return hits == 0;
#endif
}

// The records from line i that `change` and the repair leave as they stand (a PassingRun).
template <class Lines, class Change>
detail::PassingRun untouchedRun(const Lines& lines, size_t i, const Change& change) {
    return lines.passingRun(i, lines.size(),
                            [&](std::string_view record) { return change.leaves(record) && untouched(record); });
}

struct WalkCounts {
    int64_t fixedLen = 0;
    int64_t splitLines = 0;
    int64_t splitRecords = 0;
    int64_t asciiFixed = 0;
    int64_t upper = 0;
    int64_t removedEarlyPadding = 0;
    int64_t existingTrailingPad = 0;
};

// Counts how a line was fitted to records; a cut that loses text is named in `warnings`.
void countFit(const detail::Fitted& fit, int64_t lineNumber, WalkCounts& counts,
              std::vector<std::u16string>& warnings) {
    switch (fit.kind) {
        case detail::FitKind::Exact: return;
        case detail::FitKind::Split:
            ++counts.splitLines;
            counts.splitRecords += static_cast<int64_t>(fit.records);
            return;
        case detail::FitKind::Cut: warnings.push_back(detail::cutWarning(lineNumber, fit)); [[fallthrough]];
        default: ++counts.fixedLen;
    }
}

// How many DOS end-of-file marks (U+001A) end the text of `lines`: the last
// units of its last record, with nothing after them but that line's break
// ("\x1A", "\x1A\x1A" and "\x1A\r\n" all close a text).
template <class Lines>
size_t eofMarksAtEnd(const Lines& lines) {
    if (lines.size() == 0) return 0;
    const std::u16string_view last = lines[lines.size() - 1];
    size_t marks = 0;
    while (marks < last.size() && last[last.size() - 1 - marks] == u'\x1A') ++marks;
    return marks;
}

// The repair's one walk. Returns false when the text holds no record.
// `lines` (the records, read by index) and `lineEnding` are those the split
// gives for the text; `bom` tells whether the text began with U+FEFF.
// Nothing done to a record before the repair's own steps (see repairInto).
struct NoChange {
    bool leaves(std::string_view) const { return true; }
    void operator()(std::u16string&) const {}
};

template <class Lines, class Sink, class Change = NoChange>
bool repairInto(const Lines& lines, bool bom, LineEnding lineEnding, Sink& sink, FixResult& result,
                const Change& change = {}) {
    if (lines.size() == 0) return false;

    WalkCounts counts;
    // A DOS end-of-file mark that ends the text goes; a line of nothing else goes with it.
    const size_t eofMarks = eofMarksAtEnd(lines);
    const size_t eofMarkLine = eofMarks > 0 ? lines.size() - 1 : SIZE_MAX;
    const bool eofMarkAlone = eofMarkLine != SIZE_MAX && lines.end(eofMarkLine) - lines.start(eofMarkLine) == eofMarks;
    const size_t records = lines.size() - (eofMarkAlone ? 1 : 0);
    // A text that holds an ADV batch keeps its control records as they stand.
    detail::ControlWalker walker(result.warnings, lines.holdsAdvBatch());
    bool fileControlSeen = false;
    int64_t kept = 0;
    int64_t paddingRun = 0;  // padding lines since the last kept record, before any File Control
    int64_t lineNumber = 0;
    std::u16string sec;
    std::u16string record;
    record.reserve(WIDTH + 2);

    for (size_t i = 0; i < lines.size(); ++i) {
        ++lineNumber;
        // Entries and addenda the repair leaves as they stand pass read in place, a run at a time.
        if (detail::PassingRun run = untouchedRun(lines, i, change); run.count > 0) {
            counts.removedEarlyPadding += paddingRun;
            paddingRun = 0;
            walker.pass(run.first.data(), run.stride(), run.count);
            kept += static_cast<int64_t>(run.count);
            sink.verbatim(run);
            i += run.count - 1;
            lineNumber += static_cast<int64_t>(run.count) - 1;
            continue;
        }
        std::u16string_view line = lines[i];
        sink.lineBegin(i, line);
        if (i == eofMarkLine && eofMarkAlone) {
            sink.lineDone();
            continue;
        }
        if (i == eofMarkLine) line.remove_suffix(eofMarks);
        if (fileControlSeen && isNinesAndBlanks(line)) {
            ++counts.existingTrailingPad;
            sink.lineDone();
            continue;
        }
        const detail::Fitted fit = detail::fitLine(line);
        countFit(fit, lineNumber, counts, result.warnings);
        for (size_t piece = 0; piece < fit.records; ++piece) {
            detail::fittedRecord(line, fit, piece, record);
            change(record);
            if (foldToAscii(record, sec)) ++counts.asciiFixed;
            if (record[0] == u'5') sec = std::u16string(trimAll(fieldText(record, field<BATCH_HEADER, u"secCode">())));
            // After the File Control, a record that folding made a line of nines and blanks is padding found.
            if (fileControlSeen && isNinesAndBlanks(record)) {
                counts.existingTrailingPad += !isPaddingRecord(record);
                continue;
            }
            if (isPaddingRecord(record)) {
                if (!fileControlSeen) ++paddingRun;
                continue;
            }
            // Padding followed by a record was misplaced.
            counts.removedEarlyPadding += paddingRun;
            paddingRun = 0;
            if (record[0] == u'9') fileControlSeen = true;
            if (const RecordLayout* layout = uppercaseLayout(record[0], sec))
                if (upperForRepair(record, *layout)) ++counts.upper;
            walker.visit(record, ++kept);
            sink.record(record);
        }
        sink.lineDone();
    }
    // Without a File Control every padding line stands before it: all go, and
    // none is added (padding there is an error).
    counts.removedEarlyPadding += paddingRun;

    const int64_t padAdded = fileControlSeen ? paddingNeeded(kept) : 0;
    sink.padding(padAdded);
    sink.end();

    namespace m = fix_messages;
    auto& fixes = result.fixes;
    if (bom) fixes.push_back(std::u16string(m::REMOVED_BOM));
    if (eofMarkLine != SIZE_MAX) fixes.push_back(std::u16string(m::REMOVED_EOF_MARK));
    if (lineEnding != LineEnding::CRLF && records >= 2) fixes.push_back(std::u16string(m::NORMALIZED_LINE_ENDINGS));
    if (counts.asciiFixed)
        fixes.push_back(fillMessage(m::CONVERTED_NON_ASCII, {{u"records", decimal(counts.asciiFixed)}}));
    if (counts.splitLines)
        fixes.push_back(fillMessage(
            m::SPLIT_LINES, {{u"lines", decimal(counts.splitLines)}, {u"records", decimal(counts.splitRecords)}}));
    if (counts.fixedLen) fixes.push_back(fillMessage(m::PADDED_TRIMMED, {{u"records", decimal(counts.fixedLen)}}));
    if (counts.upper) fixes.push_back(fillMessage(m::UPPERCASED, {{u"records", decimal(counts.upper)}}));
    if (counts.removedEarlyPadding)
        fixes.push_back(fillMessage(m::REMOVED_MISPLACED_PADDING, {{u"lines", decimal(counts.removedEarlyPadding)}}));
    if (walker.batchFixed)
        fixes.push_back(fillMessage(m::RECALCULATED_BATCH_CONTROLS, {{u"records", decimal(walker.batchFixed)}}));
    if (walker.fileControlFixed) fixes.push_back(std::u16string(m::RECALCULATED_FILE_CONTROL));
    if (padAdded != counts.existingTrailingPad)
        fixes.push_back(fillMessage(m::ADJUSTED_BLOCK_PADDING,
                                    {{u"found", decimal(counts.existingTrailingPad)}, {u"added", decimal(padAdded)}}));
    walker.noteKept();
    return true;
}

// A repair that gives back its input changed nothing, whatever the walk counted.
void settle(FixResult& result, bool sameAsInput) {
    if (sameAsInput) result.fixes.clear();
    result.changed = !result.fixes.empty();
}

// Whether a text (UTF-16, or held on either road) begins with U+FEFF.
template <class Input>
bool beginsWithBom(const Input& text) {
    return text.size() > 0 && text[0] == u'\uFEFF';
}

// The repair's walk over the records `lines` of `text`, compared with `text`.
template <class Input, class Lines>
FixResult preview(const Input& text, const Lines& lines, LineEnding lineEnding) {
    FixResult result;
    CompareSink<Input> sink{text};
    if (!repairInto(lines, beginsWithBom(text), lineEnding, sink, result)) return result;
    settle(result, sink.sameAsInput());
    return result;
}

// About the units of a repaired text: every record with CR LF, and room for padding.
size_t repairedSize(size_t units) { return units + 2 * (units / WIDTH) + 16 * (WIDTH + 2); }

}  // namespace

FixResult autoFixAch(std::u16string_view text) {
    FixResult result;
    detail::PlainText sink;
    sink.out.reserve(repairedSize(text.size()));
    const ViewLines lines(text);
    if (!repairInto(lines, beginsWithBom(text), lines.lineEnding(), sink, result)) {
        result.text = std::u16string(text);
        return result;
    }
    result.text = std::move(sink.out);
    settle(result, result.text == text);
    return result;
}

namespace {

// A RecordChange as repairInto takes a change.
struct Adapted {
    const detail::RecordChange& change;
    bool leaves(std::string_view record) const { return change.leaves(record); }
    void operator()(std::u16string& record) const { change.apply(record); }
};

}  // namespace

HeldFixResult autoFixAch(const AchText& text, const LineTable& table, LineEnding lineEnding) {
    HeldFixResult held;
    FixResult result;
    const HeldLines lines(text, table);
    detail::ChangedText<HeldLines> sink(lines);
    if (!repairInto(lines, beginsWithBom(text), lineEnding, sink, result)) return held;
    settle(result, sink.unchanged());
    if (result.changed) {
        held.change = sink.takeChange();
        held.undo = sink.takeUndo();
    }
    held.fixes = std::move(result.fixes);
    held.changed = result.changed;
    held.warnings = std::move(result.warnings);
    return held;
}

std::optional<detail::RepairedText> detail::repairChanging(const AchText& text, const LineTable& table,
                                                           const RecordChange& change) {
    FixResult result;
    const HeldLines lines(text, table);
    WrittenText sink(repairedSize(text.size()));
    if (!repairInto(lines, beginsWithBom(text), LineEnding::CRLF, sink, result, Adapted{change})) return std::nullopt;
    return RepairedText{sink.take(), std::move(result.warnings)};
}

FixResult autoFixPreview(std::u16string_view text) {
    const ViewLines lines(text);
    return preview(text, lines, lines.lineEnding());
}

namespace {

// preview(...).changed, answered before the walk when a fix that always changes
// the text is certain: a byte-order mark to remove, or line ends to make CR LF
// (the repaired text ends every record with CR LF; such a text has no CR LF).
template <class Input, class Lines>
bool wouldChange(const Input& text, const Lines& lines, LineEnding lineEnding) {
    if (lines.size() == 0) return false;
    if (beginsWithBom(text) || (lineEnding != LineEnding::CRLF && lines.size() >= 2)) return true;
    return preview(text, lines, lineEnding).changed;
}

}  // namespace

bool autoFixWouldChange(std::u16string_view text) {
    const ViewLines lines(text);
    return wouldChange(text, lines, lines.lineEnding());
}

bool autoFixWouldChange(const AnalysisResult& analysed) {
    if (analysed.text == nullptr) return false;
    return wouldChange(*analysed.text, HeldLines(*analysed.text, analysed.lines), analysed.lineEnding);
}

}  // namespace quillmere

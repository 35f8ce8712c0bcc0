#include "quillmere/repair.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "control_walk.hpp"
#include "engine_util.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/record_writer.hpp"
#include "quillmere/repair_offer.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

namespace fix_messages {

std::u16string removedBom() { return u"Removed UTF-8 BOM"; }
std::u16string normalizedLineEndings() { return u"Normalized line endings to CRLF"; }
std::u16string convertedNonAscii(int64_t records) {
    return u"Converted non-ASCII characters to ASCII in " + decimal(records) + u" record(s)";
}
std::u16string splitLines(int64_t lines, int64_t records) {
    return u"Split " + decimal(lines) + u" line(s) holding several records into " + decimal(records) +
           u" records of 94 characters";
}
std::u16string cutCharacters(int64_t line, int64_t count) {
    return u"Line " + decimal(line) + u": " + decimal(count) + u" character(s) beyond column 94 were cut off";
}
std::u16string paddedTrimmed(int64_t records) {
    return u"Padded/trimmed " + decimal(records) + u" record(s) to 94 characters";
}
std::u16string uppercased(int64_t records) {
    return u"Uppercased alphanumeric text in " + decimal(records) + u" record(s)";
}
std::u16string removedMisplacedPadding(int64_t lines) {
    return u"Removed " + decimal(lines) + u" misplaced padding line(s)";
}
std::u16string recalculatedBatchControls(int64_t records) {
    return u"Recalculated " + decimal(records) + u" Batch Control record(s)";
}
std::u16string recalculatedFileControl() { return u"Recalculated File Control totals and block count"; }
std::u16string adjustedBlockPadding(int64_t found, int64_t added) {
    return u"Adjusted block-padding lines (" + decimal(found) + u" \u2192 " + decimal(added) +
           u") to reach a multiple of 10";
}
std::u16string keptAdvControls() {
    return u"Left the Batch and File Control records as they stand: the file holds an ADV batch, whose "
           u"control records have a layout of their own that this program does not recalculate";
}
std::u16string figureTooWide(int64_t line, std::u16string_view label, int64_t value, int width) {
    return u"Line " + decimal(line) + u": " + std::u16string(label) + u" " + decimal(value) +
           u" does not fit in " + decimal(width) + u" digits; the field was left as it stood";
}

}  // namespace fix_messages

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

using detail::WIDTH;
using detail::paddingLine;
using detail::paddingNeeded;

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
    const bool keepControls = std::any_of(records.begin(), records.end(),
                                          [](const std::u16string& r) { return detail::holdsAdvHeader(r); });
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

const RecordLayout* uppercaseLayout(char16_t kind, std::u16string_view sec) {
    switch (kind) {
        case u'1': return &FILE_HEADER;
        case u'5': return &BATCH_HEADER;
        case u'6': return sec == u"CTX" ? &ENTRY_DETAIL_CTX : &ENTRY_DETAIL;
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
    for (const RecordLayout* layout : {&FILE_HEADER, &BATCH_HEADER, &ENTRY_DETAIL, &ENTRY_DETAIL_CTX}) {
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
        for (auto [first, last] : plan.ranges) changed = upperColumns(record.data(), record.size(), first, last) || changed;
    }
    return changed;
}

// Whether `input` holds the units of `r` at `at` (UTF-16 text, or a held text on either road).
bool sameAt(std::u16string_view input, size_t at, std::u16string_view r) {
    return input.size() >= at + r.size() && std::memcmp(input.data() + at, r.data(), r.size() * sizeof(char16_t)) == 0;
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
};

// The records of a held text as UTF-16, read by index: views into its units on
// the UTF-16 road, else the record widened into a buffer that holds until the next read.
class HeldLines {
public:
    HeldLines(const AchText& text, const LineTable& lines) : text_(text), lines_(lines) {}
    size_t size() const { return lines_.size(); }
    // Whether a record holds an ADV batch's header, read in place (nothing widened).
    bool holdsAdvBatch() const {
        for (size_t i = 0; i < lines_.size(); ++i)
            if (detail::holdsAdvHeader(text_, lines_.start(i), lines_.length(i))) return true;
        return false;
    }
    std::u16string_view operator[](size_t i) const {
        if (!text_.isAscii()) return text_.units().substr(lines_.start(i), lines_.length(i));
        buffer_.resize(lines_.length(i));
        text_.copy(lines_.start(i), buffer_.size(), buffer_.data());
        return buffer_;
    }

private:
    const AchText& text_;
    const LineTable& lines_;
    mutable std::u16string buffer_;
};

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
void countFit(const detail::Fitted& fit, int64_t lineNumber, WalkCounts& counts, std::vector<std::u16string>& warnings) {
    switch (fit.kind) {
        case detail::FitKind::Exact: return;
        case detail::FitKind::Split:
            ++counts.splitLines;
            counts.splitRecords += static_cast<int64_t>(fit.records);
            return;
        case detail::FitKind::Cut:
            warnings.push_back(fix_messages::cutCharacters(lineNumber, static_cast<int64_t>(fit.cut)));
            [[fallthrough]];
        default: ++counts.fixedLen;
    }
}

// Whether the repair keeps the control records of these lines as they stand
// (they hold an ADV batch).
bool keepsControls(const std::vector<std::u16string_view>& lines) { return detail::holdsAdvBatch(lines); }
bool keepsControls(const HeldLines& lines) { return lines.holdsAdvBatch(); }

// The repair's one walk. Returns false when the text holds no record.
// `lines` (the records, read by index) and `lineEnding` are those the split
// gives for the text; `bom` tells whether the text began with U+FEFF.
template <class Lines, class Sink>
bool repairInto(const Lines& lines, bool bom, LineEnding lineEnding, Sink& sink, FixResult& result) {
    if (lines.size() == 0) return false;

    WalkCounts counts;
    detail::ControlWalker walker(result.warnings, keepsControls(lines));
    bool fileControlSeen = false;
    int64_t kept = 0;
    int64_t paddingRun = 0;  // padding lines since the last kept record, before any File Control
    int64_t lineNumber = 0;
    std::u16string sec;
    std::u16string record;
    record.reserve(WIDTH + 2);

    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        ++lineNumber;
        if (fileControlSeen && isNinesOnly(line)) {
            ++counts.existingTrailingPad;
            continue;
        }
        const detail::Fitted fit = detail::fitLine(line);
        countFit(fit, lineNumber, counts, result.warnings);
        for (size_t piece = 0; piece < fit.records; ++piece) {
            detail::fittedRecord(line, fit, piece, record);
            if (foldToAscii(record, sec)) ++counts.asciiFixed;
            if (record[0] == u'5') sec = std::u16string(trimAll(fieldText(record, field<BATCH_HEADER, u"secCode">())));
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
    }
    // A closing run of padding in a text without a File Control is its block
    // padding, found and rebuilt like padding after a File Control; counting it
    // as misplaced would report the same padding as changed on every run.
    (kept > 0 ? counts.existingTrailingPad : counts.removedEarlyPadding) += paddingRun;

    const int64_t padAdded = paddingNeeded(kept);
    sink.padding(padAdded);
    sink.end();

    namespace m = fix_messages;
    auto& fixes = result.fixes;
    if (bom) fixes.push_back(m::removedBom());
    if (lineEnding != LineEnding::CRLF && lines.size() >= 2) fixes.push_back(m::normalizedLineEndings());
    if (counts.asciiFixed) fixes.push_back(m::convertedNonAscii(counts.asciiFixed));
    if (counts.splitLines) fixes.push_back(m::splitLines(counts.splitLines, counts.splitRecords));
    if (counts.fixedLen) fixes.push_back(m::paddedTrimmed(counts.fixedLen));
    if (counts.upper) fixes.push_back(m::uppercased(counts.upper));
    if (counts.removedEarlyPadding) fixes.push_back(m::removedMisplacedPadding(counts.removedEarlyPadding));
    if (walker.batchFixed) fixes.push_back(m::recalculatedBatchControls(walker.batchFixed));
    if (walker.fileControlFixed) fixes.push_back(m::recalculatedFileControl());
    if (padAdded != counts.existingTrailingPad) fixes.push_back(m::adjustedBlockPadding(counts.existingTrailingPad, padAdded));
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

}  // namespace

FixResult autoFixAch(std::u16string_view text) {
    FixResult result;
    detail::CrLfText sink;
    sink.out.reserve(text.size() + 2 * (text.size() / WIDTH) + 16 * (WIDTH + 2));
    const SplitResult split = splitRecords(text);
    if (!repairInto(split.lines, beginsWithBom(text), split.lineEnding, sink, result)) {
        result.text = std::u16string(text);
        return result;
    }
    result.text = std::move(sink.out);
    settle(result, result.text == text);
    return result;
}

FixResult autoFixPreview(std::u16string_view text) {
    const SplitResult split = splitRecords(text);
    return preview(text, split.lines, split.lineEnding);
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
    const SplitResult split = splitRecords(text);
    return wouldChange(text, split.lines, split.lineEnding);
}

bool autoFixWouldChange(const AnalysisResult& analysed) {
    if (analysed.text == nullptr) return false;
    return wouldChange(*analysed.text, HeldLines(*analysed.text, analysed.lines), analysed.lineEnding);
}

}  // namespace quillmere

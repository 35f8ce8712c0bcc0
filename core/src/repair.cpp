#include "quillmere/repair.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "engine_util.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/repair_offer.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/split.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

namespace fix_messages {

namespace {
std::u16string num(int64_t n) { return widen(std::to_string(n)); }
}  // namespace

std::u16string removedBom() { return u"Removed UTF-8 BOM"; }
std::u16string normalizedLineEndings() { return u"Normalized line endings to CRLF"; }
std::u16string convertedNonAscii(int64_t records) {
    return u"Converted non-ASCII characters to ASCII in " + num(records) + u" record(s)";
}
std::u16string paddedTrimmed(int64_t records) {
    return u"Padded/trimmed " + num(records) + u" record(s) to 94 characters";
}
std::u16string uppercased(int64_t records) {
    return u"Uppercased alphanumeric text in " + num(records) + u" record(s)";
}
std::u16string removedMisplacedPadding(int64_t lines) {
    return u"Removed " + num(lines) + u" misplaced padding line(s)";
}
std::u16string recalculatedBatchControls(int64_t records) {
    return u"Recalculated " + num(records) + u" Batch Control record(s)";
}
std::u16string recalculatedFileControl() { return u"Recalculated File Control totals and block count"; }
std::u16string adjustedBlockPadding(int64_t found, int64_t added) {
    return u"Adjusted block-padding lines (" + num(found) + u" \u2192 " + num(added) +
           u") to reach a multiple of 10";
}
std::u16string figureTooWide(int64_t line, std::u16string_view label, int64_t value, int width) {
    return u"Line " + num(line) + u": " + std::u16string(label) + u" " + num(value) +
           u" does not fit in " + num(width) + u" digits; the field was left as it stood";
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

std::u16string zp(int64_t value, int n) {
    std::u16string digits = widen(std::to_string(value < 0 ? 0 : value));
    if (static_cast<int>(digits.size()) < n) digits.insert(0, static_cast<size_t>(n) - digits.size(), u'0');
    return digits;
}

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

constexpr size_t WIDTH = RECORD_LENGTH;

bool isPaddingLine(std::u16string_view r) {
    if (r.size() != WIDTH) return false;
    for (char16_t c : r)
        if (c != u'9') return false;
    return true;
}

bool isNinesRun(std::u16string_view r) {
    if (r.empty()) return false;
    for (char16_t c : r)
        if (c != u'9') return false;
    return true;
}

bool isFileControl(std::u16string_view r) { return !r.empty() && r[0] == u'9' && !isPaddingLine(r); }

// Cuts or blank-fills `record` to 94 units; true when its length changed.
bool normalizeLength(std::u16string& record) {
    if (record.size() == WIDTH) return false;
    record.resize(WIDTH, u' ');
    return true;
}

std::u16string_view columns(std::u16string_view r, int first, int last) {
    return r.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

void copyColumns(std::u16string& to, int toFirst, std::u16string_view from, int first, int last) {
    to.replace(static_cast<size_t>(toFirst - 1), static_cast<size_t>(last - first + 1), columns(from, first, last));
}

// The value of a short run of ASCII digits (at most 18), or -1 when any unit is not a digit.
int64_t fixedDigits(std::u16string_view s) {
    int64_t value = 0;
    unsigned bad = 0;
    for (char16_t c : s) {
        const unsigned d = static_cast<uint16_t>(c - u'0');
        bad |= static_cast<unsigned>(d > 9);
        value = value * 10 + d;
    }
    return bad ? -1 : value;
}

struct ControlFields {
    const FieldDef& batchCount;
    const FieldDef& batchHash;
    const FieldDef& batchDebit;
    const FieldDef& batchCredit;
    const FieldDef& fileBatches;
    const FieldDef& fileBlocks;
    const FieldDef& fileCount;
    const FieldDef& fileHash;
    const FieldDef& fileDebit;
    const FieldDef& fileCredit;
};

const ControlFields& controlFields() {
    static const ControlFields fields{
        *fieldDef(BATCH_CONTROL, u"entryAddendaCount"), *fieldDef(BATCH_CONTROL, u"entryHash"),
        *fieldDef(BATCH_CONTROL, u"totalDebit"),        *fieldDef(BATCH_CONTROL, u"totalCredit"),
        *fieldDef(FILE_CONTROL, u"batchCount"),         *fieldDef(FILE_CONTROL, u"blockCount"),
        *fieldDef(FILE_CONTROL, u"entryAddendaCount"),  *fieldDef(FILE_CONTROL, u"entryHash"),
        *fieldDef(FILE_CONTROL, u"totalDebit"),         *fieldDef(FILE_CONTROL, u"totalCredit")};
    return fields;
}

struct Figures {
    int64_t count = 0;
    int64_t hash = 0;
    int64_t debit = 0;
    int64_t credit = 0;

    void add(const Figures& batch) {
        count += batch.count;
        hash = (hash + batch.hash % HASH_MOD) % HASH_MOD;
        debit += batch.debit;
        credit += batch.credit;
    }
};

// Walks records in order and rewrites each control record in place from the
// records before it. Works one record at a time, so the repair can stream.
class ControlWalker {
public:
    explicit ControlWalker(std::vector<std::u16string>& warnings) : warnings_(warnings) {}

    // `record` is 94 units; `position` its 1-based place in the output.
    void visit(std::u16string& record, int64_t position) {
        switch (record[0]) {
            case u'5': openBatch(record); break;
            case u'6': if (open_) addEntry(record); break;
            case u'7': if (open_) open_->figures.count += 1; break;
            case u'8': if (open_) closeBatch(record, position); break;
            case u'9': if (!isPaddingLine(record)) rewriteFileControl(record, position); break;
            default: break;
        }
    }

    int64_t batchFixed = 0;
    bool fileControlFixed = false;

private:
    struct OpenBatch {
        std::u16string header;
        Figures figures;
    };

    void openBatch(const std::u16string& header) { open_ = OpenBatch{header, {}}; }

    void addEntry(std::u16string_view entry) {
        Figures& f = open_->figures;
        f.count += 1;
        const int64_t rdfi = fixedDigits(columns(entry, 4, 11));
        if (rdfi >= 0) f.hash += rdfi;
        const TransactionCodeInfo* tx = transactionCode(columns(entry, 2, 3));
        if (tx == nullptr) return;
        const int64_t cents = fixedDigits(columns(entry, 30, 39));
        if (cents >= 0) (tx->direction == TransactionDirection::Debit ? f.debit : f.credit) += cents;
    }

    // Writes `value` into the field unless it has more digits than the field holds.
    void putFigure(std::u16string& record, const FieldDef& f, int64_t value, int64_t position) {
        std::u16string digits = zp(value, f.width());
        if (static_cast<int>(digits.size()) > f.width()) {
            warnings_.push_back(fix_messages::figureTooWide(position, f.label, value, f.width()));
            return;
        }
        record.replace(static_cast<size_t>(f.start - 1), digits.size(), digits);
    }

    void closeBatch(std::u16string& control, int64_t position) {
        const ControlFields& cf = controlFields();
        const std::u16string before = control;
        const std::u16string& header = open_->header;
        Figures& f = open_->figures;
        f.hash %= HASH_MOD;
        copyColumns(control, 2, header, 2, 4);
        putFigure(control, cf.batchCount, f.count, position);
        putFigure(control, cf.batchHash, f.hash, position);
        putFigure(control, cf.batchDebit, f.debit, position);
        putFigure(control, cf.batchCredit, f.credit, position);
        copyColumns(control, 45, header, 41, 50);
        copyColumns(control, 80, header, 80, 87);
        copyColumns(control, 88, header, 88, 94);
        if (control != before) ++batchFixed;
        ++batchesClosed_;
        file_.add(f);
        open_.reset();
    }

    void rewriteFileControl(std::u16string& control, int64_t position) {
        const ControlFields& cf = controlFields();
        const std::u16string before = control;
        putFigure(control, cf.fileBatches, batchesClosed_, position);
        putFigure(control, cf.fileBlocks, (position + BLOCKING_FACTOR - 1) / BLOCKING_FACTOR, position);
        putFigure(control, cf.fileCount, file_.count, position);
        putFigure(control, cf.fileHash, file_.hash, position);
        putFigure(control, cf.fileDebit, file_.debit, position);
        putFigure(control, cf.fileCredit, file_.credit, position);
        control.replace(55, WIDTH - 55, WIDTH - 55, u' ');
        if (control != before) fileControlFixed = true;
    }

    std::vector<std::u16string>& warnings_;
    std::optional<OpenBatch> open_;
    int64_t batchesClosed_ = 0;
    Figures file_;
};

int64_t paddingNeeded(int64_t records) {
    return (BLOCKING_FACTOR - records % BLOCKING_FACTOR) % BLOCKING_FACTOR;
}

const std::u16string& paddingLine() {
    static const std::u16string line(WIDTH, u'9');
    return line;
}

}  // namespace

RecalcResult recalcControlsAndPad(std::vector<std::u16string> records, bool stripTrailingPadFirst) {
    RecalcResult result;
    ControlWalker walker(result.warnings);
    bool fileControlKept = false;
    result.body.reserve(records.size() + BLOCKING_FACTOR);
    for (std::u16string& record : records) {
        normalizeLength(record);
        if (stripTrailingPadFirst && fileControlKept && isPaddingLine(record)) continue;
        fileControlKept = fileControlKept || isFileControl(record);
        walker.visit(record, static_cast<int64_t>(result.body.size()) + 1);
        result.body.push_back(std::move(record));
    }
    result.padAdded = paddingNeeded(static_cast<int64_t>(result.body.size()));
    result.body.insert(result.body.end(), static_cast<size_t>(result.padAdded), paddingLine());
    result.batchFixed = walker.batchFixed;
    result.fileControlFixed = walker.fileControlFixed;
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
        record.replace(static_cast<size_t>(f.start - 1), static_cast<size_t>(f.width()), pad(toAsciiSafe(text), f.width()));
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

// Collects the repaired text.
struct TextSink {
    std::u16string out;
    void record(const std::u16string& r) {
        out += r;
        out += u"\r\n";
    }
    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines; ++i) record(paddingLine());
    }
    // No record kept: the empty join still ends with its one CR LF.
    void end() {
        if (out.empty()) out = u"\r\n";
    }
};

// Compares what the repair would write with the input, without writing it.
struct CompareSink {
    std::u16string_view input;
    size_t at = 0;
    bool same = true;
    void record(const std::u16string& r) {
        if (!same) return;
        same = input.size() >= at + WIDTH + 2 && std::memcmp(input.data() + at, r.data(), WIDTH * sizeof(char16_t)) == 0 &&
               input[at + WIDTH] == u'\r' && input[at + WIDTH + 1] == u'\n';
        at += WIDTH + 2;
    }
    void padding(int64_t lines) {
        for (int64_t i = 0; i < lines && same; ++i) record(paddingLine());
    }
    void end() {
        if (at != 0) return;
        same = same && input == u"\r\n";
        at = 2;
    }
    bool sameAsInput() const { return same && at == input.size(); }
};

struct WalkCounts {
    int64_t fixedLen = 0;
    int64_t asciiFixed = 0;
    int64_t upper = 0;
    int64_t removedEarlyPadding = 0;
    int64_t existingTrailingPad = 0;
};

// The repair's one walk. Returns false when the text holds no record.
// `lines` and `lineEnding` are those splitRecords gives for `text`.
template <class Sink>
bool repairInto(std::u16string_view text, const std::vector<std::u16string_view>& lines, LineEnding lineEnding,
                Sink& sink, FixResult& result) {
    if (lines.empty()) return false;

    WalkCounts counts;
    ControlWalker walker(result.warnings);
    bool fileControlSeen = false;
    int64_t kept = 0;
    int64_t paddingRun = 0;  // padding lines since the last kept record, before any File Control
    std::u16string sec;
    std::u16string record;
    record.reserve(WIDTH + 2);

    for (std::u16string_view line : lines) {
        if (fileControlSeen && isNinesRun(line)) {
            ++counts.existingTrailingPad;
            continue;
        }
        record.assign(line.substr(0, WIDTH));
        if (line.size() != WIDTH) {
            normalizeLength(record);
            ++counts.fixedLen;
        }
        if (foldToAscii(record, sec)) ++counts.asciiFixed;
        if (record[0] == u'5') sec = std::u16string(trimAll(columns(record, 51, 53)));
        if (isPaddingLine(record)) {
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
    // A closing run of padding in a text without a File Control is its block
    // padding, found and rebuilt like padding after a File Control; counting it
    // as misplaced would report the same padding as changed on every run.
    (kept > 0 ? counts.existingTrailingPad : counts.removedEarlyPadding) += paddingRun;

    const int64_t padAdded = paddingNeeded(kept);
    sink.padding(padAdded);
    sink.end();

    namespace m = fix_messages;
    auto& fixes = result.fixes;
    if (!text.empty() && text[0] == u'\uFEFF') fixes.push_back(m::removedBom());
    if (lineEnding != LineEnding::CRLF && lines.size() >= 2) fixes.push_back(m::normalizedLineEndings());
    if (counts.asciiFixed) fixes.push_back(m::convertedNonAscii(counts.asciiFixed));
    if (counts.fixedLen) fixes.push_back(m::paddedTrimmed(counts.fixedLen));
    if (counts.upper) fixes.push_back(m::uppercased(counts.upper));
    if (counts.removedEarlyPadding) fixes.push_back(m::removedMisplacedPadding(counts.removedEarlyPadding));
    if (walker.batchFixed) fixes.push_back(m::recalculatedBatchControls(walker.batchFixed));
    if (walker.fileControlFixed) fixes.push_back(m::recalculatedFileControl());
    if (padAdded != counts.existingTrailingPad) fixes.push_back(m::adjustedBlockPadding(counts.existingTrailingPad, padAdded));
    return true;
}

// A repair that gives back its input changed nothing, whatever the walk counted.
void settle(FixResult& result, bool sameAsInput) {
    if (sameAsInput) result.fixes.clear();
    result.changed = !result.fixes.empty();
}

// The repair's walk over the records `lines` of `text`, compared with `text`.
FixResult preview(std::u16string_view text, const std::vector<std::u16string_view>& lines, LineEnding lineEnding) {
    FixResult result;
    CompareSink sink{text};
    if (!repairInto(text, lines, lineEnding, sink, result)) return result;
    settle(result, sink.sameAsInput());
    return result;
}

}  // namespace

FixResult autoFixAch(std::u16string_view text) {
    FixResult result;
    TextSink sink;
    sink.out.reserve(text.size() + 2 * (text.size() / WIDTH) + 16 * (WIDTH + 2));
    const SplitResult split = splitRecords(text);
    if (!repairInto(text, split.lines, split.lineEnding, sink, result)) {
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
bool wouldChange(std::u16string_view text, const std::vector<std::u16string_view>& lines, LineEnding lineEnding) {
    if (lines.empty()) return false;
    if (text.front() == u'\uFEFF' || (lineEnding != LineEnding::CRLF && lines.size() >= 2)) return true;
    return preview(text, lines, lineEnding).changed;
}

}  // namespace

bool autoFixWouldChange(std::u16string_view text) {
    const SplitResult split = splitRecords(text);
    return wouldChange(text, split.lines, split.lineEnding);
}

bool autoFixWouldChange(const AnalysisResult& analysed) {
    return analysed.text != nullptr && wouldChange(*analysed.text, analysed.lines, analysed.lineEnding);
}

}  // namespace quillmere

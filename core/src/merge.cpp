/*
 * Joins several ACH files into one and turns a file into its reversal. Both text forms cut their
 * input into records of 94 units with eachRecord, edit them one at a time into a CR LF buffer, and
 * hand that buffer to autoFixAch for the final text. A merge puts the first file's header and
 * control around the batches of all files, numbers the batches on, and renumbers traces only if
 * two entries share one. The reversal of a held text goes through repairChanging instead, with the
 * same reverseRecord. An ADV Batch Header makes all three refuse.
 */
#include "quillmere/merge.hpp"

#include <algorithm>
#include <optional>

#include "control_walk.hpp"
#include "messages.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/split.hpp"
#include "record_writer.hpp"
#include "repair_walk.hpp"
#include "text_lines.hpp"

namespace quillmere {

namespace {

namespace msg = merge_messages;
using detail::WIDTH;
constexpr size_t STRIDE = WIDTH + 2;  // a record and its CR LF
constexpr int64_t MAX_SEQUENCE = 9'999'999;
constexpr size_t TRACE_PREFIX = 8;

MergeResult failure(std::vector<std::u16string> errors) {
    MergeResult r;
    r.errors = std::move(errors);
    return r;
}

// Walks the records of `text` fitted to 94 units; `each(record)` may change
// the record. With `dropTrailingNines`, a line of nines only that follows a
// File Control is left out, as the edits leave it (it is padding, rebuilt by
// the repair), whatever its length.
template <class Each>
void eachRecord(std::u16string_view text, std::vector<std::u16string>& warnings, int64_t fileNo,
                bool dropTrailingNines, Each&& each) {
    const SplitResult split = splitRecords(text);
    std::u16string record;
    int64_t lineNumber = 0;
    bool fileControlSeen = false;
    for (std::u16string_view line : split.lines) {
        ++lineNumber;
        if (dropTrailingNines && fileControlSeen && isNinesOnly(line)) continue;
        const detail::Fitted fit = detail::fitLine(line);
        if (fit.kind == detail::FitKind::Cut) {
            const std::u16string cut = detail::cutWarning(lineNumber, fit);
            // A fileNo of 0 stands for a single input, as in a reversal, and leaves the warning
            // without a file number.
            warnings.push_back(fileNo > 0 ? fillMessage(msg::IN_FILE, {decimal(fileNo), cut}) : cut);
        }
        for (size_t i = 0; i < fit.records; ++i) {
            // One line can give several records. `record` is a single buffer refilled each time,
            // so a callback that wants to keep a record must copy it.
            detail::fittedRecord(line, fit, i, record);
            fileControlSeen = fileControlSeen || isFileControlRecord(record);
            each(record);
        }
    }
}

// ---- Trace numbers of the merged records ------------------------------------------

std::u16string_view traceOf(std::u16string_view record) {
    return fieldText(record, field<ENTRY_DETAIL, u"traceNumber">());
}

// Whether two entries of `joined` (records every STRIDE units from `from`) share a trace number.
bool repeatsTrace(std::u16string_view joined, size_t from) {
    std::vector<int64_t> numeric;
    std::vector<std::u16string> other;  // as the repair will write them: folded to ASCII
    for (size_t at = from; at + WIDTH <= joined.size(); at += STRIDE) {
        if (joined[at] != u'6') continue;
        const std::u16string_view trace = traceOf(joined.substr(at, WIDTH));
        // All-digit traces are compared by value and the rest as text, each kind only with its
        // own. Two entries with blank traces therefore count as a repeat.
        if (auto value = toInt(trace)) numeric.push_back(*value);
        else other.push_back(pad(toAsciiSafe(trace), static_cast<int>(trace.size())));
    }
    std::sort(numeric.begin(), numeric.end());
    std::sort(other.begin(), other.end());
    return std::adjacent_find(numeric.begin(), numeric.end()) != numeric.end() ||
           std::adjacent_find(other.begin(), other.end()) != other.end();
}

// Writes `value` into field `key` of the record at `at` of `joined`.
void writeAt(std::u16string& joined, size_t at, const RecordLayout& layout, std::u16string_view key,
             std::u16string_view value) {
    std::u16string record(joined, at, WIDTH);
    setText(record, layout, key, value);
    // setText must leave the record at 94 units, or this copy would run into the CR LF and the
    // records behind it.
    std::copy(record.begin(), record.end(), joined.begin() + static_cast<std::ptrdiff_t>(at));
}

// An addenda record that quoted its entry's old trace number (or sequence) quotes the new one.
void followEntry(std::u16string& joined, size_t at, std::u16string_view oldTrace, std::u16string_view newTrace) {
    const std::u16string_view record(joined.data() + at, WIDTH);
    if (layoutForLine(record) == &ADDENDA_RETURN) {
        if (fieldText(record, field<ADDENDA_RETURN, u"traceNumber">()) == oldTrace)
            writeAt(joined, at, ADDENDA_RETURN, u"traceNumber", newTrace);
        return;
    }
    const FieldDef& sequence = field<ADDENDA_05, u"entryDetailSequenceNumber">();
    // Only a sequence that matched the old trace is changed: when 123456780000005 becomes
    // 123456780000003, an addenda's 0000005 becomes 0000003 and a 0000009 stays.
    if (oldTrace.size() > TRACE_PREFIX && fieldText(record, sequence) == oldTrace.substr(TRACE_PREFIX))
        writeAt(joined, at, ADDENDA_05, u"entryDetailSequenceNumber", newTrace.substr(TRACE_PREFIX));
}

// Numbers every entry anew: its trace's first eight units and the file's next
// sequence. Returns the number of entries, or nothing when there are too many.
std::optional<int64_t> renumberTraces(std::u16string& joined, size_t from) {
    int64_t sequence = 0;
    std::u16string oldTrace;
    std::u16string newTrace;
    bool inEntry = false;
    for (size_t at = from; at + WIDTH <= joined.size(); at += STRIDE) {
        const char16_t kind = joined[at];
        // Addenda leave `inEntry` set, so each one behind an entry is updated against the same
        // pair of old and new trace.
        if (kind == u'7' && inEntry) {
            followEntry(joined, at, oldTrace, newTrace);
            continue;
        }
        inEntry = kind == u'6';
        if (!inEntry) continue;
        if (++sequence > MAX_SEQUENCE) return std::nullopt;
        // Copied out before writeAt overwrites the units it comes from; followEntry still needs it
        // for the addenda.
        oldTrace = traceOf(std::u16string_view(joined.data() + at, WIDTH));
        // The sequence runs on across batches, so the last seven digits alone keep the traces
        // apart, even where the prefixes agree.
        newTrace = oldTrace.substr(0, TRACE_PREFIX) + zp(sequence, 7);
        writeAt(joined, at, ENTRY_DETAIL, u"traceNumber", newTrace);
    }
    return sequence;
}

// ---- Reversal --------------------------------------------------------------------------

std::optional<std::u16string_view> reversedCode(std::u16string_view code) {
    // Stops at the first match, so a code is exchanged once and not carried back by an opposite
    // pair.
    for (const auto& [from, to] : REVERSAL_TX_MAP)
        if (from == code) return to;
    return std::nullopt;
}

void swapServiceClass(std::u16string& record, const RecordLayout& layout) {
    const std::u16string_view cls = fieldText(record, field(layout, u"serviceClassCode"));
    // `cls` views the record itself, so after this write it may read 225; the `else` keeps that
    // from being swapped straight back to 220. Other classes, such as 200, stay.
    if (cls == u"220") setText(record, layout, u"serviceClassCode", u"225");
    else if (cls == u"225") setText(record, layout, u"serviceClassCode", u"220");
}

}  // namespace

MergeResult mergeAchFiles(const std::vector<std::u16string_view>& texts) {
    if (texts.size() < 2) return failure({std::u16string(msg::TOO_FEW_FILES)});

    size_t total = 0;
    // Leaves room for a CR LF per record when the input has no line breaks: 940 units are 10
    // records and need 20 more.
    for (std::u16string_view t : texts) total += t.size() + t.size() / WIDTH * 2;
    std::u16string joined(STRIDE, u' ');  // the File Header's place, written at the end
    joined.reserve(total + 4 * STRIDE);

    MergeResult result;
    std::vector<std::u16string> errors;
    std::optional<std::u16string> fileHeader;
    std::optional<std::u16string> fileControl;
    int64_t batches = 0;
    int64_t fileNo = 0;
    for (std::u16string_view text : texts) {
        ++fileNo;
        // Where this file's records begin, so that they can be taken off again if the file is
        // refused.
        const size_t mark = joined.size();
        std::optional<std::u16string> header;
        std::optional<std::u16string> control;
        bool open = false;
        bool adv = false;
        eachRecord(text, result.warnings, fileNo, false, [&](std::u16string& record) {
            const char16_t kind = record[0];
            adv = adv || (kind == u'5' && detail::holdsAdvHeader(record));
            // Entries, addenda and controls are kept only inside an open batch; a Batch Header is
            // kept in any case and opens the next one.
            const bool keep = kind == u'5' || (open && (kind == u'6' || kind == u'7' || kind == u'8'));
            if (kind == u'1' && !header) header = record;
            if (kind == u'9' && !control && isFileControlRecord(record)) control = record;
            if (!keep) return;
            if (kind == u'5') ++batches;
            // The number stands in the same columns of Batch Header and Batch Control, so one
            // layout serves both, and a control gets the number of the header before it.
            if (kind == u'5' || kind == u'8') setNumber(record, BATCH_HEADER, u"batchNumber", batches);
            open = kind != u'8';
            joined += record;
            joined += u"\r\n";
        });
        if (!header || !control || adv) {
            errors.push_back(
                fillMessage(adv ? msg::ADV_BATCH_IN_FILE : msg::MISSING_HEADER_OR_CONTROL, {decimal(fileNo)}));
            joined.resize(mark);
            // The loop goes on after a refusal, so that one call reports every file that cannot be
            // merged.
            continue;
        }
        if (!fileHeader) {
            fileHeader = std::move(header);
            fileControl = std::move(control);
        }
    }
    if (!errors.empty()) return failure(std::move(errors));
    if (batches == 0) return failure({std::u16string(msg::NO_BATCHES)});

    joined.replace(0, STRIDE, *fileHeader + u"\r\n");
    // This control still carries the first file's own figures, so the text must pass through
    // autoFixAch below before it is given out.
    joined += *fileControl;
    joined += u"\r\n";
    if (repeatsTrace(joined, 0)) {
        const std::optional<int64_t> entries = renumberTraces(joined, 0);
        if (!entries) return failure({std::u16string(msg::TOO_MANY_ENTRIES)});
        result.warnings.push_back(fillMessage(msg::RENUMBERED_TRACES, {decimal(*entries), zp(*entries, 7)}));
    }

    FixResult fixed = autoFixAch(joined);
    std::u16string().swap(joined);
    result.text = std::move(fixed.text);
    result.batchCount = batches;
    result.warnings.insert(result.warnings.end(), fixed.warnings.begin(), fixed.warnings.end());
    return result;
}

namespace {

// What a reversal does to one record: service classes 220 and 225 change
// places in Batch Headers and Batch Controls, every batch is described as
// "REVERSAL", and an Entry Detail's transaction code is exchanged by
// REVERSAL_TX_MAP (counted in `flipped`).
void reverseRecord(std::u16string& record, int64_t& flipped) {
    const FieldDef& code = field<ENTRY_DETAIL, u"transactionCode">();
    switch (record[0]) {
        case u'5':
            swapServiceClass(record, BATCH_HEADER);
            setText(record, BATCH_HEADER, u"companyEntryDescription", u"REVERSAL");
            break;
        case u'6':
            if (auto to = reversedCode(fieldText(record, code))) {
                setText(record, code, *to);
                ++flipped;
            }
            break;
        case u'8': swapServiceClass(record, BATCH_CONTROL); break;
        default: break;
    }
}

// Whether a reversal leaves an Entry Detail or an addenda record of 94 ASCII bytes as it stands.
bool reversalLeaves(std::string_view record) {
    // Also true for a Batch Header or Batch Control, although reverseRecord changes those, so this
    // may be asked about entries and addenda only.
    if (record[0] != '6') return true;
    const FieldDef& code = field<ENTRY_DETAIL, u"transactionCode">();
    // Layout positions count from 1: with the code in positions 2 to 3, `start` is 2 and the units
    // are record[1] and record[2].
    const char16_t units[] = {static_cast<char16_t>(record[code.start - 1]), static_cast<char16_t>(record[code.start])};
    return !reversedCode(std::u16string_view(units, 2));
}

}  // namespace

ReversalResult reverseAchFile(std::u16string_view text) {
    ReversalResult result;
    detail::CrLfText out;
    out.out.reserve(text.size() + text.size() / WIDTH * 2 + STRIDE);
    bool adv = false;
    eachRecord(text, result.warnings, 0, true, [&](std::u16string& record) {
        // eachRecord leaves out only lines of nines behind a File Control; padding found elsewhere
        // is dropped here.
        if (isPaddingRecord(record)) return;
        adv = adv || (record[0] == u'5' && detail::holdsAdvHeader(record));
        reverseRecord(record, result.flippedCount);
        out.record(record);
    });
    out.end();
    // Decided after the walk, so the count and warnings gathered by then are discarded and the
    // input goes back unchanged with the error.
    if (adv) return ReversalResult{std::u16string(text), 0, {}, std::u16string(msg::ADV_BATCH_REVERSAL)};
    FixResult fixed = autoFixAch(out.out);
    std::u16string().swap(out.out);
    result.text = std::move(fixed.text);
    result.warnings.insert(result.warnings.end(), fixed.warnings.begin(), fixed.warnings.end());
    return result;
}

HeldReversalResult reverseAchFile(const AchText& text, const LineTable& lines) {
    HeldReversalResult result;
    // Here the ADV check comes before any record is changed, so the result carries nothing but the
    // error.
    if (detail::HeldLines(text, lines).holdsAdvBatch(detail::skipNone)) {
        result.error = std::u16string(msg::ADV_BATCH_REVERSAL);
        return result;
    }
    const detail::RecordChange reverse{reversalLeaves,
                                       [&](std::u16string& record) { reverseRecord(record, result.flippedCount); }};
    std::optional<detail::RepairedText> fixed = detail::repairChanging(text, lines, reverse);
    if (!fixed) return result;
    result.text = std::move(fixed->text);
    result.warnings = std::move(fixed->warnings);
    return result;
}

}  // namespace quillmere

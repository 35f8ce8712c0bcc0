#include "quillmere/edits.hpp"

#include <algorithm>
#include <cmath>

#include "changed_text.hpp"
#include "control_walk.hpp"
#include "../model/messages.hpp"
#include "../model/record_writer.hpp"
#include "text_lines.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/money.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/split.hpp"
#include "quillmere/case_mapping.hpp"

namespace quillmere {

namespace {

namespace msg = edit_messages;
using Check = std::optional<std::u16string>;  // a failed check's message

constexpr double MAX_AMOUNT_CENTS = 9'999'999'999.0;
constexpr int64_t MAX_TRACE_SEQUENCE = 9'999'999;
constexpr std::u16string_view DEFAULT_TRACE_PREFIX = u"02100002";
constexpr int TRACE_PREFIX_WIDTH = 8;
constexpr int TRACE_SEQUENCE_WIDTH = 7;

EditResult failed(std::u16string_view text, std::u16string message) {
    return EditResult{std::u16string(text), std::move(message), {}};
}

bool isKind(std::u16string_view line, char16_t kind) { return !line.empty() && line[0] == kind; }

// ---- The shared frame --------------------------------------------------------

using detail::HeldLines;
using detail::ViewLines;

// One change of the list of records: `removed` records go at `at`, and
// `inserted` (when present) takes their place.
struct Change {
    size_t at = 0;
    size_t removed = 0;
    std::optional<std::u16string> inserted;
};

// What an edit makes of the records: a change, a refusal (`error`), or neither
// (nothing to change).
struct Plan {
    std::optional<Change> change;
    std::optional<std::u16string> error;
};

Plan refused(std::u16string message) { return Plan{std::nullopt, std::move(message)}; }
Plan changing(size_t at, size_t removed, std::optional<std::u16string> inserted) {
    return Plan{Change{at, removed, std::move(inserted)}, std::nullopt};
}

bool removedBy(const Change& change, size_t i) { return i >= change.at && i < change.at + change.removed; }

// Where a run of records that pass as they stand, from record i, ends at the
// latest: before the change, and after at most PASSING_RUN records, so that
// the walk's second read of a run (its figures) finds it still in the cache.
constexpr size_t PASSING_RUN = 1024;

template <class Lines>
size_t runLimit(const Lines& lines, const Change& change, size_t i) {
    return std::min(i < change.at ? change.at : lines.size(), i + PASSING_RUN);
}

// The records with the change made, recalculated and padded, handed to `sink`
// (which joins them with CR LF), each earlier line marked as it passes. When
// the records hold an ADV batch their controls are kept as they stand (see
// recalcControlsAndPad): a walk that recomputes them stops (false) at the
// first line that holds an ADV batch's header. Every such line comes through
// the walk on its own (a passing run holds Entry Details and addenda only), so
// the text is read once to find none.
template <class Lines, class Sink>
bool walkInto(const Lines& lines, const Change& change, Sink& sink, std::vector<std::u16string>& warnings,
              bool keepControls) {
    detail::RecalcStream<Sink> stream(sink, true, warnings, keepControls);
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (i == change.at && change.inserted) stream.add(*change.inserted, static_cast<int64_t>(i) + 1);
        if (i == lines.size()) break;
        const bool removed = removedBy(change, i);
        // Entries and addenda that pass as they stand go a run at a time, up to the change.
        if (const detail::PassingRun run =
                removed ? detail::PassingRun{} : lines.passingRun(i, runLimit(lines, change, i));
            run.count > 0) {
            stream.pass(run);
            i += run.count - 1;
            continue;
        }
        const std::u16string_view line = removed ? std::u16string_view() : lines[i];
        if (!removed && !keepControls && detail::holdsAdvHeader(line)) return false;
        sink.lineBegin(i, line);
        if (!removed) stream.add(line, static_cast<int64_t>(i) + 1);
        sink.lineDone();
    }
    stream.finish();
    sink.end();
    return true;
}

// The walk into a sink from `fresh()` (a new one each time it is called):
// with the controls recomputed, and again keeping them when the records turn
// out to hold an ADV batch.
template <class Lines, class Fresh>
void rewriteInto(const Lines& lines, const Change& change, std::vector<std::u16string>& warnings, Fresh fresh) {
    const size_t before = warnings.size();
    const bool insertsAdv = change.inserted && detail::holdsAdvHeader(*change.inserted);
    if (!insertsAdv && walkInto(lines, change, fresh(), warnings, false)) return;
    warnings.resize(before);
    walkInto(lines, change, fresh(), warnings, true);
}

// About the units of the changed text: every record with CR LF, and room for padding.
template <class Lines>
size_t changedSize(const Lines& lines) {
    return lines.text().size() + 2 * lines.size() + (BLOCKING_FACTOR + 1) * (RECORD_LENGTH + 2);
}

EditResult plainResult(std::u16string_view text, const ViewLines& lines, const Plan& plan) {
    if (plan.error) return failed(text, *plan.error);
    if (!plan.change) return EditResult{std::u16string(text), std::nullopt, {}};
    EditResult result;
    std::optional<detail::PlainText> sink;
    rewriteInto(lines, *plan.change, result.warnings, [&]() -> detail::PlainText& {
        sink.emplace();
        sink->out.reserve(changedSize(lines));
        return *sink;
    });
    result.text = std::move(sink->out);
    return result;
}

HeldEditResult heldResult(const HeldLines& lines, const Plan& plan) {
    HeldEditResult result;
    if (plan.error) {
        result.error = plan.error;
        return result;
    }
    if (!plan.change) {
        result.unchanged = true;
        return result;
    }
    std::optional<detail::ChangedText<HeldLines>> sink;
    rewriteInto(lines, *plan.change, result.warnings,
                [&]() -> detail::ChangedText<HeldLines>& { return sink.emplace(lines); });
    result.change = sink->takeChange();
    result.undo = sink->takeUndo();
    return result;
}

// The 0-based index of `lineNumber` when it names a record.
template <class Lines>
std::optional<size_t> indexOf(const Lines& lines, int64_t lineNumber) {
    if (lineNumber < 1 || lineNumber > static_cast<int64_t>(lines.size())) return std::nullopt;
    return static_cast<size_t>(lineNumber - 1);
}

// ---- Checks of an entry's values ------------------------------------------------

std::u16string digitsOf(std::u16string_view s) {
    std::u16string digits;
    for (char16_t c : s)
        if (c >= u'0' && c <= u'9') digits.push_back(c);
    return digits;
}

Check checkCode(std::u16string_view code) {
    if (transactionCode(code) == nullptr) return fillMessage(msg::INVALID_TRANSACTION_CODE, {{u"code", code}});
    return std::nullopt;
}

Check checkRouting(std::u16string_view routing) {
    if (!isValidRouting(digitsOf(routing))) return fillMessage(msg::ROUTING_CHECK_DIGIT, {{u"routing", routing}});
    return std::nullopt;
}

// An account longer than its field is refused: cut, it would name another account.
Check checkAccount(std::u16string_view account) {
    if (account.empty()) return std::u16string(msg::ACCOUNT_BLANK);
    if (account.size() > static_cast<size_t>(field(ENTRY_DETAIL, u"dfiAccountNumber").width()))
        return fillMessage(msg::ACCOUNT_TOO_LONG, {{u"account", account}});
    return std::nullopt;
}

Check checkAmount(double cents) {
    if (!std::isfinite(cents) || cents < 0) return std::u16string(msg::AMOUNT_NEGATIVE);
    if (std::round(cents) > MAX_AMOUNT_CENTS) return std::u16string(msg::AMOUNT_TOO_LARGE);
    return std::nullopt;
}

// Entries whose layout the edits do not write: those of an ADV batch (12-digit
// amounts) and of an IAT batch (the foreign account in columns 40-74). `sec`
// is the SEC code of the entry's batch, trimmed, in any case.
Check checkEntryLayout(std::u16string_view sec) {
    if (detail::isAdvSec(sec)) return std::u16string(msg::ADV_ENTRY);
    if (detail::isIatSec(sec)) return std::u16string(msg::IAT_ENTRY);
    return std::nullopt;
}

// ---- Writing an entry's fields ----------------------------------------------------

void writeRouting(std::u16string& record, std::u16string_view routing) {
    const std::u16string digits = digitsOf(routing);
    setText(record, ENTRY_DETAIL, u"rdfiId", std::u16string_view(digits).substr(0, 8));
    setText(record, ENTRY_DETAIL, u"checkDigit", std::u16string_view(digits).substr(8, 1));
}

void writeAmount(std::u16string& record, double cents) {
    setNumber(record, ENTRY_DETAIL, u"amount", static_cast<int64_t>(std::round(cents)));
}

// Text fields are written left-aligned and cut to their width.
void writeCut(std::u16string& record, const RecordLayout& layout, std::u16string_view key, std::u16string_view text) {
    const FieldDef& f = field(layout, key);
    setText(record, f, pad(text, f.width()));
}

// The SEC code of the last Batch Header before `index`, trimmed.
template <class Lines>
std::u16string secBefore(const Lines& lines, size_t index) {
    for (size_t i = index; i-- > 0;) {
        const std::u16string_view line = lines[i];
        if (isKind(line, u'5')) return std::u16string(trimAll(fieldText(line, field(BATCH_HEADER, u"secCode"))));
    }
    return {};
}

Check patchEntry(std::u16string& record, const EntryPatch& patch, const RecordLayout& layout) {
    if (patch.transactionCode) {
        if (Check c = checkCode(*patch.transactionCode)) return c;
        setText(record, ENTRY_DETAIL, u"transactionCode", *patch.transactionCode);
    }
    if (patch.routing) {
        if (Check c = checkRouting(*patch.routing)) return c;
        writeRouting(record, *patch.routing);
    }
    if (patch.account) {
        const std::u16string_view account = trimAll(*patch.account);
        if (Check c = checkAccount(account)) return c;
        setText(record, ENTRY_DETAIL, u"dfiAccountNumber", account);
    }
    if (patch.amountCents) {
        if (Check c = checkAmount(*patch.amountCents)) return c;
        writeAmount(record, *patch.amountCents);
    }
    if (patch.identificationNumber)
        writeCut(record, layout, u"identificationNumber", toUpperUnicode(*patch.identificationNumber));
    if (patch.receiverName) writeCut(record, layout, u"receiverName", toUpperUnicode(*patch.receiverName));
    return std::nullopt;
}

// ---- Adding an entry ----------------------------------------------------------------

// What addAchEntry reads from the records in its one walk.
struct AddTarget {
    std::optional<size_t> insertAt;  // the target batch's Batch Control
    std::u16string prefix;           // the target batch's originating DFI, trimmed
    std::u16string sec;              // the target batch's SEC code, trimmed
    int64_t highestSequence = 0;     // over every entry of the text
};

template <class Lines>
AddTarget findTarget(const Lines& lines, int64_t batchIndex) {
    const FieldDef& odfi = field(BATCH_HEADER, u"originatingDfi");
    const FieldDef& sec = field(BATCH_HEADER, u"secCode");
    const FieldDef& trace = field(ENTRY_DETAIL, u"traceNumber");
    AddTarget target;
    int64_t headers = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        if (isKind(line, u'5') && ++headers == batchIndex) {
            target.prefix = trimAll(fieldText(line, odfi));
            target.sec = trimAll(fieldText(line, sec));
        } else if (isKind(line, u'6')) {
            const std::u16string_view traceText = fieldText(line, trace);
            if (traceText.size() <= TRACE_PREFIX_WIDTH) continue;
            if (auto sequence = toInt(trimAll(traceText.substr(TRACE_PREFIX_WIDTH))))
                target.highestSequence = std::max(target.highestSequence, *sequence);
        } else if (isKind(line, u'8') && headers == batchIndex && !target.insertAt) {
            target.insertAt = i;
        }
    }
    return target;
}

struct NewEntryValues {
    std::u16string account;
    std::u16string name;
};

Check checkNewEntry(const EntryPatch& entry, NewEntryValues& values) {
    if (Check c = checkCode(entry.transactionCode.value_or(u""))) return c;
    if (Check c = checkRouting(entry.routing.value_or(u""))) return c;
    values.account = toAsciiSafe(trimAll(entry.account.value_or(u"")));
    if (Check c = checkAccount(values.account)) return c;
    if (Check c = checkAmount(entry.amountCents.value_or(NAN))) return c;
    values.name = toUpperUnicode(toAsciiSafe(trimAll(entry.receiverName.value_or(u""))));
    if (values.name.empty()) return std::u16string(msg::NAME_BLANK);
    return std::nullopt;
}

std::u16string newEntry(const EntryPatch& entry, const NewEntryValues& values, const AddTarget& target,
                        int64_t sequence) {
    const RecordLayout& layout = entryLayout(target.sec);
    std::u16string record = blankRecord(layout);
    setText(record, layout, u"transactionCode", *entry.transactionCode);
    writeRouting(record, *entry.routing);
    setText(record, layout, u"dfiAccountNumber", values.account);
    writeAmount(record, *entry.amountCents);
    writeCut(record, layout, u"identificationNumber",
             toUpperUnicode(toAsciiSafe(entry.identificationNumber.value_or(u""))));
    writeCut(record, layout, u"receiverName", values.name);
    if (&layout == &ENTRY_DETAIL_CTX) setNumber(record, layout, u"numberOfAddenda", 0);  // the new entry has none
    setText(record, layout, u"addendaIndicator", u"0");
    const std::u16string_view prefix =
        target.prefix.empty() ? DEFAULT_TRACE_PREFIX : std::u16string_view(target.prefix);
    std::u16string trace = pad(prefix, TRACE_PREFIX_WIDTH) + zp(sequence, TRACE_SEQUENCE_WIDTH);
    setText(record, layout, u"traceNumber", trace);
    return record;
}

// ---- Raw column patches -------------------------------------------------------------

// Whether the patch writes exactly the columns of an Amount field (type
// "AMOUNT") of `layout`.
bool writesAmount(const RecordLayout* layout, const FieldPatch& p) {
    if (layout == nullptr) return false;
    return std::any_of(layout->fields.begin(), layout->fields.end(), [&](const FieldDef& f) {
        return f.type == FieldType::AMOUNT && f.start == p.start && f.end == p.end;
    });
}

// What an Amount field of `width` digits takes from the typed `value`, blanks
// around it dropped: digits as they stand (cents, as the field holds them), or
// a dollar amount ("900.00", "$900") converted exactly to cents; zero-filled
// on the left. Anything else, or more than the field holds, is refused.
Check typedAmount(std::u16string_view value, size_t width, std::u16string& digits) {
    const std::u16string_view typed = trimAll(value);
    const bool plainDigits =
        !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    std::u16string_view cents = typed;
    std::u16string converted;
    if (!plainDigits) {
        const std::optional<int64_t> parsed = parseCents(typed);
        if (!parsed) return fillMessage(msg::AMOUNT_TYPED, {{u"value", value}});
        converted = decimal(*parsed);
        cents = converted;
    }
    cents.remove_prefix(std::min(cents.find_first_not_of(u'0'), cents.size()));
    if (cents.size() > width)
        return fillMessage(msg::AMOUNT_TOO_WIDE, {{u"value", value}, {u"width", decimal(static_cast<int64_t>(width))}});
    digits.assign(width - cents.size(), u'0');
    digits += cents;
    return std::nullopt;
}

// The patch's value fitted to its width: folded to ASCII, then its first
// (left) or last (right) units, filled on the other side.
std::u16string patchValue(const FieldPatch& p, size_t width) {
    std::u16string value = toAsciiSafe(p.value);
    const char16_t fill = p.padChar.value_or(u' ');
    if (p.align == Align::Right) {
        if (value.size() >= width) return value.substr(value.size() - width);
        return std::u16string(width - value.size(), fill) + value;
    }
    value.resize(std::min(value.size(), width));
    value.resize(width, fill);
    return value;
}

// ---- The edits, on any lines ----------------------------------------------------------

template <class Lines>
Plan planUpdateEntry(const Lines& lines, int64_t lineNumber, const EntryPatch& patch) {
    const std::optional<size_t> at = indexOf(lines, lineNumber);
    if (!at || !isKind(lines[*at], u'6')) return refused(std::u16string(msg::NOT_ENTRY_DETAIL));
    const std::u16string sec = secBefore(lines, *at);
    if (Check c = checkEntryLayout(sec)) return refused(*c);
    // The writer fills a short record to 94 units and keeps anything past column 94 for the fit.
    std::u16string record(lines[*at]);
    if (Check c = patchEntry(record, patch, entryLayout(sec))) return refused(*c);
    return changing(*at, 1, std::move(record));
}

template <class Lines>
Plan planAddEntry(const Lines& lines, const EntryPatch& entry, int64_t batchIndex) {
    NewEntryValues values;
    if (Check c = checkNewEntry(entry, values)) return refused(*c);
    const AddTarget target = findTarget(lines, batchIndex);
    if (!target.insertAt) return refused(std::u16string(msg::NO_BATCH));
    if (Check c = checkEntryLayout(target.sec)) return refused(*c);
    if (target.highestSequence >= MAX_TRACE_SEQUENCE) return refused(std::u16string(msg::NO_TRACE_LEFT));
    return changing(*target.insertAt, 0, newEntry(entry, values, target, target.highestSequence + 1));
}

template <class Lines>
Plan planRawLine(const Lines& lines, int64_t lineNumber, const std::vector<FieldPatch>& patches) {
    const std::optional<size_t> at = indexOf(lines, lineNumber);
    if (!at) return refused(fillMessage(msg::LINE_MISSING, {{u"lineNumber", decimal(lineNumber)}}));
    std::u16string record(lines[*at]);
    if (isKind(record, u'6'))
        if (Check c = checkEntryLayout(secBefore(lines, *at))) return refused(*c);
    if (record.size() < static_cast<size_t>(RECORD_LENGTH)) record.resize(RECORD_LENGTH, u' ');
    // The record's fields as it stands (an Amount is the same in every entry layout).
    const RecordLayout* layout = layoutForLine(record);
    std::u16string amount;
    for (const FieldPatch& p : patches) {
        if (p.start < 1 || p.end > RECORD_LENGTH || p.end < p.start) continue;
        const FieldDef columns{u"", u"", p.start, p.end, FieldType::AN};
        const auto width = static_cast<size_t>(columns.width());
        if (!writesAmount(layout, p)) {
            setText(record, columns, patchValue(p, width));
        } else if (Check c = typedAmount(p.value, width, amount)) {
            return refused(*c);
        } else {
            setText(record, columns, amount);
        }
    }
    return changing(*at, 1, std::move(record));
}

// Any other record than an Entry Detail: nothing to change.
template <class Lines>
Plan planDeleteEntry(const Lines& lines, int64_t lineNumber) {
    const std::optional<size_t> at = indexOf(lines, lineNumber);
    if (!at || !isKind(lines[*at], u'6')) return {};
    size_t removed = 1;
    while (*at + removed < lines.size() && isKind(lines[*at + removed], u'7')) ++removed;
    return changing(*at, removed, std::nullopt);
}

}  // namespace

EditResult updateAchEntry(std::u16string_view text, int64_t lineNumber, const EntryPatch& patch) {
    const ViewLines lines(text);
    return plainResult(text, lines, planUpdateEntry(lines, lineNumber, patch));
}

EditResult addAchEntry(std::u16string_view text, const EntryPatch& entry, int64_t batchIndex) {
    const ViewLines lines(text);
    return plainResult(text, lines, planAddEntry(lines, entry, batchIndex));
}

EditResult updateAchRawLine(std::u16string_view text, int64_t lineNumber, const std::vector<FieldPatch>& patches) {
    const ViewLines lines(text);
    return plainResult(text, lines, planRawLine(lines, lineNumber, patches));
}

EditResult deleteAchEntry(std::u16string_view text, int64_t lineNumber) {
    const ViewLines lines(text);
    return plainResult(text, lines, planDeleteEntry(lines, lineNumber));
}

HeldEditResult updateAchEntry(const AchText& text, const LineTable& table, int64_t lineNumber,
                              const EntryPatch& patch) {
    const HeldLines lines(text, table);
    return heldResult(lines, planUpdateEntry(lines, lineNumber, patch));
}

HeldEditResult addAchEntry(const AchText& text, const LineTable& table, const EntryPatch& entry, int64_t batchIndex) {
    const HeldLines lines(text, table);
    return heldResult(lines, planAddEntry(lines, entry, batchIndex));
}

HeldEditResult updateAchRawLine(const AchText& text, const LineTable& table, int64_t lineNumber,
                                const std::vector<FieldPatch>& patches) {
    const HeldLines lines(text, table);
    return heldResult(lines, planRawLine(lines, lineNumber, patches));
}

HeldEditResult deleteAchEntry(const AchText& text, const LineTable& table, int64_t lineNumber) {
    const HeldLines lines(text, table);
    return heldResult(lines, planDeleteEntry(lines, lineNumber));
}

}  // namespace quillmere

/*
 * Fits lines to 94-unit records and recomputes the control records among them. visit goes by a
 * record's first character: 5 opens a batch, 6 and 7 add to its figures, 8 writes them into the
 * Batch Control and adds them to the file's, and 9 writes the file's figures into a File Control.
 * pass is the shorter road for runs of ASCII entries and addenda and feeds the same open batch.
 * Records must therefore come in output order, whichever of the two takes them.
 */
#include "control_walk.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "quillmere/codes.hpp"
#include "../model/record_writer.hpp"

namespace quillmere::detail {

const std::u16string& paddingLine() {
    static const std::u16string line(WIDTH, u'9');
    return line;
}

// The outer remainder turns a full block into 0. With a factor of 10, 13 records need 7 lines and
// 20 need none.
int64_t paddingNeeded(int64_t records) { return (BLOCKING_FACTOR - records % BLOCKING_FACTOR) % BLOCKING_FACTOR; }

// ---------------------------------------------------------------------------
// Fitting lines to records

Fitted fitLine(std::u16string_view line) {
    // The order of the tests matters: blanks beyond column 94 are looked for before the multiple
    // of 94. A line of 188 units with a blank second half is thus Trimmed to one record, not Split
    // into two. A line of 100 units with text at its end is Cut by 6, and an empty line is Filled
    // to one blank record.
    if (line.size() == WIDTH) return {};
    if (line.size() < WIDTH) return {FitKind::Filled, 1, 0};
    const std::u16string_view beyond = line.substr(WIDTH);
    const size_t cut = beyond.size();
    if (beyond.find_first_not_of(u' ') == std::u16string_view::npos) return {FitKind::Trimmed, 1, cut};
    if (line.size() % WIDTH == 0) return {FitKind::Split, line.size() / WIDTH, 0};
    return {FitKind::Cut, 1, cut};
}

void fittedRecord(std::u16string_view line, const Fitted& fit, size_t i, std::u16string& out) {
    // Only a Split line uses `i`, which must stay below fit.records; the other kinds start at 0.
    // The resize adds blanks to a Filled line and changes nothing for the rest, which already give
    // 94 units.
    out.assign(line.substr(fit.kind == FitKind::Split ? i * WIDTH : 0, WIDTH));
    out.resize(WIDTH, u' ');
}

// ---------------------------------------------------------------------------
// The control walk

namespace {

// The value of a short run of ASCII digits (at most 18), or -1 when any unit is not a digit.
int64_t fixedDigits(std::u16string_view s) {
    int64_t value = 0;
    unsigned bad = 0;
    for (char16_t c : s) {
        // A unit below '0' wraps to a large number in 16 bits, so the one test against 9 finds it
        // too.
        const unsigned d = static_cast<uint16_t>(c - u'0');
        bad |= static_cast<unsigned>(d > 9);
        value = value * 10 + d;
    }
    return bad || s.empty() ? -1 : value;
}

// The value of the eight ASCII digits at `p`, or -1 when any byte is not a
// digit: one word, each byte less '0' must be 0 to 9 (a byte that was below
// '0' or above '9' sets its top bit), then pairs, fours and the eight, each
// step one multiply.
int64_t eightDigitsAt(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    const uint64_t d = w - 0x3030303030303030ULL;
    // A digit byte of 9 becomes 0x7F and 10 becomes 0x80, which is the bit tested. Borrows and
    // carries only move upwards, so the lowest bad byte is still found.
    if (((d | (d + 0x7676767676767676ULL)) & 0x8080808080808080ULL) != 0) return -1;
    // The first character must be the lowest byte of the word (little-endian). "12345678" becomes
    // 12, 34, 56, 78 here, then 1234 and 5678, then 12345678; the masks drop the overlapping sums
    // in between.
    uint64_t v = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    return static_cast<int64_t>((v * 10000 + (v >> 32)) & 0xFFFFFFFFULL);
}

// The same for the ten digits at `p`.
int64_t tenDigitsAt(const char* p) {
    const int64_t high = eightDigitsAt(p);
    const unsigned a = static_cast<unsigned char>(p[8]) - '0';
    const unsigned b = static_cast<unsigned char>(p[9]) - '0';
    return high < 0 || a > 9 || b > 9 ? -1 : high * 100 + a * 10 + b;
}

// For each two-digit transaction code, 1 for a debit, 0 for a credit, -1 for
// a code TRANSACTION_CODES lacks.
const std::array<int8_t, 100>& codeDirections() {
    // Filled on first use from transactionCode, the lookup addEntry makes, so both roads give a
    // code the same direction.
    static const std::array<int8_t, 100> table = [] {
        std::array<int8_t, 100> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const char16_t code[] = {static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
            const TransactionCodeInfo* tx = transactionCode(std::u16string_view(code, 2));
            t[i] = tx == nullptr ? -1 : tx->direction == TransactionDirection::Debit ? 1 : 0;
        }
        return t;
    }();
    return table;
}

// The Batch Header fields a Batch Control takes over, each by the same key.
constexpr std::u16string_view COPIED_FROM_HEADER[] = {u"serviceClassCode", u"companyIdentification", u"originatingDfi",
                                                      u"batchNumber"};

}  // namespace

bool holdsAdvBatch(const std::vector<std::u16string_view>& lines) {
    for (std::u16string_view line : lines)
        if (holdsAdvHeader(line)) return true;
    return false;
}

void ControlWalker::Figures::add(const Figures& batch) {
    count += batch.count;
    hash = (hash + batch.hash % HASH_MOD) % HASH_MOD;
    debit += batch.debit;
    credit += batch.credit;
}

void ControlWalker::visit(std::u16string& record, int64_t position) {
    if (keep_) {
        controlsKept += record[0] == u'8' || isFileControlRecord(record);
        return;
    }
    switch (record[0]) {
        // The header is copied because closeBatch needs it after the caller's record has moved on.
        // A second header before any Batch Control replaces the open batch, and its figures never
        // reach the file totals.
        case u'5': open_ = OpenBatch{record, {}}; break;
        case u'6':
            if (open_) addEntry(record);
            break;
        case u'7':
            if (open_) open_->figures.count += 1;
            break;
        case u'8':
            if (open_) closeBatch(record, position);
            break;
        case u'9':
            if (!isPaddingRecord(record)) rewriteFileControl(record, position);
            break;
        default: break;
    }
}

void ControlWalker::noteKept() {
    if (controlsKept > 0) warnings_.push_back(std::u16string(fix_messages::KEPT_ADV_CONTROLS));
}

// The 0-based columns of an Entry Detail's RDFI, transaction code and amount,
// and each two-digit code's direction (codeDirections), taken once.
struct ControlWalker::EntryColumns {
    size_t rdfi;
    size_t code;
    size_t amount;
    const int8_t* directions;

    static EntryColumns make() {
        return {static_cast<size_t>(field<ENTRY_DETAIL, u"rdfiId">().start - 1),
                static_cast<size_t>(field<ENTRY_DETAIL, u"transactionCode">().start - 1),
                static_cast<size_t>(field<ENTRY_DETAIL, u"amount">().start - 1), codeDirections().data()};
    }
};

// Must follow the same rules as addEntry: an RDFI that is not all digits adds nothing to the hash,
// and an unknown code or unreadable amount adds no money. The widths of 8, 2 and 10 bytes are
// fixed here, while addEntry takes them from the layout. The count is left to pass.
inline void ControlWalker::addPassedEntry(Figures& f, const char* entry, const EntryColumns& columns) {
    const int64_t rdfi = eightDigitsAt(entry + columns.rdfi);
    if (rdfi >= 0) f.hash += rdfi;
    const unsigned tens = static_cast<unsigned char>(entry[columns.code]) - '0';
    const unsigned ones = static_cast<unsigned char>(entry[columns.code + 1]) - '0';
    if (tens > 9 || ones > 9) return;
    const int8_t direction = columns.directions[tens * 10 + ones];
    if (direction < 0) return;
    const int64_t cents = tenDigitsAt(entry + columns.amount);
    if (cents >= 0) (direction == 1 ? f.debit : f.credit) += cents;
}

// The sums are kept in a local copy while the records pass, so that they stay
// in registers rather than being stored for each record.
void ControlWalker::pass(const char* first, size_t stride, size_t count) {
    if (keep_ || !open_) return;
    static const EntryColumns columns = EntryColumns::make();
    Figures f = open_->figures;
    // Every record counts, but only those beginning with 6 add figures: a run of 6, 7, 6 raises
    // the count by 3 and sums two entries.
    f.count += static_cast<int64_t>(count);
    for (size_t k = 0; k < count; ++k) {
        const char* record = first + k * stride;
        if (record[0] == '6') addPassedEntry(f, record, columns);
    }
    open_->figures = f;
}

void ControlWalker::addEntry(std::u16string_view entry) {
    Figures& f = open_->figures;
    f.count += 1;
    const int64_t rdfi = fixedDigits(fieldText(entry, field<ENTRY_DETAIL, u"rdfiId">()));
    if (rdfi >= 0) f.hash += rdfi;
    const TransactionCodeInfo* tx = transactionCode(fieldText(entry, field<ENTRY_DETAIL, u"transactionCode">()));
    if (tx == nullptr) return;
    const int64_t cents = fixedDigits(fieldText(entry, field<ENTRY_DETAIL, u"amount">()));
    if (cents >= 0) (tx->direction == TransactionDirection::Debit ? f.debit : f.credit) += cents;
}

void ControlWalker::putFigure(std::u16string& record, const FieldDef& f, int64_t value, int64_t position) {
    // A figure that does not fit only adds a warning, and the remaining fields are still written.
    // The file totals take the computed figure all the same.
    if (!setNumber(record, f, value)) {
        warnings_.push_back(fillMessage(fix_messages::FIGURE_TOO_WIDE, {{u"line", decimal(position)},
                                                                        {u"label", f.label},
                                                                        {u"value", decimal(value)},
                                                                        {u"width", decimal(f.width())}}));
    }
}

void ControlWalker::closeBatch(std::u16string& control, int64_t position) {
    const std::u16string before = control;
    const std::u16string& header = open_->header;
    Figures& f = open_->figures;
    // The hash grows unreduced while the batch is open; at most 99,999,999 per eight-digit RDFI
    // leaves ample room in 64 bits.
    f.hash %= HASH_MOD;
    for (std::u16string_view key : COPIED_FROM_HEADER)
        setText(control, BATCH_CONTROL, key, fieldText(header, field(BATCH_HEADER, key)));
    putFigure(control, field<BATCH_CONTROL, u"entryAddendaCount">(), f.count, position);
    putFigure(control, field<BATCH_CONTROL, u"entryHash">(), f.hash, position);
    putFigure(control, field<BATCH_CONTROL, u"totalDebit">(), f.debit, position);
    putFigure(control, field<BATCH_CONTROL, u"totalCredit">(), f.credit, position);
    if (control != before) ++batchFixed;
    ++batchesClosed_;
    file_.add(f);
    // Must come last, since `header` and `f` refer into open_. Entries after this count nowhere
    // until the next header.
    open_.reset();
}

void ControlWalker::rewriteFileControl(std::u16string& control, int64_t position) {
    const std::u16string before = control;
    putFigure(control, field<FILE_CONTROL, u"batchCount">(), batchesClosed_, position);
    // Rounds up, counting the records up to and including this one. With a factor of 10, a control
    // at position 23 gives 32 / 10 = 3 blocks, the last of which the padding fills.
    putFigure(control, field<FILE_CONTROL, u"blockCount">(), (position + BLOCKING_FACTOR - 1) / BLOCKING_FACTOR,
              position);
    putFigure(control, field<FILE_CONTROL, u"entryAddendaCount">(), file_.count, position);
    putFigure(control, field<FILE_CONTROL, u"entryHash">(), file_.hash, position);
    putFigure(control, field<FILE_CONTROL, u"totalDebit">(), file_.debit, position);
    putFigure(control, field<FILE_CONTROL, u"totalCredit">(), file_.credit, position);
    setText(control, field<FILE_CONTROL, u"reserved">(), u"");
    if (control != before) fileControlFixed = true;
}

}  // namespace quillmere::detail

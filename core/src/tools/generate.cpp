// The generator: payment rows and settings to a one-batch ACH file.
//
// One pass reads every row, runs every check and sums the totals; only when no
// check failed does a second pass read the rows again and write the records.
// Nothing is kept per row between the passes, so memory beyond the output text
// does not grow with the number of rows.
#include "quillmere/generate.hpp"

#include <algorithm>
#include <ctime>
#include <map>

#include "control_walk.hpp"
#include "../model/messages.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/codes.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "../model/record_writer.hpp"
#include "../model/within_memory.hpp"

namespace quillmere {

namespace {

// Limits the generator checks itself instead of cutting.
constexpr int64_t kMaxEntryCents = 9'999'999'999;    // 10 digits
constexpr int64_t kMaxTotalCents = 999'999'999'999;  // 12 digits
constexpr int64_t kMaxBatchRecords = 999'999;        // 6 digits in the Batch Control

// Every message the generator gives, declared once.
namespace text {
constexpr std::u16string_view DEST_ROUTING =
    u"Destination bank routing number must be a valid 9-digit ABA routing number.";
constexpr std::u16string_view ORIGIN_ID = u"Originator ID / Tax ID is required.";
constexpr std::u16string_view COMPANY_NAME = u"Company Name is required.";
constexpr std::u16string_view EFFECTIVE_DATE = u"Effective date must be YYMMDD or YYYY-MM-DD.";
constexpr std::u16string_view ROW_NAME = u"CSV row ${rowNo}: Receiver Name is blank.";
constexpr std::u16string_view ROW_ROUTING = u"CSV row ${rowNo}: Invalid routing number \"${routingCell}\".";
constexpr std::u16string_view ROW_ACCOUNT = u"CSV row ${rowNo}: Account number is blank.";
constexpr std::u16string_view ROW_ACCOUNT_LONG =
    u"CSV row ${rowNo}: Account number \"${account}\" is longer than 17 characters.";
constexpr std::u16string_view ROW_AMOUNT = u"CSV row ${rowNo}: Invalid amount \"${amountCell}\".";
constexpr std::u16string_view ROW_AMOUNT_LARGE =
    u"CSV row ${rowNo}: Amount \"${amountCell}\" is too large for one entry (at most $99,999,999.99).";
constexpr std::u16string_view ROW_TYPE = u"CSV row ${rowNo}: Unrecognized transaction type \"${typeCell}\".";
constexpr std::u16string_view ROW_PRENOTE_AMOUNT =
    u"CSV row ${rowNo}: Prenote/zero-dollar transaction code ${tc} must have $0.00 amount.";
constexpr std::u16string_view ROW_ZERO_ADDENDA =
    u"CSV row ${rowNo}: Zero-dollar transaction code ${tc} needs an addenda note.";
// How every message about a row begins when its caller gives the row no name.
constexpr std::u16string_view CSV_ROW = u"CSV row ${rowNo}";
constexpr std::u16string_view NO_ROWS = u"CSV contains no data rows.";
constexpr std::u16string_view OFFSET_ROUTING =
    u"Balancing offset routing number must be a valid 9-digit routing number.";
constexpr std::u16string_view OFFSET_ACCOUNT =
    u"Balancing offset account number is required when \"Add balancing offset\" is enabled.";
constexpr std::u16string_view OFFSET_ACCOUNT_LONG = u"Balancing offset account number is longer than 17 characters.";
constexpr std::u16string_view OFFSET_AMOUNT_LARGE =
    u"Balancing offset amount ${amount} is too large for one entry (at most $99,999,999.99).";
constexpr std::u16string_view TOTAL_CREDIT_LARGE =
    u"Total credit amount ${amount} is more than one batch can carry (at most $9,999,999,999.99).";
constexpr std::u16string_view TOTAL_DEBIT_LARGE =
    u"Total debit amount ${amount} is more than one batch can carry (at most $9,999,999,999.99).";
constexpr std::u16string_view TOO_MANY_RECORDS =
    u"The batch would hold ${count} entry and addenda records; at most 999,999 fit.";
constexpr std::u16string_view SUMMARY = u"${count} entries \u00B7 CR ${credit} \u00B7 DR ${debit}";
// The kind of a refused field write, whose text the record writer makes.
constexpr std::u16string_view WRITE_REFUSED = u"${fieldWrite}";
}  // namespace text

// ---- Small text helpers --------------------------------------------------------

size_t widthOf(const RecordLayout& layout, std::u16string_view key) {
    return static_cast<size_t>(fieldDef(layout, key)->width());
}
size_t accountWidth() {
    static const size_t width = widthOf(ENTRY_DETAIL, u"dfiAccountNumber");
    return width;
}

std::u16string_view cellAt(const std::vector<std::u16string>& row, int col) {
    if (col < 0 || static_cast<size_t>(col) >= row.size()) return {};
    return row[static_cast<size_t>(col)];
}

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

std::u16string lowerAscii(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = lowerAscii(c);
    return out;
}

// Folded to printable ASCII and upper-cased.
std::u16string foldUpper(std::u16string_view s) {
    std::u16string out = toAsciiSafe(s);
    upperAscii(out);
    return out;
}

// Nothing but white space (after folding, a control character is a blank too).
bool isBlank(std::u16string_view s) { return trimAll(s).empty(); }

// A trimmed value folded to printable ASCII and trimmed again, so that the
// blanks folded from control characters at its ends are not written. Written
// into `out` (its storage is reused from row to row).
void cleanInto(std::u16string& out, std::u16string_view s) {
    const std::u16string_view trimmed = trimAll(s);
    if (isPrintableAscii(trimmed)) out.assign(trimmed);  // the common case: nothing to fold
    else out.assign(trimAll(toAsciiSafe(trimmed)));
}

void cleanUpperInto(std::u16string& out, std::u16string_view s) {
    cleanInto(out, s);
    upperAscii(out);
}

std::u16string cleanedUpper(std::u16string_view s) {
    std::u16string out;
    cleanUpperInto(out, s);
    return out;
}

// Whether the part of `s` that fits in `width` columns is blank: what a field of that width would show.
bool blankInWidth(std::u16string_view s, size_t width) { return isBlank(s.substr(0, width)); }

bool contains(std::u16string_view s, std::u16string_view word) { return s.find(word) != std::u16string_view::npos; }

// Which row a message is about: its place among the rows and its number.
struct RowAt {
    const RowSource& rows;
    size_t index;
    int64_t rowNo;
};

// The template of a message about a row its caller names: "${row}" in place
// of "CSV row ${rowNo}". Made once for each message and kept for the
// program's life, since a list keeps templates as the kinds of its messages.
std::u16string_view namedRowTemplate(std::u16string_view csvTemplate) {
    static std::map<std::u16string_view, std::u16string> made;
    auto it = made.find(csvTemplate);
    if (it == made.end()) {
        it = made.emplace(csvTemplate, u"${row}" + std::u16string(csvTemplate.substr(text::CSV_ROW.size()))).first;
    }
    return it->second;
}

// Adds one message about a row; its text is made only when the list keeps it.
void rowError(MessageList& errors, std::u16string_view tmpl, const RowAt& row, MessageValue value = {}) {
    if (!row.rows.rowName) {
        errors.add(tmpl, [&] { return fillMessage(tmpl, {{u"rowNo", decimal(row.rowNo)}, value}); });
        return;
    }
    const std::u16string_view named = namedRowTemplate(tmpl);
    errors.add(named, [&] { return fillMessage(named, {{u"row", row.rows.rowName(row.index)}, value}); });
}

// Adds one message with one value; its text is made only when the list keeps it.
void filledError(MessageList& errors, std::u16string_view tmpl, MessageValue value) {
    errors.add(tmpl, [&] { return fillMessage(tmpl, {value}); });
}

// ---- Settings ------------------------------------------------------------------

struct Settings {
    std::u16string destRouting;  // digits
    std::u16string odfi;         // first eight of them
    std::u16string destName;
    std::u16string originId;
    std::u16string originName;
    std::u16string companyName;
    std::u16string companyId;
    std::u16string secCode;
    std::u16string entryDesc;
    std::u16string effectiveDate;  // six digits when valid
};

Settings readSettings(const GeneratorConfig& c, MessageList& errors) {
    Settings s;
    s.destRouting = digitsOf(c.destRouting);
    if (!isValidRouting(s.destRouting)) errors.add(text::DEST_ROUTING);
    s.odfi = s.destRouting.substr(0, 8);
    s.destName = foldUpper(c.destName);

    s.originId = cleanedUpper(c.originId);
    if (isBlank(s.originId)) errors.add(text::ORIGIN_ID);
    // A company id of blanks would be written blank: it takes the originator id like an empty one.
    s.companyId = cleanedUpper(c.companyId);
    if (s.companyId.empty()) s.companyId = s.originId;

    // Checked as written: a name whose text lies beyond its 16 columns would be written blank.
    s.companyName = foldUpper(c.companyName);
    if (blankInWidth(s.companyName, widthOf(BATCH_HEADER, u"companyName"))) errors.add(text::COMPANY_NAME);
    s.originName = foldUpper(c.originName.empty() ? c.companyName : c.originName);

    std::u16string date = digitsOf(c.effectiveDate);
    if (date.size() == 8) date.erase(0, 2);
    if (date.size() != 6) errors.add(text::EFFECTIVE_DATE);
    s.effectiveDate = std::move(date);

    s.secCode = isBlank(c.secCode) ? std::u16string(u"PPD") : c.secCode.substr(0, 3);
    upperAscii(s.secCode);
    s.entryDesc = foldUpper(c.entryDesc);
    if (blankInWidth(s.entryDesc, widthOf(BATCH_HEADER, u"companyEntryDescription"))) s.entryDesc = u"PAYROLL";
    return s;
}

// ---- Rows --------------------------------------------------------------------

struct Entry {
    std::u16string name;
    std::u16string routing;  // digits
    std::u16string account;
    std::optional<int64_t> cents;
    std::optional<std::u16string_view> code;
    std::u16string id;
    std::u16string addenda;
};

// Reads one row into `e`, reusing its storage.
void readRow(const std::vector<std::u16string>& row, const ColumnMap& map, Entry& e) {
    cleanUpperInto(e.name, cellAt(row, map.nameCol));
    digitsInto(e.routing, cellAt(row, map.routingCol));
    cleanInto(e.account, cellAt(row, map.accountCol));
    e.cents = parseCents(cellAt(row, map.amountCol));
    e.code = resolveTxCode(cellAt(row, map.typeCol), u"22");
    cleanUpperInto(e.id, cellAt(row, map.idCol));
    cleanUpperInto(e.addenda, cellAt(row, map.addendaCol));
}

// The value of the first eight digits of a digit string.
int64_t eightDigitValue(std::u16string_view digits) {
    int64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v * 10 + (digits[i] - u'0');
    return v;
}

struct Tally {
    int64_t credit = 0;
    int64_t debit = 0;
    int64_t creditCount = 0;  // the entries summed, by their code (GenerateResult's counts)
    int64_t debitCount = 0;
    int64_t prenoteCount = 0;
    int64_t hash = 0;
    int64_t addenda = 0;
    bool anyCredit = false;
    bool anyDebit = false;

    void count(const Entry& e) {
        const TransactionCodeInfo* tx = transactionCode(e.code.value_or(u"22"));
        const bool debitCode = tx != nullptr && tx->direction == TransactionDirection::Debit;
        anyDebit = anyDebit || debitCode;
        anyCredit = anyCredit || !debitCode;
        if (e.routing.size() >= 8) hash = (hash + eightDigitValue(e.routing)) % HASH_MOD;
        if (!e.addenda.empty()) ++addenda;
    }

    // Adds an entry's amount to the total of its direction and counts it by its code.
    void sum(const TransactionCodeInfo& tx, int64_t cents) {
        const bool debitCode = tx.direction == TransactionDirection::Debit;
        if (debitCode) debit += cents;
        else credit += cents;
        if (tx.kind == TransactionKind::Prenote) ++prenoteCount;
        else if (debitCode) ++debitCount;
        else ++creditCount;
    }
};

// The checks of one row, in their order; adds its amount to the totals.
void checkRow(const Entry& e, const std::vector<std::u16string>& row, const ColumnMap& map, const RowAt& rowNo,
              Tally& tally, MessageList& errors) {
    if (isBlank(e.name)) rowError(errors, text::ROW_NAME, rowNo);
    if (!isValidRouting(e.routing))
        rowError(errors, text::ROW_ROUTING, rowNo, {u"routingCell", cellAt(row, map.routingCol)});
    if (isBlank(e.account)) rowError(errors, text::ROW_ACCOUNT, rowNo);
    else if (e.account.size() > accountWidth())
        rowError(errors, text::ROW_ACCOUNT_LONG, rowNo, {u"account", e.account});
    const bool amountFits = e.cents && *e.cents <= kMaxEntryCents;
    if (!e.cents) rowError(errors, text::ROW_AMOUNT, rowNo, {u"amountCell", cellAt(row, map.amountCol)});
    else if (!amountFits) rowError(errors, text::ROW_AMOUNT_LARGE, rowNo, {u"amountCell", cellAt(row, map.amountCol)});
    if (!e.code) rowError(errors, text::ROW_TYPE, rowNo, {u"typeCell", cellAt(row, map.typeCol)});
    if (!e.code || !amountFits) return;
    const TransactionCodeInfo* tx = transactionCode(*e.code);
    const bool noMoney = tx->kind == TransactionKind::Prenote || tx->kind == TransactionKind::Zero;
    if (noMoney && *e.cents != 0) rowError(errors, text::ROW_PRENOTE_AMOUNT, rowNo, {u"tc", *e.code});
    // The format requires a zero-dollar entry to carry its remittance in an addenda record.
    if (tx->kind == TransactionKind::Zero && e.addenda.empty())
        rowError(errors, text::ROW_ZERO_ADDENDA, rowNo, {u"tc", *e.code});
    tally.sum(*tx, *e.cents);
}

// The balancing offset entry for unequal totals, or nothing; its messages go to `errors`.
std::optional<Entry> offsetEntry(const GeneratorConfig& c, const Settings& s, Tally& tally, MessageList& errors) {
    if (!c.balancedOffset || tally.credit == tally.debit) return std::nullopt;
    Entry e;
    e.routing = digitsOf(c.offsetRouting.empty() ? c.destRouting : c.offsetRouting);
    if (!isValidRouting(e.routing)) errors.add(text::OFFSET_ROUTING);
    cleanInto(e.account, c.offsetAccount);
    if (isBlank(e.account)) errors.add(text::OFFSET_ACCOUNT);
    else if (e.account.size() > accountWidth()) errors.add(text::OFFSET_ACCOUNT_LONG);
    const int64_t difference = tally.credit - tally.debit;
    e.cents = difference > 0 ? difference : -difference;
    e.code = resolveTxCode(difference > 0 ? u"27" : u"22");
    tally.sum(*transactionCode(*e.code), *e.cents);
    if (*e.cents > kMaxEntryCents) filledError(errors, text::OFFSET_AMOUNT_LARGE, {u"amount", formatMoney(*e.cents)});
    e.id = u"OFFSET";
    e.name = s.companyName;
    return e;
}

// ---- Records -----------------------------------------------------------------

// Writes fields into one record. The first refused write is kept as a message
// in `failure`, so that a value the checks let through by mistake never leaves
// a cut record: the file is then not returned.
class RecordBuilder {
public:
    RecordBuilder(std::u16string& record, std::u16string& failure) : record_(record), failure_(failure) {}

    // Text fitted to its field: cut on the right, as names and descriptions may be.
    RecordBuilder& cut(const FieldDef& f, std::u16string_view value) {
        return text(f, value.substr(0, static_cast<size_t>(f.width())));
    }
    // Text that must fit whole.
    RecordBuilder& text(const FieldDef& f, std::u16string_view value) {
        if (auto w = setText(record_, f, value); !w) keep(w, value);
        return *this;
    }
    // Digits, zero-filled on the left; never cut.
    RecordBuilder& digits(const FieldDef& f, std::u16string_view value) {
        if (auto w = setField(record_, f, value); !w) keep(w, value);
        return *this;
    }
    RecordBuilder& number(const FieldDef& f, int64_t value) {
        if (auto w = setNumber(record_, f, value); !w) keep(w, decimal(value));
        return *this;
    }

    void appendTo(std::u16string& out) {
        out += record_;
        out += u"\r\n";
    }

private:
    void keep(const FieldWrite& w, std::u16string_view value) {
        if (failure_.empty()) failure_ = fieldWriteMessage(w, value);
    }

    std::u16string& record_;
    std::u16string& failure_;
};

// One record of `layout`, written by `fill` and appended to `out`.
template <typename Fill>
void writeRecord(const RecordLayout& layout, std::u16string& out, std::u16string& failure, Fill fill) {
    std::u16string record = blankRecord(layout);
    RecordBuilder b(record, failure);
    fill(b);
    b.appendTo(out);
}

// Writes entries and their addenda records, reusing its buffers from entry to entry.
class EntryWriter {
public:
    EntryWriter(const Settings& s, std::u16string& out, std::u16string& failure)
        : out_(out),
          failure_(failure),
          blankEntry_(blankRecord(ENTRY_DETAIL)),
          blankAddenda_(blankRecord(ADDENDA_05)),
          trace_(s.odfi + u"0000000") {}

    // The entry numbered `number` (1, 2, 3, ...): its trace number ends in it.
    void write(const Entry& e, int64_t number) {
        for (size_t i = trace_.size(); i-- > trace_.size() - 7; number /= 10)
            trace_[i] = static_cast<char16_t>(u'0' + number % 10);
        const std::u16string_view routing = e.routing;
        record_.assign(blankEntry_);
        RecordBuilder(record_, failure_)
            .digits(field<ENTRY_DETAIL, u"transactionCode">(), *e.code)
            .digits(field<ENTRY_DETAIL, u"rdfiId">(), routing.substr(0, 8))
            .digits(field<ENTRY_DETAIL, u"checkDigit">(), routing.substr(8, 1))
            .text(field<ENTRY_DETAIL, u"dfiAccountNumber">(), e.account)
            .number(field<ENTRY_DETAIL, u"amount">(), *e.cents)
            .cut(field<ENTRY_DETAIL, u"identificationNumber">(), e.id)
            .cut(field<ENTRY_DETAIL, u"receiverName">(), e.name)
            .digits(field<ENTRY_DETAIL, u"addendaIndicator">(), e.addenda.empty() ? u"0" : u"1")
            .digits(field<ENTRY_DETAIL, u"traceNumber">(), trace_)
            .appendTo(out_);
        if (e.addenda.empty()) return;
        record_.assign(blankAddenda_);
        RecordBuilder(record_, failure_)
            .digits(field<ADDENDA_05, u"addendaTypeCode">(), u"05")
            .cut(field<ADDENDA_05, u"paymentRelatedInfo">(), e.addenda)
            .digits(field<ADDENDA_05, u"addendaSequenceNumber">(), u"0001")
            .digits(field<ADDENDA_05, u"entryDetailSequenceNumber">(),
                    std::u16string_view(trace_).substr(trace_.size() - 7))
            .appendTo(out_);
    }

private:
    std::u16string& out_;
    std::u16string& failure_;
    const std::u16string blankEntry_;
    const std::u16string blankAddenda_;
    std::u16string trace_;  // the ODFI identification and the entry's seven digits
    std::u16string record_;
};

struct Written {
    std::u16string text;
    std::u16string failure;  // a refused write; empty when every field fitted
};

Written writeFile(const RowSource& rows, const ColumnMap& map, const Settings& s, const std::optional<Entry>& offset,
                  const Tally& tally, const LocalMoment& now) {
    const int64_t entries = static_cast<int64_t>(rows.count) + (offset ? 1 : 0);
    const int64_t entryAddenda = entries + tally.addenda;
    const int64_t records = entryAddenda + 4;
    const int64_t blocks = (records + BLOCKING_FACTOR - 1) / BLOCKING_FACTOR;
    const std::u16string_view serviceClass = tally.anyCredit && tally.anyDebit ? u"200"
                                             : tally.anyDebit                  ? u"225"
                                                                               : u"220";
    const CalendarDate& d = now.date;

    Written w;
    std::u16string& out = w.text;
    out.reserve(static_cast<size_t>(blocks * BLOCKING_FACTOR * (RECORD_LENGTH + 2)));
    writeRecord(FILE_HEADER, out, w.failure, [&](RecordBuilder& b) {
        const RecordLayout& L = FILE_HEADER;
        b.digits(field(L, u"priorityCode"), u"01")
            .text(field(L, u"immediateDestination"), u" " + s.destRouting)
            .cut(field(L, u"immediateOrigin"), s.originId)
            .digits(field(L, u"fileCreationDate"), yymmdd(d))
            .digits(field(L, u"fileCreationTime"), hhmm(now))
            .text(field(L, u"fileIdModifier"), u"A")
            .digits(field(L, u"recordSize"), u"094")
            .digits(field(L, u"blockingFactor"), u"10")
            .digits(field(L, u"formatCode"), u"1")
            .cut(field(L, u"immediateDestinationName"), s.destName)
            .cut(field(L, u"immediateOriginName"), s.originName);
    });
    writeRecord(BATCH_HEADER, out, w.failure, [&](RecordBuilder& b) {
        const RecordLayout& L = BATCH_HEADER;
        b.digits(field(L, u"serviceClassCode"), serviceClass)
            .cut(field(L, u"companyName"), s.companyName)
            .cut(field(L, u"companyIdentification"), s.companyId)
            .cut(field(L, u"secCode"), s.secCode)
            .cut(field(L, u"companyEntryDescription"), s.entryDesc)
            .text(field(L, u"effectiveEntryDate"), s.effectiveDate)
            .text(field(L, u"originatorStatusCode"), u"1")
            .text(field(L, u"originatingDfi"), s.odfi)
            .digits(field(L, u"batchNumber"), u"0000001");
    });
    EntryWriter entryWriter(s, out, w.failure);
    Entry e;
    int64_t number = 0;
    for (size_t i = 0; i < rows.count; ++i) {
        readRow(rows.row(i), map, e);
        entryWriter.write(e, ++number);
    }
    if (offset) entryWriter.write(*offset, ++number);
    writeRecord(BATCH_CONTROL, out, w.failure, [&](RecordBuilder& b) {
        const RecordLayout& L = BATCH_CONTROL;
        b.digits(field(L, u"serviceClassCode"), serviceClass)
            .number(field(L, u"entryAddendaCount"), entryAddenda)
            .number(field(L, u"entryHash"), tally.hash)
            .number(field(L, u"totalDebit"), tally.debit)
            .number(field(L, u"totalCredit"), tally.credit)
            .cut(field(L, u"companyIdentification"), s.companyId)
            .text(field(L, u"originatingDfi"), s.odfi)
            .digits(field(L, u"batchNumber"), u"0000001");
    });
    writeRecord(FILE_CONTROL, out, w.failure, [&](RecordBuilder& b) {
        const RecordLayout& L = FILE_CONTROL;
        b.number(field(L, u"batchCount"), 1)
            .number(field(L, u"blockCount"), blocks)
            .number(field(L, u"entryAddendaCount"), entryAddenda)
            .number(field(L, u"entryHash"), tally.hash)
            .number(field(L, u"totalDebit"), tally.debit)
            .number(field(L, u"totalCredit"), tally.credit);
    });
    for (int64_t n = detail::paddingNeeded(records); n > 0; --n) {
        out += detail::paddingLine();
        out += u"\r\n";
    }
    return w;
}

}  // namespace

const BankPreset* bankPreset(std::u16string_view key) {
    for (const BankPreset& p : BANK_PRESETS)
        if (p.key == key) return &p;
    return nullptr;
}

LocalMoment localMomentAt(int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min};
}

LocalMoment localNow() { return localMomentAt(static_cast<int64_t>(std::time(nullptr))); }

std::u16string hhmm(const LocalMoment& moment) { return zeroFilled(moment.hour, 2) + zeroFilled(moment.minute, 2); }

std::optional<std::u16string_view> resolveTxCode(std::u16string_view type, std::u16string_view defaultCode) {
    // A listed code as a view of static text ("00" to "99"), or nothing.
    static const std::u16string twoDigits = [] {
        std::u16string all;
        for (int i = 0; i < 100; ++i)
            all += {static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10)};
        return all;
    }();
    const auto listed = [](std::u16string_view code) -> std::optional<std::u16string_view> {
        if (!transactionCode(code)) return std::nullopt;
        return std::u16string_view(twoDigits).substr(static_cast<size_t>((code[0] - u'0') * 20 + (code[1] - u'0') * 2),
                                                     2);
    };
    const std::u16string_view trimmed = trimAll(type);
    if (trimmed.empty()) return listed(defaultCode);
    if (auto code = listed(trimmed)) return code;
    // Lower-cased on the stack for the usual short words.
    char16_t shortText[32];
    std::u16string longText;
    std::u16string_view t;
    if (trimmed.size() <= std::size(shortText)) {
        for (size_t i = 0; i < trimmed.size(); ++i) shortText[i] = lowerAscii(trimmed[i]);
        t = {shortText, trimmed.size()};
    } else {
        longText = lowerAscii(trimmed);
        t = longText;
    }
    const bool prenote = contains(t, u"prenote");
    const bool sav = contains(t, u"sav");
    const bool deb = contains(t, u"deb");
    if (prenote) return listed(sav && deb ? u"38" : sav ? u"33" : deb ? u"28" : u"23");
    if (sav && deb) return listed(u"37");
    if (sav) return listed(u"32");
    if (deb || t == u"dr") return listed(u"27");
    if (contains(t, u"cred") || t == u"cr") return listed(u"22");
    return std::nullopt;
}

namespace {

// Every check, the counts and the totals, each message into `errors`; with
// `now`, the file too.
GenerateResult generate(const RowSource& rows, const ColumnMap& map, const GeneratorConfig& config,
                        const std::optional<LocalMoment>& now, MessageList& errors) {
    GenerateResult result;
    const Settings settings = readSettings(config, errors);

    Tally tally;
    Entry e;
    for (size_t i = 0; i < rows.count; ++i) {
        const std::vector<std::u16string>& row = rows.row(i);
        readRow(row, map, e);
        const int64_t rowNo = rows.line ? rows.line(i) : static_cast<int64_t>(i) + 2;
        checkRow(e, row, map, RowAt{rows, i, rowNo}, tally, errors);
        tally.count(e);
    }
    if (rows.count == 0) errors.add(text::NO_ROWS);
    const std::optional<Entry> offset = offsetEntry(config, settings, tally, errors);
    if (offset) tally.count(*offset);

    result.entryCount = static_cast<int64_t>(rows.count) + (offset ? 1 : 0);
    result.totalCreditCents = tally.credit;
    result.totalDebitCents = tally.debit;
    result.creditCount = tally.creditCount;
    result.debitCount = tally.debitCount;
    result.prenoteCount = tally.prenoteCount;
    if (tally.credit > kMaxTotalCents)
        filledError(errors, text::TOTAL_CREDIT_LARGE, {u"amount", formatMoney(tally.credit)});
    if (tally.debit > kMaxTotalCents)
        filledError(errors, text::TOTAL_DEBIT_LARGE, {u"amount", formatMoney(tally.debit)});
    if (result.entryCount + tally.addenda > kMaxBatchRecords)
        filledError(errors, text::TOO_MANY_RECORDS, {u"count", decimal(result.entryCount + tally.addenda)});
    if (!errors.empty()) return result;

    if (now) {
        Written w = writeFile(rows, map, settings, offset, tally, *now);
        if (!w.failure.empty()) {
            errors.add(text::WRITE_REFUSED, [&] { return std::move(w.failure); });
            return result;
        }
        result.text = std::move(w.text);
    }
    result.summaryLabel = fillMessage(text::SUMMARY, {{u"count", decimal(result.entryCount)},
                                                      {u"credit", formatMoney(tally.credit)},
                                                      {u"debit", formatMoney(tally.debit)}});
    return result;
}

// The rows of a table, read where they are.
RowSource rowsOf(const CsvRows& rows) {
    return {rows.size(), [&rows](size_t i) -> const std::vector<std::u16string>& { return rows[i]; }, {}};
}

// generate with every message listed in the result's `errors`.
GenerateResult generateListed(const RowSource& rows, const ColumnMap& map, const GeneratorConfig& config,
                              const std::optional<LocalMoment>& now) {
    MessageList errors;
    GenerateResult result = generate(rows, map, config, now, errors);
    result.errors = errors.texts();
    return result;
}

}  // namespace

RowSource rowSourceOf(const CsvTable& table) {
    RowSource source = rowsOf(table.rows);
    if (table.rowLines.size() == table.rows.size() && !table.rows.empty())
        source.line = [&table](size_t i) { return static_cast<int64_t>(table.rowLines[i]); };
    return source;
}

GenerateResult csvToAch(const CsvRows& rows, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now) {
    return generateListed(rowsOf(rows), map, config, now ? *now : localNow());
}

GenerateResult csvToAch(const CsvTable& table, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now) {
    return generateListed(rowSourceOf(table), map, config, now ? *now : localNow());
}

GenerateResult previewCsvToAch(const CsvRows& rows, const ColumnMap& map, const GeneratorConfig& config) {
    return generateListed(rowsOf(rows), map, config, std::nullopt);
}

GenerateResult previewCsvToAch(const CsvTable& table, const ColumnMap& map, const GeneratorConfig& config) {
    return generateListed(rowSourceOf(table), map, config, std::nullopt);
}

GenerateResult generationFailed(std::u16string_view message) {
    GenerateResult r;
    r.errors.emplace_back(message);
    return r;
}

GenerateResult writePreviewed(GenerateResult preview, const CsvTable& table, const ColumnMap& map,
                              const GeneratorConfig& config, LocalMoment now) {
    return tryWithin(NO_MEMORY_TO_WRITE, [&] { return csvToAch(table, map, config, now); })
        .valueOr([&](std::u16string_view sentence) {
            preview.summaryLabel.reset();
            preview.errors.emplace_back(sentence);
            return std::move(preview);
        });
}

GenerateResult csvToAch(const RowSource& rows, const ColumnMap& map, const GeneratorConfig& config,
                        std::optional<LocalMoment> now, MessageList& errors) {
    return generate(rows, map, config, now, errors);
}

GenerateResult buildPrenoteBatch(const CsvRows& rows, const GeneratorConfig& config, std::optional<LocalMoment> now) {
    const auto prenoteCode = [](std::u16string_view type) -> std::u16string_view {
        const std::u16string t = lowerAscii(type);
        const bool sav = contains(t, u"sav");
        const bool deb = contains(t, u"deb");
        if ((sav && deb) || t == u"37" || t == u"38") return u"38";
        if (sav || t == u"32" || t == u"33") return u"33";
        if (deb || t == u"27" || t == u"28") return u"28";
        return u"23";
    };
    CsvRows prenotes;
    prenotes.reserve(rows.size());
    for (const auto& row : rows) {
        prenotes.push_back({std::u16string(cellAt(row, 0)), std::u16string(cellAt(row, 1)),
                            std::u16string(cellAt(row, 2)), u"0.00", std::u16string(prenoteCode(cellAt(row, 4))),
                            std::u16string(cellAt(row, 5)), u""});
    }
    GeneratorConfig settings = config;
    settings.entryDesc = u"PRENOTE";
    settings.balancedOffset = false;
    return csvToAch(prenotes, ColumnMap{}, settings, now);
}

}  // namespace quillmere

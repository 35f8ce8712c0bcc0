// The entries and issues of an analysis as CSV text. Every cell goes through
// one rule (csvCell), which also keeps spreadsheets from reading it as a formula.
#include "quillmere/csv_export.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "../engine/held_record.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/text.hpp"

namespace quillmere {

namespace {

constexpr std::u16string_view CRLF = u"\r\n";

bool needsGuard(char16_t c) { return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r'; }

template <class C>
bool needsQuotes(std::basic_string_view<C> s) {
    for (const C c : s)
        if (c == C('"') || c == C(',') || c == C('\n')) return true;
    return false;
}

// Whether one of the eight bytes of `w` is a double quote, a comma, a line
// feed or past ASCII (a byte is zero after an exclusive or exactly where it
// equals the character).
bool hasQuoteOrWide(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    const auto zeroByte = [](uint64_t v) { return (v - ones) & ~v & highs; };
    return ((w & highs) | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * ',')) | zeroByte(w ^ (ones * '\n'))) != 0;
}

// Whether bytes need quotes or are past ASCII: eight at a time, the last
// eight overlapping the ones before.
bool needsQuotesOrWide(std::string_view s) {
    uint64_t w = 0;
    if (s.size() < 8) {
        for (const char c : s) w = w << 8 | static_cast<unsigned char>(c);
        // the bytes not filled are zero, which none of the characters is
        return hasQuoteOrWide(w);
    }
    for (size_t i = 0; i + 8 < s.size(); i += 8) {
        std::memcpy(&w, s.data() + i, 8);
        if (hasQuoteOrWide(w)) return true;
    }
    std::memcpy(&w, s.data() + s.size() - 8, 8);
    return hasQuoteOrWide(w);
}

// Appends a text as it is: UTF-16 units, or bytes that are all ASCII.
template <class Out>
void put(Out& out, std::u16string_view units) {
    out.append(units);
}
template <class Out>
void put(Out& out, std::string_view ascii) {
    out.append(ascii.data(), ascii.data() + ascii.size());
}

// Copies bytes into `to`, which has room for at least eight, a word of eight
// at a time: fewer than eight as one word (the rest of it zero), more as
// words, the last one overlapping the one before. `each` sees every word.
static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
template <class Each>
void copyWords(char* to, std::string_view from, Each each) {
    const size_t n = from.size();
    uint64_t w = 0;
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(from[i])) << (8 * i);
        std::memcpy(to, &w, 8);
        each(w);
        return;
    }
    for (size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&w, from.data() + i, 8);
        std::memcpy(to + i, &w, 8);
        each(w);
    }
    std::memcpy(&w, from.data() + n - 8, 8);
    std::memcpy(to + n - 8, &w, 8);
    each(w);
}

// Whole UTF-8 (ASCII bytes, or what another writer wrote) into the UTF-8
// writer, word by word. The writer stands at a character's end wherever the
// rows put bytes (after a separator, a cell or other bytes), as room() asks.
void put(Utf8Writer& out, std::string_view utf8) {
    copyWords(out.room(std::max<size_t>(utf8.size(), 8)), utf8, [](uint64_t) {});
    out.advance(utf8.size());
}

// A cell that needs no quotes, written as it is; false (nothing written) otherwise.
template <class C>
bool writePlainCell(std::u16string& out, std::basic_string_view<C> value) {
    if (needsQuotes(value)) return false;
    put(out, value);
    return true;
}

// The same for UTF-8 output, when the cell is all ASCII too. Units: one pass
// copies and checks every unit (no early exit, so it runs many units a step).
bool writePlainCell(Utf8Writer& out, std::u16string_view value) {
    char* const at = out.room(value.size());
    uint32_t special = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        at[i] = static_cast<char>(c);
        special |= static_cast<uint32_t>(c >= 0x80) | static_cast<uint32_t>(c == u'"') |
                   static_cast<uint32_t>(c == u',') | static_cast<uint32_t>(c == u'\n');
    }
    if (special != 0) return false;
    out.advance(value.size());
    return true;
}
// Bytes: one pass copies them into the writer's room and checks each word
// as it goes (zero, which fills a short word, is none of the characters);
// kept only when none needs quotes or is past ASCII.
bool writePlainCell(Utf8Writer& out, std::string_view value) {
    bool special = false;
    copyWords(out.room(std::max<size_t>(value.size(), 8)), value, [&](uint64_t w) { special |= hasQuoteOrWide(w); });
    if (special) return false;
    out.advance(value.size());
    return true;
}

// One cell (csvCell) of UTF-16 units or of ASCII bytes.
template <class Out, class C>
void writeCell(Out& out, std::basic_string_view<C> value) {
    const bool guard = !value.empty() && needsGuard(static_cast<char16_t>(value.front()));
    if (!guard && writePlainCell(out, value)) return;
    if (!needsQuotes(value)) {
        if (guard) out.push_back(u'\'');
        put(out, value);
        return;
    }
    out.push_back(u'"');
    if (guard) out.push_back(u'\'');
    for (const C c : value) {
        if (c == C('"')) out.push_back(u'"');
        out.push_back(static_cast<char16_t>(c));
    }
    out.push_back(u'"');
}

template <class Out>
void writeCell(Out& out, std::u16string_view value) {
    writeCell<Out, char16_t>(out, value);
}

// The decimal digits of `v`: by 32-bit division once the value fits in 32
// bits (a wasm build has no cheap 64-bit division by a constant).
template <class Out>
void putDecimal(Out& out, uint64_t v) {
    char digits[20];
    char* at = std::end(digits);
    for (; v > UINT32_MAX; v /= 10) *--at = static_cast<char>('0' + v % 10);
    auto small = static_cast<uint32_t>(v);
    do {
        *--at = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small > 0);
    put(out, std::string_view(at, static_cast<size_t>(std::end(digits) - at)));
}

// An amount as plainDollars writes it.
template <class Out>
void putPlainDollars(Out& out, int64_t cents) {
    uint64_t magnitude = static_cast<uint64_t>(cents);
    if (cents < 0) {
        out.push_back(u'-');
        magnitude = 0 - magnitude;
    }
    const uint64_t dollars = magnitude / 100;
    const auto rest = static_cast<uint32_t>(magnitude - dollars * 100);
    putDecimal(out, dollars);
    const char fraction[3] = {'.', static_cast<char>('0' + rest / 10), static_cast<char>('0' + rest % 10)};
    put(out, std::string_view(fraction, 3));
}

template <class Out>
void appendRow(Out& out, std::initializer_list<std::u16string_view> cells) {
    bool first = true;
    for (auto cell : cells) {
        if (!first) out.push_back(u',');
        first = false;
        writeCell(out, cell);
    }
    out.append(CRLF);
}

// The entry's Addenda cell into `cell`: the payment information (or, for a
// generic addenda, the content) of each addenda, joined by " | ".
void addendaCell(std::u16string& cell, const AnalysisResult& r, const ParsedEntry& e) {
    cell.clear();
    for (uint32_t k = 1; k <= e.addendaCount; ++k) {
        if (k > 1) cell.append(u" | ");
        const HeldRecord a(r, e.line + static_cast<int32_t>(k));
        const RecordLayout& layout = a.addendaLayout();
        if (&layout == &ADDENDA_05) a.appendValue(cell, field<ADDENDA_05, u"paymentRelatedInfo">());
        else if (&layout == &ADDENDA_GENERIC) a.appendValue(cell, field<ADDENDA_GENERIC, u"content">());
    }
}

// The first four cells of every row of a batch (number, company, SEC,
// effective date), written once for the batch.
template <class Out>
Out batchCells(const AnalysisResult& r, const ParsedBatch& b) {
    const ParsedRecord header = r.header(b);
    const std::optional<CalendarDate> date = r.effectiveDate(b);
    const std::u16string effective =
        date ? isoDate(*date) : std::u16string(header.value(field<BATCH_HEADER, u"effectiveEntryDate">()));
    Out cells;
    for (std::u16string_view cell :
         {header.value(field<BATCH_HEADER, u"batchNumber">()), header.value(field<BATCH_HEADER, u"companyName">()),
          header.value(field<BATCH_HEADER, u"secCode">()), std::u16string_view(effective)}) {
        writeCell(cells, cell);
        cells.push_back(u',');
    }
    return cells;
}

// Appends what another writer of the same kind wrote.
void appendWritten(std::u16string& out, const std::u16string& written) { out.append(written); }
void appendWritten(Utf8Writer& out, const Utf8Writer& written) { put(out, written.bytes()); }

// What is reused from row to row, so that writing a row allocates nothing.
template <class Out>
struct RowScratch {
    std::u16string value;  // a field read as UTF-16
    std::u16string made;   // a masked account
    // The Type and Direction cells of the last transaction code written (rows
    // in a run mostly share their code).
    const TransactionCodeInfo* tx = nullptr;
    bool txWritten = false;
    Out txCells;
};

template <class Out>
void txCells(Out& out, RowScratch<Out>& scratch, const TransactionCodeInfo* tx) {
    if (!scratch.txWritten || scratch.tx != tx) {
        scratch.tx = tx;
        scratch.txWritten = true;
        scratch.txCells = Out();
        writeCell(scratch.txCells, tx ? std::u16string_view(tx->label) : u"Unknown");
        scratch.txCells.push_back(u',');
        writeCell(scratch.txCells, tx ? directionName(tx->direction) : u"");
        scratch.txCells.push_back(u',');
    }
    appendWritten(out, scratch.txCells);
}

// The cell of a field read in place: from the held bytes as they are, else
// from the held units.
template <class Out>
void fieldCell(Out& out, const HeldRecord& rec, const FieldDef& f, std::u16string& scratch) {
    if (rec.heldAsBytes()) writeCell(out, rec.valueBytes(f));
    else writeCell(out, rec.value(f, scratch));
    out.push_back(u',');
}

// The cell of a field as written (blank-filled past a short record's end).
template <class Out>
void rawCell(Out& out, const HeldRecord& rec, const FieldDef& f, std::u16string& scratch) {
    if (rec.holdsRawBytes(f)) {
        writeCell(out, rec.rawBytes(f));
    } else {
        scratch.clear();
        rec.appendRaw(scratch, f);
        writeCell(out, std::u16string_view(scratch));
    }
    out.push_back(u',');
}

// The Account cell with "Mask accounts" on (maskAccount, then csvCell). Read
// from the held bytes, its bullets (no guard) and last four bytes are written
// as they are when those need no quotes.
template <class Out>
void maskedCell(Out& out, const HeldRecord& rec, const FieldDef& f, RowScratch<Out>& scratch) {
    if (rec.heldAsBytes()) {
        const std::string_view account = rec.valueBytes(f);
        const size_t bullets = maskedBullets(account.size());
        const std::string_view shown = account.substr(account.size() - std::min<size_t>(account.size(), 4));
        if (bullets > 0 && !needsQuotesOrWide(shown)) {
            static const std::u16string kBullets(8, MASK_BULLET);
            if constexpr (std::is_same_v<Out, Utf8Writer>) {
                static const std::string kBulletsUtf8 = encodeUtf8(kBullets);
                put(out, std::string_view(kBulletsUtf8).substr(0, bullets * (kBulletsUtf8.size() / 8)));
            } else {
                out.append(std::u16string_view(kBullets).substr(0, bullets));
            }
            put(out, shown);
            out.push_back(u',');
            return;
        }
    }
    scratch.made.clear();
    appendMaskedAccount(scratch.made, rec.value(f, scratch.value));
    writeCell(out, std::u16string_view(scratch.made));
    out.push_back(u',');
}

// One entry's row, its cells read in place from the held text. The line and
// the amount (never negative: it is read from ten digits) are digits, which no
// guard or quotes concern.
template <class Out>
void appendEntryRow(Out& out, RowScratch<Out>& scratch, const AnalysisResult& r, const ParsedEntry& e,
                    EntriesCsvOptions options) {
    const HeldRecord rec(r, e.line);
    putDecimal(out, static_cast<uint64_t>(e.line));
    out.push_back(u',');
    fieldCell(out, rec, entryField<u"transactionCode">(e), scratch.value);
    txCells(out, scratch, e.tx());
    rawCell(out, rec, ENTRY_ROUTING, scratch.value);
    if (options.maskAccounts) {
        maskedCell(out, rec, entryField<u"dfiAccountNumber">(e), scratch);
    } else {
        fieldCell(out, rec, entryField<u"dfiAccountNumber">(e), scratch.value);
    }
    if (const auto cents = e.amountCents()) putPlainDollars(out, *cents);
    out.push_back(u',');
    fieldCell(out, rec, entryField<u"receiverName">(e), scratch.value);
    fieldCell(out, rec, entryField<u"identificationNumber">(e), scratch.value);
    fieldCell(out, rec, entryField<u"traceNumber">(e), scratch.value);
    addendaCell(scratch.value, r, e);
    writeCell(out, std::u16string_view(scratch.value));
    out.append(CRLF);
}

}  // namespace

std::u16string plainDollars(int64_t cents) {
    std::u16string s;
    putPlainDollars(s, cents);
    return s;
}

void appendCsvCell(std::u16string& out, std::u16string_view value) { writeCell(out, value); }

std::u16string csvCell(std::u16string_view value) {
    std::u16string out;
    writeCell(out, value);
    return out;
}

template <class Out>
void appendEntriesCsvHeader(Out& out) {
    appendRow(out,
              {u"Batch", u"Company", u"SEC", u"Effective Date", u"Line", u"Transaction Code", u"Type", u"Direction",
               u"Routing", u"Account", u"Amount", u"Receiver Name", u"Identification", u"Trace Number", u"Addenda"});
}

template <class Out>
size_t appendEntriesCsvRows(Out& out, const AnalysisResult& result, const ParsedBatch& batch, size_t from, size_t count,
                            EntriesCsvOptions options, size_t untilSize) {
    const auto entries = result.entriesOf(batch);
    from = std::min(from, entries.size());
    count = std::min(count, entries.size() - from);
    if (count == 0) return 0;
    const Out head = batchCells<Out>(result, batch);
    RowScratch<Out> scratch;
    size_t rows = 0;
    for (const ParsedEntry& e : entries.subspan(from, count)) {
        appendWritten(out, head);
        appendEntryRow(out, scratch, result, e, options);
        ++rows;
        if (out.size() >= untilSize) break;
    }
    return rows;
}

template <class Out>
void appendIssuesCsvHeader(Out& out) {
    appendRow(out, {u"Severity", u"Line", u"Field", u"Positions", u"Code", u"Message"});
}

template <class Out>
size_t appendIssuesCsvRows(Out& out, const AnalysisResult& result, size_t from, size_t end, size_t untilSize) {
    end = std::min(end, result.issues.size());
    std::u16string line;
    std::u16string positions;
    size_t k = from;
    while (k < end) {
        const Issue i = result.issues[k];
        line.clear();
        if (i.line) appendDecimal(line, *i.line);
        positions.clear();
        if (i.start) {
            appendDecimal(positions, *i.start);
            positions.push_back(u'-');
            appendDecimal(positions, i.end.value_or(*i.start));
        }
        appendRow(out, {severityName(i.severity), line, i.field, positions, i.code, i.message});
        ++k;
        if (out.size() >= untilSize) break;
    }
    return k > from ? k - from : 0;
}

template void appendEntriesCsvHeader(std::u16string&);
template void appendEntriesCsvHeader(Utf8Writer&);
template size_t appendEntriesCsvRows(std::u16string&, const AnalysisResult&, const ParsedBatch&, size_t, size_t,
                                     EntriesCsvOptions, size_t);
template size_t appendEntriesCsvRows(Utf8Writer&, const AnalysisResult&, const ParsedBatch&, size_t, size_t,
                                     EntriesCsvOptions, size_t);
template void appendIssuesCsvHeader(std::u16string&);
template void appendIssuesCsvHeader(Utf8Writer&);
template size_t appendIssuesCsvRows(std::u16string&, const AnalysisResult&, size_t, size_t, size_t);
template size_t appendIssuesCsvRows(Utf8Writer&, const AnalysisResult&, size_t, size_t, size_t);

std::u16string entriesToCsv(const AnalysisResult& result, EntriesCsvOptions options) {
    std::u16string out;
    out.reserve(256 + result.entries.size() * 160);
    appendEntriesCsvHeader(out);
    for (const ParsedBatch& b : result.batches) appendEntriesCsvRows(out, result, b, 0, b.entryCount, options);
    return out;
}

std::u16string issuesToCsv(const AnalysisResult& result) { return issuesToCsv(result, 0, result.issues.size()); }

std::u16string issuesToCsv(const AnalysisResult& result, size_t from, size_t count) {
    const size_t end = std::min(result.issues.size(), from + std::min(count, result.issues.size()));
    std::u16string out;
    out.reserve(64 + (end > from ? end - from : 0) * 120);
    appendIssuesCsvHeader(out);
    appendIssuesCsvRows(out, result, from, end);
    return out;
}

}  // namespace quillmere

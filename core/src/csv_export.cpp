// The entries and issues of an analysis as CSV text. Every cell goes through
// one rule (csvCell), which also keeps spreadsheets from reading it as a formula.
#include "quillmere/csv.hpp"

#include <algorithm>
#include <array>

#include "entries_csv_rows.hpp"
#include "held_record.hpp"
#include "quillmere/field_values.hpp"

namespace quillmere {

namespace {

constexpr std::u16string_view CRLF = u"\r\n";

// Only a cell's first unit is put to this test, so "-5" is guarded and "A-5" is not.
bool needsGuard(char16_t c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool needsQuotes(std::u16string_view s) {
    return s.find_first_of(u"\",\n") != std::u16string_view::npos;
}

}  // namespace

// Writes cents as dollars with a point, two decimals and no grouping: -1234567 gives "-12345.67"
// and 5 gives "0.05".
std::u16string plainDollars(int64_t cents) {
    std::u16string s;
    // The sign is taken off first, because / and % of a negative number give negative digits,
    // which added to u'0' would make wrong characters.
    if (cents < 0) {
        s.push_back(u'-');
        cents = -cents;
    }
    appendDecimal(s, cents / 100);
    s.push_back(u'.');
    s.push_back(static_cast<char16_t>(u'0' + cents % 100 / 10));
    s.push_back(static_cast<char16_t>(u'0' + cents % 10));
    return s;
}

namespace {

// The cells are views, so the strings behind them must live until the call returns.
void appendRow(std::u16string& out, std::initializer_list<std::u16string_view> cells) {
    bool first = true;
    for (auto cell : cells) {
        if (!first) out.push_back(u',');
        first = false;
        appendCsvCell(out, cell);
    }
    out.append(CRLF);
}

// The entry's Addenda cell into `cell`: the payment information (or, for a
// generic addenda, the content) of each addenda, joined by " | ".
void addendaCell(std::u16string& cell, const AnalysisResult& r, const ParsedEntry& e) {
    cell.clear();
    for (uint32_t k = 1; k <= e.addendaCount; ++k) {
        // The separator goes by position alone, so an addenda of neither layout below adds no text
        // but still keeps its place between separators.
        if (k > 1) cell.append(u" | ");
        const HeldRecord a(r, e.line + static_cast<int32_t>(k));
        const RecordLayout& layout = a.addendaLayout();
        if (&layout == &ADDENDA_05) a.appendValue(cell, field<ADDENDA_05, u"paymentRelatedInfo">());
        else if (&layout == &ADDENDA_GENERIC) a.appendValue(cell, field<ADDENDA_GENERIC, u"content">());
    }
}

// The first four cells of every row of a batch (number, company, SEC,
// effective date), written once for the batch.
std::u16string batchCells(const AnalysisResult& r, const ParsedBatch& b) {
    const ParsedRecord header = r.header(b);
    const std::optional<CalendarDate> date = r.effectiveDate(b);
    // Without a usable date the field's own text is shown. The string is named because the loop
    // below holds a view of it.
    const std::u16string effective =
        date ? isoDate(*date) : std::u16string(header.value(field<BATCH_HEADER, u"effectiveEntryDate">()));
    std::u16string cells;
    for (std::u16string_view cell : {header.value(field<BATCH_HEADER, u"batchNumber">()),
                                     header.value(field<BATCH_HEADER, u"companyName">()),
                                     header.value(field<BATCH_HEADER, u"secCode">()), std::u16string_view(effective)}) {
        // The fourth cell gets its comma too, so that an entry's cells can follow directly.
        appendCsvCell(cells, cell);
        cells.push_back(u',');
    }
    return cells;
}

// The entry routing number: columns 4-12 as written.
constexpr FieldDef kRouting{u"routing", u"Routing", 4, 12, FieldType::AN};

// One entry's row, its cells read in place from the held text.
void appendEntryRow(std::u16string& out, std::u16string& scratch, const AnalysisResult& r, const ParsedEntry& e,
                    EntriesCsvOptions options) {
    const HeldRecord rec(r, e.line);
    const auto cell = [&out](std::u16string_view value) {
        appendCsvCell(out, value);
        out.push_back(u',');
    };
    cell(decimal(e.line));
    // The value handed back may lie in `scratch`, so each cell is written out before the buffer is
    // used again.
    cell(rec.value(entryField<u"transactionCode">(e), scratch));
    const TransactionCodeInfo* tx = e.tx();
    // A transaction code without an entry in the table still gets its row, with "Unknown" as type
    // and an empty direction.
    cell(tx ? std::u16string_view(tx->label) : u"Unknown");
    cell(tx ? directionName(tx->direction) : u"");
    scratch.clear();
    rec.appendRaw(scratch, kRouting);
    cell(scratch);
    const std::u16string_view account = rec.value(entryField<u"dfiAccountNumber">(e), scratch);
    // The masked string is a temporary that lives until the end of this statement, long enough for
    // the cell to be copied out.
    cell(options.maskAccounts ? std::u16string_view(maskAccount(account)) : account);
    const auto cents = e.amountCents();
    // An entry without a readable amount gets an empty cell, which keeps it apart from "0.00".
    cell(cents ? plainDollars(*cents) : std::u16string());
    cell(rec.value(entryField<u"receiverName">(e), scratch));
    cell(rec.value(entryField<u"identificationNumber">(e), scratch));
    cell(rec.value(entryField<u"traceNumber">(e), scratch));
    addendaCell(scratch, r, e);
    appendCsvCell(out, scratch);
    out.append(CRLF);
}

}  // namespace

// Appends one cell, quoted only when needed. The guarding apostrophe goes inside the quotes:
// `=1,2` becomes `"'=1,2"`, while `a"b` becomes `"a""b"`. `value` must not point into `out`, which
// may reallocate while it grows.
void appendCsvCell(std::u16string& out, std::u16string_view value) {
    const bool guard = !value.empty() && needsGuard(value.front());
    if (!needsQuotes(value)) {
        if (guard) out.push_back(u'\'');
        out.append(value);
        return;
    }
    out.push_back(u'"');
    if (guard) out.push_back(u'\'');
    for (char16_t c : value) {
        if (c == u'"') out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
}

std::u16string csvCell(std::u16string_view value) {
    std::u16string out;
    appendCsvCell(out, value);
    return out;
}

void appendEntriesCsvHeader(std::u16string& out) {
    appendRow(out, {u"Batch", u"Company", u"SEC", u"Effective Date", u"Line", u"Transaction Code", u"Type",
                    u"Direction", u"Routing", u"Account", u"Amount", u"Receiver Name", u"Identification",
                    u"Trace Number", u"Addenda"});
}

// Appends the rows of at most `count` entries of one batch, starting at its entry `from`, without
// a header. Both the whole export and the export in parts write their rows here, so their rows
// agree.
void appendEntriesCsvRows(std::u16string& out, const AnalysisResult& result, const ParsedBatch& batch, size_t from,
                          size_t count, EntriesCsvOptions options) {
    const auto entries = result.entriesOf(batch);
    // `from` is clamped first, so the subtraction below cannot wrap; a start past the end leaves
    // nothing to write.
    from = std::min(from, entries.size());
    count = std::min(count, entries.size() - from);
    if (count == 0) return;
    const std::u16string head = batchCells(result, batch);
    std::u16string scratch;
    for (const ParsedEntry& e : entries.subspan(from, count)) {
        out.append(head);
        appendEntryRow(out, scratch, result, e, options);
    }
}

std::u16string entriesToCsv(const AnalysisResult& result, EntriesCsvOptions options) {
    std::u16string out;
    // A rough guess at the size, to spare reallocations; the text may grow beyond it.
    out.reserve(256 + result.entries.size() * 160);
    appendEntriesCsvHeader(out);
    for (const ParsedBatch& b : result.batches) appendEntriesCsvRows(out, result, b, 0, b.entryCount, options);
    return out;
}

std::u16string issuesToCsv(const AnalysisResult& result) { return issuesToCsv(result, 0, result.issues.size()); }

// Writes the header row even when the range is empty; issuesCsvPart relies on it being the first
// row when it drops it from later parts.
std::u16string issuesToCsv(const AnalysisResult& result, size_t from, size_t count) {
    // `count` is capped before it is added, so a huge count meaning "all" cannot overflow. With 10
    // issues, from 8 and count 5, `end` is 10 and two rows follow.
    const size_t end = std::min(result.issues.size(), from + std::min(count, result.issues.size()));
    std::u16string out;
    out.reserve(64 + (end > from ? end - from : 0) * 120);
    appendRow(out, {u"Severity", u"Line", u"Field", u"Positions", u"Code", u"Message"});
    for (size_t k = from; k < end; ++k) {
        const Issue i = result.issues[k];
        std::u16string positions;
        // An issue with a start but no end is shown as a single position, such as "12-12"; without
        // a start the cell stays empty.
        if (i.start) {
            positions = decimal(*i.start);
            positions.push_back(u'-');
            appendDecimal(positions, i.end.value_or(*i.start));
        }
        appendRow(out, {severityName(i.severity), i.line ? decimal(*i.line) : std::u16string(), i.field, positions,
                        i.code, i.message});
    }
    return out;
}

}  // namespace quillmere

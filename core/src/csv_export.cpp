// The entries and issues of an analysis as CSV text. Every cell goes through
// one rule (csvCell), which also keeps spreadsheets from reading it as a formula.
#include "quillmere/csv.hpp"

#include <algorithm>
#include <array>

#include "quillmere/field_values.hpp"

namespace quillmere {

namespace {

constexpr std::u16string_view CRLF = u"\r\n";

bool needsGuard(char16_t c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool needsQuotes(std::u16string_view s) {
    return s.find_first_of(u"\",\n") != std::u16string_view::npos;
}

}  // namespace

std::u16string plainDollars(int64_t cents) {
    std::u16string s;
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

void appendRow(std::u16string& out, std::initializer_list<std::u16string_view> cells) {
    bool first = true;
    for (auto cell : cells) {
        if (!first) out.push_back(u',');
        first = false;
        appendCsvCell(out, cell);
    }
    out.append(CRLF);
}

// The Addenda cell: one piece per addenda, joined by " | ".
std::u16string addendaCell(const ParsedEntry& e) {
    std::u16string cell;
    for (size_t i = 0; i < e.addenda.size(); ++i) {
        const ParsedAddenda& a = e.addenda[i];
        if (i > 0) cell.append(u" | ");
        std::u16string_view piece = a.value(u"paymentRelatedInfo");
        if (piece.empty()) piece = a.value(u"content");
        cell.append(piece);
    }
    return cell;
}

}  // namespace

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

std::u16string entriesToCsv(const AnalysisResult& result, EntriesCsvOptions options) {
    std::u16string out;
    size_t entries = 0;
    for (const auto& b : result.batches) entries += b.entries.size();
    out.reserve(256 + entries * 160);
    appendRow(out, {u"Batch", u"Company", u"SEC", u"Effective Date", u"Line", u"Transaction Code", u"Type",
                    u"Direction", u"Routing", u"Account", u"Amount", u"Receiver Name", u"Identification",
                    u"Trace Number", u"Addenda"});
    for (const auto& b : result.batches) {
        if (b.entries.empty()) continue;
        const std::u16string effective =
            b.effectiveDate ? isoDate(*b.effectiveDate) : std::u16string(b.header.value(u"effectiveEntryDate"));
        for (const auto& e : b.entries) {
            const ParsedRecord& r = e.record;
            const std::u16string_view account = r.value(u"dfiAccountNumber");
            const std::u16string shownAccount =
                options.maskAccounts ? maskAccount(account) : std::u16string(account);
            appendRow(out, {b.header.value(u"batchNumber"), b.header.value(u"companyName"),
                            b.header.value(u"secCode"), effective, decimal(r.line),
                            r.value(u"transactionCode"), e.tx ? std::u16string_view(e.tx->label) : u"Unknown",
                            e.tx ? directionName(e.tx->direction) : u"", e.routing, shownAccount,
                            e.amountCents ? plainDollars(*e.amountCents) : std::u16string(),
                            r.value(u"receiverName"), r.value(u"identificationNumber"),
                            r.value(u"traceNumber"), addendaCell(e)});
        }
    }
    return out;
}

std::u16string issuesToCsv(const AnalysisResult& result) { return issuesToCsv(result, 0, result.issues.size()); }

std::u16string issuesToCsv(const AnalysisResult& result, size_t from, size_t count) {
    const size_t end = std::min(result.issues.size(), from + std::min(count, result.issues.size()));
    std::u16string out;
    out.reserve(64 + (end > from ? end - from : 0) * 120);
    appendRow(out, {u"Severity", u"Line", u"Field", u"Positions", u"Code", u"Message"});
    for (size_t k = from; k < end; ++k) {
        const Issue i = result.issues[k];
        std::u16string positions;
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

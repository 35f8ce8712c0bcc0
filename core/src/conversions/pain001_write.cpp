// Writing a loaded file's analysis as a pain.001 message, in a fixed layout
// of lines. The layout is written once, to a sink: a counting sink works out
// the length (so the text is allocated once, at its final size) and a string
// sink writes it. A credit transfer pays its receiver, so only the entries
// that do are written (live credits); the rest are counted by why.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "quillmere/codes.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/layouts.hpp"
#include "quillmere/pain001_write.hpp"
#include "quillmere/text.hpp"
#include "../engine/held_record.hpp"
#include "../model/messages.hpp"
#include "xml_text.hpp"

namespace quillmere {

namespace {

constexpr std::u16string_view DEFAULT_MSG_ID = u"ACH-QUILLMERE";
constexpr std::u16string_view DEFAULT_PARTY_ID = u"1234567890";
constexpr std::u16string_view DEFAULT_AGENT = u"021000021";
constexpr size_t MSG_ID_MAX = 35;
// Room over a part's size for the step that crosses it (a block's head, or a
// credit transfer with its remittance).
constexpr size_t PART_ROOM = 64 * 1024;
// The export's note: the entries it left out and why, and that accounts are masked.
constexpr std::u16string_view LEFT_OUT =
    u"Left out ${count} of ${entries} (${why}): a pain.001 credit transfer only pays money to its receiver.";
constexpr std::u16string_view MASKED =
    u"Accounts are masked; to write them whole, turn off \"Mask accounts\" and export again.";

// Sinks take UTF-16 text, one unit, or ASCII bytes (the layout's own text).
struct CountSink {
    size_t n = 0;
    void put(std::u16string_view s) { n += s.size(); }
    void put(std::string_view ascii) { n += ascii.size(); }
    void put(char16_t) { ++n; }
};

struct TextSink {
    std::u16string out;
    void put(std::u16string_view s) { out.append(s); }
    void put(std::string_view ascii) {
        const size_t at = out.size();
        out.resize(at + ascii.size());
        std::copy(ascii.begin(), ascii.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void put(char16_t c) { out.push_back(c); }
};

// The document as UTF-8 bytes, for the parts of an export.
struct Utf8Sink {
    Utf8Writer out;
    void put(std::u16string_view s) { out.append(s); }
    void put(std::string_view ascii) { out.appendBytes(ascii); }
    void put(char16_t c) { out.push_back(c); }
};

// "1234.56": cents as dollars with two decimals, no grouping.
void appendDollars(std::u16string& out, int64_t cents) {
    appendDecimal(out, cents / 100);
    out.push_back(u'.');
    out.push_back(static_cast<char16_t>(u'0' + cents % 100 / 10));
    out.push_back(static_cast<char16_t>(u'0' + cents % 10));
}

std::u16string dollars(int64_t cents) {
    std::u16string s;
    appendDollars(s, cents);
    return s;
}

// Why an entry is written or left out.
enum class EntryClass { Written, Debit, Prenote, ZeroDollar, Return, Unreadable };

EntryClass classOf(const ParsedEntry& e) {
    const TransactionCodeInfo* tx = e.tx();
    const std::optional<int64_t> cents = e.amountCents();
    if (tx == nullptr || !cents) return EntryClass::Unreadable;
    switch (tx->kind) {
        case TransactionKind::Return: return EntryClass::Return;
        case TransactionKind::Prenote: return EntryClass::Prenote;
        case TransactionKind::Zero: return EntryClass::ZeroDollar;
        case TransactionKind::Live: break;
    }
    if (tx->direction == TransactionDirection::Debit) return EntryClass::Debit;
    return *cents == 0 ? EntryClass::ZeroDollar : EntryClass::Written;
}

bool written(const ParsedEntry& e) { return classOf(e) == EntryClass::Written; }

// One line: `indent` blanks, the opening text, the escaped value, the closing
// text. The layout's own text is ASCII, which a sink takes as bytes.
constexpr std::string_view BLANKS = "                            ";  // the deepest indent, 28

template <class Sink>
void line(Sink& sink, int indent, std::string_view open, std::u16string_view value = {}, std::string_view close = {}) {
    sink.put(BLANKS.substr(0, static_cast<size_t>(indent)));
    sink.put(open);
    xmlEscapeTo(sink, value);
    sink.put(close);
    sink.put(u'\n');
}

// The same with a value written as it is (amounts, counts, dates, codes).
template <class Sink>
void plainLine(Sink& sink, int indent, std::string_view open, std::u16string_view value, std::string_view close) {
    sink.put(BLANKS.substr(0, static_cast<size_t>(indent)));
    sink.put(open);
    sink.put(value);
    sink.put(close);
    sink.put(u'\n');
}

std::u16string_view orDefault(std::u16string_view value, std::u16string_view fallback) {
    return value.empty() ? fallback : value;
}

// The loaded file's name less its last extension, cut to 35 units.
std::u16string_view messageId(std::u16string_view fileName) {
    const size_t dot = fileName.rfind(u'.');
    if (dot != std::u16string_view::npos && dot + 1 < fileName.size()) fileName = fileName.substr(0, dot);
    return orDefault(fileName.substr(0, MSG_ID_MAX), DEFAULT_MSG_ID);
}

std::u16string initiatingPartyId(const AnalysisResult& r) {
    if (r.fileHeader) {
        const auto origin = r.fileHeader->value(u"immediateOrigin");
        if (!origin.empty()) return std::u16string(origin);
    }
    if (!r.batches.empty()) {
        const ParsedRecord header = r.header(r.batches.front());
        const auto company = header.value(u"companyIdentification");
        if (!company.empty()) return std::u16string(company);
    }
    return std::u16string(DEFAULT_PARTY_ID);
}

// The debtor agent: the File Header's Immediate Destination when it holds
// exactly nine digits, else the batch's ODFI identification with its check
// digit, else the placeholder.
std::u16string debtorAgent(const AnalysisResult& r, const ParsedBatch& b) {
    if (r.fileHeader) {
        std::u16string digits;
        for (char16_t c : r.fileHeader->value(u"immediateDestination"))
            if (c >= u'0' && c <= u'9') digits.push_back(c);
        if (digits.size() == 9) return digits;
    }
    const ParsedRecord header = r.header(b);
    const auto odfi = header.value(u"originatingDfi");
    if (odfi.size() == 8 && isDigits(odfi)) {
        std::u16string routing(odfi);
        routing.push_back(static_cast<char16_t>(u'0' + abaCheckDigit(odfi)));
        return routing;
    }
    return std::u16string(DEFAULT_AGENT);
}

// "YYYY-MM-DD" of a six-digit YYMMDD, else the UTC date given.
std::u16string executionDate(std::u16string_view yymmdd, std::u16string_view utcDate) {
    if (yymmdd.size() != 6 || !isDigits(yymmdd)) return std::u16string(utcDate);
    std::u16string s = u"20";
    s.append(yymmdd.substr(0, 2)).append(u"-").append(yymmdd.substr(2, 2)).append(u"-").append(yymmdd.substr(4, 2));
    return s;
}

// The Payment Related Information of the type-05 addenda, empty ones left out,
// joined by one blank.
std::u16string remittance(const AnalysisResult& r, const ParsedEntry& e) {
    static const FieldDef* info = fieldDef(ADDENDA_05, u"paymentRelatedInfo");
    std::u16string text;
    for (uint32_t k = 0; k < e.addendaCount; ++k) {
        const ParsedAddenda a = r.addenda(e, k);
        if (a.value(u"addendaTypeCode") != u"05") continue;
        const auto v = a.value(*info);
        if (v.empty()) continue;
        if (!text.empty()) text.push_back(u' ');
        text.append(v);
    }
    return std::u16string(trimAll(text));
}

// Texts reused from one credit transfer to the next, so that writing one
// allocates nothing.
struct TransferScratch {
    std::u16string value;  // a field read from the held bytes
    std::u16string made;   // a value made from fields
};

// The account, every unit but the last four "*" when masked.
std::u16string_view maskedAccount(std::u16string_view account, bool mask, std::u16string& out) {
    out.assign(account);
    if (mask && out.size() > 4) out.replace(0, out.size() - 4, out.size() - 4, u'*');
    return out;
}

// The Identification Number, else the Trace Number, else "TX-batch-entry".
std::u16string_view endToEndId(const HeldRecord& entry, const ParsedEntry& e, size_t batchNo, size_t txNo,
                               TransferScratch& t) {
    std::u16string_view id = entry.value(entryField<u"identificationNumber">(e), t.value);
    if (id.empty()) id = entry.value(entryField<u"traceNumber">(e), t.value);
    if (!id.empty()) return id;
    t.made.assign(u"TX-");
    appendDecimal(t.made, static_cast<int64_t>(batchNo));
    t.made.push_back(u'-');
    appendDecimal(t.made, static_cast<int64_t>(txNo));
    return t.made;
}

bool isSavings(const ParsedEntry& e) { return e.tx() != nullptr && e.tx()->account == u"Savings"; }

// One credit transfer, its fields read in place from the held text.
template <class Sink>
void writeTransfer(Sink& s, const AnalysisResult& r, const ParsedEntry& e, size_t batchNo, size_t txNo, bool mask,
                   TransferScratch& t) {
    const HeldRecord record(r, e.line);
    line(s, 12, "<CdtTrfTxInf>");
    line(s, 16, "<PmtId>");
    line(s, 20, "<EndToEndId>", endToEndId(record, e, batchNo, txNo, t), "</EndToEndId>");
    line(s, 16, "</PmtId>");
    line(s, 16, "<Amt>");
    t.made.clear();
    appendDollars(t.made, e.amountCents().value_or(0));
    plainLine(s, 20, "<InstdAmt Ccy=\"USD\">", t.made, "</InstdAmt>");
    line(s, 16, "</Amt>");
    line(s, 16, "<CdtrAgt>");
    line(s, 20, "<FinInstnId>");
    line(s, 24, "<ClrSysMmbId>");
    line(s, 28, "<ClrSysId><Cd>USABA</Cd></ClrSysId>");
    t.made.clear();
    record.appendRaw(t.made, ENTRY_ROUTING);
    line(s, 28, "<MmbId>", t.made, "</MmbId>");
    line(s, 24, "</ClrSysMmbId>");
    line(s, 20, "</FinInstnId>");
    line(s, 16, "</CdtrAgt>");
    line(s, 16, "<Cdtr>");
    line(s, 20, "<Nm>", record.value(entryField<u"receiverName">(e), t.value), "</Nm>");
    line(s, 16, "</Cdtr>");
    line(s, 16, "<CdtrAcct>");
    line(s, 20, "<Id><Othr><Id>",
         maskedAccount(record.value(entryField<u"dfiAccountNumber">(e), t.value), mask, t.made), "</Id></Othr></Id>");
    plainLine(s, 20, "<Tp><Cd>", isSavings(e) ? u"SVGS" : u"CACC", "</Cd></Tp>");
    line(s, 16, "</CdtrAcct>");
    if (e.addendaCount > 0) {
        const std::u16string rmt = remittance(r, e);
        if (!rmt.empty()) line(s, 16, "<RmtInf><Ustrd>", rmt, "</Ustrd></RmtInf>");
    }
    line(s, 12, "</CdtTrfTxInf>");
}

// A payment information block up to its first credit transfer.
template <class Sink>
void writeBlockHead(Sink& s, const AnalysisResult& r, const ParsedBatch& b, size_t batchNo,
                    std::u16string_view utcDate) {
    const ParsedRecord h = r.header(b);
    const auto number = h.value(u"batchNumber");
    line(s, 8, "<PmtInf>");
    line(s, 12, "<PmtInfId>BATCH-", number.empty() ? decimal(static_cast<int64_t>(batchNo)) : std::u16string(number),
         "</PmtInfId>");
    line(s, 12, "<PmtMtd>TRF</PmtMtd>");
    line(s, 12, "<PmtTpInf>");
    line(s, 16, "<LclInstrm><Cd>", orDefault(h.value(u"secCode"), u"PPD"), "</Cd></LclInstrm>");
    line(s, 16, "<CtgyPurp><Prtry>", orDefault(h.value(u"companyEntryDescription"), u"PAYMENT"), "</Prtry></CtgyPurp>");
    line(s, 12, "</PmtTpInf>");
    plainLine(s, 12, "<ReqdExctnDt>", executionDate(h.value(u"effectiveEntryDate"), utcDate), "</ReqdExctnDt>");
    line(s, 12, "<Dbtr>");
    line(s, 16, "<Nm>", h.value(u"companyName"), "</Nm>");
    line(s, 16, "<Id><OrgId><Othr><Id>", h.value(u"companyIdentification"), "</Id></Othr></OrgId></Id>");
    line(s, 12, "</Dbtr>");
    line(s, 12, "<DbtrAgt>");
    line(s, 16, "<FinInstnId>");
    line(s, 20, "<ClrSysMmbId>");
    line(s, 24, "<ClrSysId><Cd>USABA</Cd></ClrSysId>");
    plainLine(s, 24, "<MmbId>", debtorAgent(r, b), "</MmbId>");
    line(s, 20, "</ClrSysMmbId>");
    line(s, 16, "</FinInstnId>");
    line(s, 12, "</DbtrAgt>");
}

template <class Sink>
void writeDocumentHead(Sink& s, const AnalysisResult& r, const Pain001Options& o, std::u16string_view createdAt) {
    int64_t count = 0;
    int64_t sum = 0;
    for (const ParsedEntry& e : r.entries) {
        if (!written(e)) continue;
        count += 1;
        sum += *e.amountCents();
    }
    line(s, 0, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    line(s, 0, "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">");
    line(s, 4, "<CstmrCdtTrfInitn>");
    line(s, 8, "<GrpHdr>");
    line(s, 12, "<MsgId>", messageId(o.fileName), "</MsgId>");
    plainLine(s, 12, "<CreDtTm>", createdAt, "</CreDtTm>");
    plainLine(s, 12, "<NbOfTxs>", decimal(count), "</NbOfTxs>");
    plainLine(s, 12, "<CtrlSum>", dollars(sum), "</CtrlSum>");
    line(s, 12, "<InitgPty>");
    line(s, 16, "<Id><OrgId><Othr><Id>", initiatingPartyId(r), "</Id></Othr></OrgId></Id>");
    line(s, 12, "</InitgPty>");
    line(s, 8, "</GrpHdr>");
    if (count == 0) s.put(u'\n');  // the place of the blocks, when none is written
}

// The document from `at` on, step by step (a block's head or one entry each,
// written or left out) until `full()` says so before a step (at least one
// step is taken); `at` moves past them and `steps` counts them. A batch's
// block head is written just before its first credit transfer, so a batch
// without one has no block. True once the document's last line is written.
template <class Sink, class Full>
bool writeDocument(Sink& s, const AnalysisResult& r, const Pain001Options& o, std::u16string_view createdAt,
                   std::u16string_view utcDate, Pain001Cursor& at, size_t& steps, Full full) {
    if (!at.started) writeDocumentHead(s, r, o, createdAt);
    at.started = true;
    TransferScratch scratch;
    while (at.batch < r.batches.size() && (steps == 0 || !full())) {
        const ParsedBatch& b = r.batches[at.batch];
        const auto entries = r.entriesOf(b);
        while (at.entry < entries.size() && (steps == 0 || !full())) {
            ++steps;
            const ParsedEntry& e = entries[at.entry];
            if (!written(e)) {
                ++at.entry;
            } else if (!at.inBlock) {
                writeBlockHead(s, r, b, at.batch + 1, utcDate);
                at.inBlock = true;
            } else {
                writeTransfer(s, r, e, at.batch + 1, at.entry + 1, o.maskAccounts, scratch);
                ++at.entry;
            }
        }
        if (at.entry < entries.size()) return false;
        if (at.inBlock) line(s, 8, "</PmtInf>");
        at = {at.batch + 1, 0, true, false};
    }
    if (at.batch < r.batches.size()) return false;
    line(s, 4, "</CstmrCdtTrfInitn>");
    line(s, 0, "</Document>");
    return true;
}

template <class Sink>
void writeWholeDocument(Sink& s, const AnalysisResult& r, const Pain001Options& o, std::u16string_view createdAt,
                        std::u16string_view utcDate) {
    Pain001Cursor at;
    size_t steps = 0;
    writeDocument(s, r, o, createdAt, utcDate, at, steps, [] { return false; });
}

struct UtcStamp {
    std::u16string date;      // YYYY-MM-DD
    std::u16string dateTime;  // YYYY-MM-DDTHH:MM:SSZ
};

UtcStamp utcStamp(int64_t unixSeconds) {
    const int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
    const int64_t secs = unixSeconds - days * 86400;
    UtcStamp s;
    s.date = isoDate(dateOfDay(days));
    s.dateTime = s.date + u"T" + zeroFilled(secs / 3600, 2) + u":" + zeroFilled(secs / 60 % 60, 2) + u":" +
                 zeroFilled(secs % 60, 2) + u"Z";
    return s;
}

// "1,234": a count with its thousands grouped.
std::u16string grouped(int64_t n) {
    std::u16string s = decimal(n);
    for (size_t at = s.size(); at > 3; at -= 3) s.insert(at - 3, 1, u',');
    return s;
}

// "1 debit", "2 debits".
std::u16string counted(int64_t n, std::u16string_view one, std::u16string_view many) {
    return grouped(n) + u" " + std::u16string(n == 1 ? one : many);
}

}  // namespace

Pain001Coverage pain001Coverage(const AnalysisResult& result) {
    Pain001Coverage c;
    for (const ParsedEntry& e : result.entries) {
        switch (classOf(e)) {
            case EntryClass::Written: ++c.written; break;
            case EntryClass::Debit: ++c.debits; break;
            case EntryClass::Prenote: ++c.prenotes; break;
            case EntryClass::ZeroDollar: ++c.zeroDollar; break;
            case EntryClass::Return: ++c.returns; break;
            case EntryClass::Unreadable: ++c.unreadable; break;
        }
    }
    return c;
}

std::u16string pain001ExportNote(const Pain001Coverage& c, bool maskAccounts) {
    std::u16string note;
    if (c.leftOut() > 0) {
        std::u16string why;
        const auto reason = [&](int64_t n, std::u16string_view one, std::u16string_view many) {
            if (n == 0) return;
            if (!why.empty()) why += u", ";
            why += counted(n, one, many);
        };
        reason(c.debits, u"debit", u"debits");
        reason(c.prenotes, u"prenote", u"prenotes");
        reason(c.zeroDollar, u"zero-dollar entry", u"zero-dollar entries");
        reason(c.returns, u"return or notification of change", u"returns or notifications of change");
        reason(c.unreadable, u"entry with an unknown code or amount", u"entries with an unknown code or amount");
        note = fillMessage(LEFT_OUT, {{u"count", grouped(c.leftOut())},
                                      {u"entries", counted(c.written + c.leftOut(), u"entry", u"entries")},
                                      {u"why", why}});
    }
    if (maskAccounts) {
        if (!note.empty()) note.push_back(u' ');
        note += MASKED;
    }
    return note;
}

size_t pain001Length(const AnalysisResult& result, const Pain001Options& options) {
    // Dates and the creation time have fixed widths, so any moment counts the same.
    const UtcStamp stamp = utcStamp(0);
    CountSink sink;
    writeWholeDocument(sink, result, options, stamp.dateTime, stamp.date);
    return sink.n;
}

std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds) {
    const UtcStamp stamp = utcStamp(unixSeconds);
    TextSink sink;
    sink.out.reserve(pain001Length(result, options));
    writeWholeDocument(sink, result, options, stamp.dateTime, stamp.date);
    return std::move(sink.out);
}

ExportPart achToPain001Part(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds,
                            Pain001Cursor& at, size_t maxBytes) {
    const UtcStamp stamp = utcStamp(unixSeconds);
    Utf8Sink sink{Utf8Writer(maxBytes + PART_ROOM)};
    ExportPart part;
    part.done = writeDocument(sink, result, options, stamp.dateTime, stamp.date, at, part.steps,
                              [&] { return sink.out.size() >= maxBytes; });
    part.bytes = sink.out.take();
    return part;
}

std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options) {
    return achToPain001(result, options, static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace quillmere

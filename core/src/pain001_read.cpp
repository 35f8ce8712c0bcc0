// Reading a pain.001 message into an ACH file. Each payment information block
// is read in one pass (its values, then its transactions one after the other,
// each looked at only within itself) and handed to the generator as rows;
// the files of two or more blocks are joined by the merge, and the joined
// file's trace numbers are made unique.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/pain001.hpp"
#include "quillmere/repair.hpp"
#include "quillmere/xml_text.hpp"

namespace quillmere {

namespace pain001_messages {

namespace {
std::u16string batchPrefix(int64_t batchNo) { return u"Batch " + zp(batchNo, 1) + u": "; }
}  // namespace

std::u16string notPain001() { return u"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn)."; }
std::u16string noPaymentBlocks() { return u"No <PmtInf> payment batch blocks found in pain.001 XML."; }
std::u16string noTransactions(int64_t batchNo) {
    return batchPrefix(batchNo) + u"No <CdtTrfTxInf> transactions found.";
}
std::u16string inBatch(int64_t batchNo, std::u16string_view message) {
    std::u16string s = batchPrefix(batchNo);
    s.append(message);
    return s;
}
std::u16string secDefaulted(int64_t batchNo, std::u16string_view rawSec) {
    return batchPrefix(batchNo) + u"\"" + std::u16string(rawSec) +
           u"\" is not a standard 3-letter SEC code; defaulted to PPD.";
}
std::u16string dateDefaulted(int64_t batchNo, std::u16string_view rawDate, std::u16string_view effectiveDate) {
    return batchPrefix(batchNo) + u"ReqdExctnDt \"" + std::u16string(rawDate) + u"\" is not YYYY-MM-DD; defaulted to " +
           std::u16string(effectiveDate) + u".";
}
std::u16string routingPlaceholder(int64_t batchNo) {
    return batchPrefix(batchNo) + u"DbtrAgt MmbId is missing or not 9 digits; used placeholder 021000021.";
}
namespace {
std::u16string grouped(int64_t count) {
    std::u16string s = zp(count, 1);
    for (size_t at = s.size(); at > 3; at -= 3) s.insert(at - 3, 1, u',');
    return s;
}
}  // namespace

std::u16string tooManyTransactions(int64_t count) {
    return u"The pain.001 XML holds more than " + grouped(count) +
           u" transactions; the ACH file would be too large to open.";
}
std::u16string tooManyBlocks(int64_t count) {
    return u"The pain.001 XML holds more than " + grouped(count) + u" payment blocks; an ACH file holds at most " +
           grouped(count) + u" batches.";
}

}  // namespace pain001_messages

namespace {

namespace msg = pain001_messages;

constexpr std::u16string_view DEFAULT_COMPANY_ID = u"1234567890";
constexpr std::u16string_view PLACEHOLDER_ROUTING = u"021000021";
constexpr std::array<std::u16string_view, 6> KEPT_SEC{u"PPD", u"CCD", u"WEB", u"TEL", u"CTX", u"IAT"};

// The value at a path of element names: each name narrows to the first such
// element inside the one before (raw text), and the last one's text is decoded
// once, so escaped markup inside a value never turns into elements.
std::u16string valueAt(std::u16string_view xml, std::initializer_list<std::u16string_view> path) {
    const auto last = path.end() - 1;
    for (auto it = path.begin(); it != last; ++it) xml = xmlInner(xml, *it);
    return xmlTag(xml, *last);
}

std::u16string upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

std::u16string cut(std::u16string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Folded to ASCII, upper-cased and cut to `n` units.
std::u16string foldedUpper(std::u16string_view s, size_t n) { return cut(upper(toAsciiSafe(s)), n); }

std::u16string digitsOf(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s)
        if (c >= u'0' && c <= u'9') out.push_back(c);
    return out;
}

std::u16string yymmdd(const CalendarDate& d) {
    return zp(int64_t{d.year % 100}, 2) + zp(int64_t{d.month}, 2) + zp(int64_t{d.day}, 2);
}

// "YYYY-MM-DD" at the start (anything may follow), as YYMMDD; no calendar check.
std::optional<std::u16string> isoDatePrefix(std::u16string_view s) {
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') return std::nullopt;
    if (!isDigits(s.substr(0, 4)) || !isDigits(s.substr(5, 2)) || !isDigits(s.substr(8, 2))) return std::nullopt;
    std::u16string out(s.substr(2, 2));
    out.append(s.substr(5, 2)).append(s.substr(8, 2));
    return out;
}

struct Messages {
    std::vector<std::u16string>& errors;
    std::vector<std::u16string>& warnings;
};

// The settings of one block for the generator.
GeneratorConfig blockSettings(std::u16string_view block, int64_t batchNo, std::u16string_view defaultCompanyId,
                              const CalendarDate& today, Messages out) {
    GeneratorConfig c;
    const std::u16string rawSec = valueAt(block, {u"PmtTpInf", u"LclInstrm", u"Cd"});
    std::u16string sec(trimAll(upper(toAsciiSafe(rawSec))));
    if (std::find(KEPT_SEC.begin(), KEPT_SEC.end(), sec) == KEPT_SEC.end()) {
        if (!sec.empty()) out.warnings.push_back(msg::secDefaulted(batchNo, rawSec));
        sec = u"PPD";
    }
    c.secCode = sec;

    const std::u16string desc(trimAll(upper(toAsciiSafe(valueAt(block, {u"PmtTpInf", u"CtgyPurp", u"Prtry"})))));
    c.entryDesc = cut(desc.empty() ? std::u16string(u"PAYMENT") : desc, 10);

    const std::u16string rawDate = xmlTag(block, u"ReqdExctnDt");
    if (auto date = isoDatePrefix(rawDate)) {
        c.effectiveDate = std::move(*date);
    } else {
        c.effectiveDate = yymmdd(today);
        if (!rawDate.empty()) out.warnings.push_back(msg::dateDefaulted(batchNo, rawDate, c.effectiveDate));
    }

    const std::u16string_view dbtr = xmlInner(block, u"Dbtr");
    const std::u16string name = xmlTag(dbtr, u"Nm");
    c.companyName = foldedUpper(name.empty() ? u"COMPANY" : name, 16);
    const std::u16string id = valueAt(dbtr, {u"Othr", u"Id"});
    c.companyId = foldedUpper(id.empty() ? defaultCompanyId : id, 10);

    std::u16string routing = digitsOf(valueAt(block, {u"DbtrAgt", u"ClrSysMmbId", u"MmbId"}));
    if (routing.size() != 9) {
        out.warnings.push_back(msg::routingPlaceholder(batchNo));
        routing = PLACEHOLDER_ROUTING;
    }
    c.destRouting = std::move(routing);
    c.destName = c.companyName;
    c.originId = c.companyId;
    c.originName = c.companyName;
    c.balancedOffset = false;
    return c;
}

// The parts of a transaction that its cells are read from, found in one scan.
constexpr std::array<std::u16string_view, 6> TX_PARTS{u"Cdtr", u"CdtrAgt", u"CdtrAcct", u"Amt", u"PmtId", u"RmtInf"};
enum TxPart { CDTR, CDTR_AGT, CDTR_ACCT, AMT, PMT_ID, RMT_INF };

// One transaction as the generator's seven cells: name, routing, account,
// amount, type, identification, addenda.
std::vector<std::u16string> transactionRow(std::u16string_view tx) {
    std::array<size_t, TX_PARTS.size()> at{};
    xmlFirstOpenTags(tx, TX_PARTS, at);
    const auto part = [&](TxPart i) {
        const auto el = at[i] == std::u16string_view::npos ? std::nullopt : xmlFind(tx, TX_PARTS[i], at[i]);
        return el ? tx.substr(el->innerBegin, el->innerEnd - el->innerBegin) : std::u16string_view{};
    };
    const std::u16string name = xmlTag(part(CDTR), u"Nm");
    const std::u16string_view acct = part(CDTR_ACCT);
    const std::u16string type = valueAt(acct, {u"Tp", u"Cd"});
    const bool savings = type.size() == 4 && upper(type) == u"SVGS";
    return {
        toAsciiSafe(name.empty() ? u"RECIPIENT" : name),
        digitsOf(valueAt(part(CDTR_AGT), {u"ClrSysMmbId", u"MmbId"})),
        toAsciiSafe(valueAt(acct, {u"Othr", u"Id"})),
        xmlTag(part(AMT), u"InstdAmt"),
        savings ? u"32" : u"22",
        cut(toAsciiSafe(xmlTag(part(PMT_ID), u"EndToEndId")), 15),
        toAsciiSafe(xmlTag(part(RMT_INF), u"Ustrd")),
    };
}

// The files of the converted blocks as one: a single file as it is, several
// joined by the merge, which numbers the batches afresh and, since blocks with
// one debtor agent number their entries alike, renumbers the trace numbers so
// that none repeats. The merge's notes about that are not the reader's to pass on.
void joinConverted(std::vector<std::u16string>&& texts, ConversionResult& r) {
    if (texts.size() < 2) {
        if (!texts.empty()) r.text = std::move(texts.front());
        return;
    }
    const std::vector<std::u16string_view> views(texts.begin(), texts.end());
    MergeResult merged = mergeAchFiles(views);
    for (std::u16string& e : merged.errors) r.errors.push_back(std::move(e));
    r.text = std::move(merged.text);
}

}  // namespace

ConversionResult pain001ToAch(std::u16string_view xml, std::optional<LocalMoment> now) {
    ConversionResult r;
    if (!xmlHasOpenTag(xml, u"CstmrCdtTrfInitn")) {
        r.errors.push_back(msg::notPain001());
        return r;
    }
    const std::u16string groupId = valueAt(xml, {u"GrpHdr", u"Othr", u"Id"});
    const std::u16string defaultCompanyId = foldedUpper(groupId.empty() ? DEFAULT_COMPANY_ID : groupId, 10);

    std::vector<std::u16string_view> blocks;
    size_t pos = 0;
    while (const auto el = xmlFind(xml, u"PmtInf", pos)) {
        if (blocks.size() == static_cast<size_t>(PAIN001_MAX_BLOCKS)) {
            r.errors.push_back(msg::tooManyBlocks(PAIN001_MAX_BLOCKS));
            return r;
        }
        blocks.push_back(xml.substr(el->innerBegin, el->innerEnd - el->innerBegin));
        pos = el->end;
    }
    if (blocks.empty()) {
        r.errors.push_back(msg::noPaymentBlocks());
        return r;
    }
    const LocalMoment moment = now ? *now : localNow();
    const ColumnMap map{0, 1, 2, 3, 4, 5, 6};
    std::vector<std::u16string> texts;
    int64_t batchNo = 0;
    for (const std::u16string_view block : blocks) {
        ++batchNo;
        const GeneratorConfig config =
            blockSettings(block, batchNo, defaultCompanyId, moment.date, Messages{r.errors, r.warnings});
        const std::vector<std::u16string_view> transactions = xmlBlocks(block, u"CdtTrfTxInf");
        if (transactions.empty()) {
            r.errors.push_back(msg::noTransactions(batchNo));
            continue;
        }
        r.meta.entries += static_cast<int64_t>(transactions.size());
        if (r.meta.entries > PAIN001_MAX_TRANSACTIONS) {
            return ConversionResult{{}, {msg::tooManyTransactions(PAIN001_MAX_TRANSACTIONS)}, {}, {}};
        }
        CsvRows rows;
        rows.reserve(transactions.size());
        for (const std::u16string_view tx : transactions) rows.push_back(transactionRow(tx));
        const GenerateResult g = csvToAch(rows, map, config, moment);
        for (const std::u16string& e : g.errors) r.errors.push_back(msg::inBatch(batchNo, e));
        if (!g.text.empty()) texts.push_back(g.text);
    }
    r.meta.batches = static_cast<int64_t>(blocks.size());
    joinConverted(std::move(texts), r);
    return r;
}

}  // namespace quillmere

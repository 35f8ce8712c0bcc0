// Reading a pain.001 message into an ACH file. The document's blocks and
// their transactions are found once; the group header's declared count and
// sum are compared with them; then each payment information block is read
// (its values, then its transactions, each looked at only within itself) and
// handed to the generator one row at a time, so no block's rows are held.
// The files of two or more blocks are joined by the merge, and the joined
// file's trace numbers are made unique. Messages are kept as MessageList
// keeps them: the first of each list with their text, the rest counted.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/merge.hpp"
#include "quillmere/pain001.hpp"
#include "xml_text.hpp"

namespace quillmere {

namespace {

// Every message of the reader, declared once; each is also its kind.
namespace text {
constexpr std::u16string_view NOT_PAIN001 = u"Not a valid ISO 20022 pain.001 XML document (missing CstmrCdtTrfInitn).";
constexpr std::u16string_view NO_PAYMENT_BLOCKS = u"No <PmtInf> payment batch blocks found in pain.001 XML.";
constexpr std::u16string_view NO_TRANSACTIONS = u"Batch ${batchNo}: No <CdtTrfTxInf> transactions found.";
constexpr std::u16string_view SEC_DEFAULTED =
    u"Batch ${batchNo}: \"${rawSec}\" is not a standard 3-letter SEC code; defaulted to PPD.";
constexpr std::u16string_view DATE_DEFAULTED =
    u"Batch ${batchNo}: ReqdExctnDt \"${rawDate}\" is not YYYY-MM-DD; defaulted to ${effectiveDate}.";
constexpr std::u16string_view ROUTING_PLACEHOLDER =
    u"Batch ${batchNo}: DbtrAgt MmbId is missing or not 9 digits; used placeholder 021000021.";
constexpr std::u16string_view NOT_USD =
    u"Batch ${batchNo}: Transaction ${transaction} has the amount ${currency} ${amount}; only amounts in USD can be "
    u"converted to ACH.";
constexpr std::u16string_view COUNT_MISMATCH =
    u"The group header's NbOfTxs (${declared}) does not match the number of transactions read (${found}); nothing "
    u"was converted.";
constexpr std::u16string_view SUM_MISMATCH =
    u"The group header's CtrlSum (${declared}) does not match the sum of the transactions read (${found}); nothing "
    u"was converted.";
constexpr std::u16string_view TOO_MANY_TRANSACTIONS =
    u"The pain.001 XML holds more than ${count} transactions; the ACH file would be too large to open.";
constexpr std::u16string_view TOO_MANY_BLOCKS =
    u"The pain.001 XML holds more than ${count} payment blocks; an ACH file holds at most ${count} batches.";
// What a block's messages from the generator are put behind.
constexpr std::u16string_view IN_BATCH = u"Batch ${batchNo}: ";
// The kind of a message of the merge (its own text).
constexpr std::u16string_view MERGE = u"${mergeMessage}";
}  // namespace text

constexpr std::u16string_view DEFAULT_COMPANY_ID = u"1234567890";
constexpr std::u16string_view PLACEHOLDER_ROUTING = u"021000021";
constexpr std::array<std::u16string_view, 6> KEPT_SEC{u"PPD", u"CCD", u"WEB", u"TEL", u"CTX", u"IAT"};

std::u16string grouped(int64_t count) {
    std::u16string s = decimal(count);
    for (size_t at = s.size(); at > 3; at -= 3) s.insert(at - 3, 1, u',');
    return s;
}

// A message of `tmpl` about block `batchNo` and `values`, its text made only when kept.
template <class... Values>
void addForBatch(MessageList& list, std::u16string_view tmpl, int64_t batchNo, const Values&... values) {
    list.add(tmpl, [&] { return fillMessage(tmpl, {decimal(batchNo), std::u16string_view(values)...}); });
}

// The value at a path of element names: each name narrows to the first such
// element inside the one before (raw text), and the last one's text is decoded
// once, so escaped markup inside a value never turns into elements.
std::u16string valueAt(std::u16string_view xml, std::initializer_list<std::u16string_view> path) {
    const auto last = path.end() - 1;
    for (auto it = path.begin(); it != last; ++it) xml = xmlInner(xml, *it);
    return xmlTag(xml, *last);
}

std::u16string upper(std::u16string s) {
    upperAscii(s);
    return s;
}

std::u16string cut(std::u16string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// Folded to ASCII, upper-cased and cut to `n` units.
std::u16string foldedUpper(std::u16string_view s, size_t n) { return cut(upper(toAsciiSafe(s)), n); }

// "YYYY-MM-DD" at the start (anything may follow), as YYMMDD; no calendar check.
std::optional<std::u16string> isoDatePrefix(std::u16string_view s) {
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-') return std::nullopt;
    if (!isDigits(s.substr(0, 4)) || !isDigits(s.substr(5, 2)) || !isDigits(s.substr(8, 2))) return std::nullopt;
    std::u16string out(s.substr(2, 2));
    out.append(s.substr(5, 2)).append(s.substr(8, 2));
    return out;
}

// The requested execution date as written: the text of ReqdExctnDt, or of the
// Dt or DtTm element inside it (the form of later versions of the message).
std::u16string executionDate(std::u16string_view block) {
    const std::u16string_view date = xmlInner(block, u"ReqdExctnDt");
    for (const std::u16string_view inner : {u"Dt", u"DtTm"}) {
        if (const auto el = xmlFind(date, inner))
            return xmlDecode(date.substr(el->innerBegin, el->innerEnd - el->innerBegin));
    }
    return xmlDecode(date);
}

struct Messages {
    MessageList& errors;
    MessageList& warnings;
};

// The settings of one block for the generator.
GeneratorConfig blockSettings(std::u16string_view block, int64_t batchNo, std::u16string_view defaultCompanyId,
                              const CalendarDate& today, Messages out) {
    GeneratorConfig c;
    const std::u16string rawSec = valueAt(block, {u"PmtTpInf", u"LclInstrm", u"Cd"});
    std::u16string sec(trimAll(upper(toAsciiSafe(rawSec))));
    if (std::find(KEPT_SEC.begin(), KEPT_SEC.end(), sec) == KEPT_SEC.end()) {
        if (!sec.empty()) addForBatch(out.warnings, text::SEC_DEFAULTED, batchNo, rawSec);
        sec = u"PPD";
    }
    c.secCode = sec;

    const std::u16string desc(trimAll(upper(toAsciiSafe(valueAt(block, {u"PmtTpInf", u"CtgyPurp", u"Prtry"})))));
    c.entryDesc = cut(desc.empty() ? std::u16string(u"PAYMENT") : desc, 10);

    const std::u16string rawDate = executionDate(block);
    if (auto date = isoDatePrefix(rawDate)) {
        c.effectiveDate = std::move(*date);
    } else {
        c.effectiveDate = yymmdd(today);
        if (!rawDate.empty()) addForBatch(out.warnings, text::DATE_DEFAULTED, batchNo, rawDate, c.effectiveDate);
    }

    const std::u16string_view dbtr = xmlInner(block, u"Dbtr");
    const std::u16string name = xmlTag(dbtr, u"Nm");
    c.companyName = foldedUpper(name.empty() ? u"COMPANY" : name, 16);
    const std::u16string id = valueAt(dbtr, {u"Othr", u"Id"});
    c.companyId = foldedUpper(id.empty() ? defaultCompanyId : id, 10);

    std::u16string routing = digitsOf(valueAt(block, {u"DbtrAgt", u"ClrSysMmbId", u"MmbId"}));
    if (routing.size() != 9) {
        addForBatch(out.warnings, text::ROUTING_PLACEHOLDER, batchNo);
        routing = PLACEHOLDER_ROUTING;
    }
    c.destRouting = std::move(routing);
    c.destName = c.companyName;
    c.originId = c.companyId;
    c.originName = c.companyName;
    c.balancedOffset = false;
    return c;
}

// A transaction's instructed amount as written, and its currency when one is given.
struct InstructedAmount {
    std::u16string amount;
    std::optional<std::u16string> currency;
};

InstructedAmount instructedAmount(std::u16string_view amt) {
    const auto el = xmlFind(amt, u"InstdAmt");
    if (!el) return {};
    return {xmlDecode(amt.substr(el->innerBegin, el->innerEnd - el->innerBegin)),
            xmlAttribute(amt.substr(el->begin, el->innerBegin - el->begin), u"Ccy")};
}

InstructedAmount instructedAmountOf(std::u16string_view tx) { return instructedAmount(xmlInner(tx, u"Amt")); }

// The parts of a transaction that its cells are read from, found in one scan.
constexpr std::array<std::u16string_view, 6> TX_PARTS{u"Cdtr", u"CdtrAgt", u"CdtrAcct", u"Amt", u"PmtId", u"RmtInf"};
enum TxPart { CDTR, CDTR_AGT, CDTR_ACCT, AMT, PMT_ID, RMT_INF };

// One transaction as the generator's seven cells, into `cells`: name,
// routing, account, amount, type, identification, addenda.
void transactionRow(std::u16string_view tx, std::vector<std::u16string>& cells) {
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
    cells.resize(7);
    cells[0] = toAsciiSafe(name.empty() ? u"RECIPIENT" : name);
    cells[1] = digitsOf(valueAt(part(CDTR_AGT), {u"ClrSysMmbId", u"MmbId"}));
    cells[2] = toAsciiSafe(valueAt(acct, {u"Othr", u"Id"}));
    cells[3] = std::move(instructedAmount(part(AMT)).amount);
    cells[4] = savings ? u"32" : u"22";
    cells[5] = cut(toAsciiSafe(xmlTag(part(PMT_ID), u"EndToEndId")), 15);
    cells[6] = toAsciiSafe(xmlTag(part(RMT_INF), u"Ustrd"));
}

// An error for each transaction whose amount is given in a currency other
// than USD (its Ccy attribute); true when there is none.
bool allInUsd(const std::vector<std::u16string_view>& transactions, int64_t batchNo, MessageList& errors) {
    bool all = true;
    int64_t txNo = 0;
    for (const std::u16string_view tx : transactions) {
        ++txNo;
        InstructedAmount a = instructedAmountOf(tx);
        if (!a.currency || upper(*a.currency) == u"USD") continue;  // any letter case, as names are read
        all = false;
        errors.add(text::NOT_USD, [&] {
            const std::u16string id = xmlTag(xmlInner(tx, u"PmtId"), u"EndToEndId");
            std::u16string name = decimal(txNo);
            if (!id.empty()) name += u" (" + id + u")";
            return fillMessage(text::NOT_USD, {decimal(batchNo), name, *a.currency, a.amount});
        });
    }
    return all;
}

// The payment information blocks and the transactions of each.
struct Block {
    std::u16string_view xml;
    std::vector<std::u16string_view> transactions;
};

// A whole number written in digits, or nothing.
std::optional<int64_t> wholeNumber(std::u16string_view s) { return s.size() <= 18 ? toInt(s) : std::nullopt; }

// A decimal amount in cents; zeros past the second decimal are allowed.
std::optional<int64_t> declaredCents(std::u16string_view s) {
    if (s.find(u'.') != std::u16string_view::npos) {
        const size_t dot = s.find(u'.');
        while (s.size() > dot + 3 && s.back() == u'0') s.remove_suffix(1);
    }
    return parseCents(s);
}

// "1234.56": cents as dollars with two decimals, no grouping.
std::u16string dollars(int64_t cents) { return decimal(cents / 100) + u"." + zeroFilled(cents % 100, 2); }

// The group header's NbOfTxs and CtrlSum, each when given, against the
// transactions read: an error with both figures for each that differs. The
// sum is compared only when every amount reads as one (an amount that does
// not already refuses its block).
void checkDeclaredTotals(std::u16string_view header, const std::vector<Block>& blocks, int64_t transactions,
                         MessageList& errors) {
    const std::u16string count = xmlTag(header, u"NbOfTxs");
    if (!count.empty() && wholeNumber(count) != transactions) {
        errors.add(text::COUNT_MISMATCH, [&] {
            return fillMessage(text::COUNT_MISMATCH, {count, decimal(transactions)});
        });
    }
    const std::u16string sum = xmlTag(header, u"CtrlSum");
    if (sum.empty()) return;
    int64_t cents = 0;
    for (const Block& b : blocks) {
        for (const std::u16string_view tx : b.transactions) {
            const std::optional<int64_t> c = parseCents(instructedAmountOf(tx).amount);
            if (!c) return;
            cents += *c;
        }
    }
    if (declaredCents(sum) != cents) {
        errors.add(text::SUM_MISMATCH, [&] { return fillMessage(text::SUM_MISMATCH, {sum, dollars(cents)}); });
    }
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
    for (std::u16string& e : merged.errors) r.errors.add(text::MERGE, [&] { return std::move(e); });
    r.text = std::move(merged.text);
}

// Converts one block (numbered `batchNo`) through the generator; its file,
// or empty text when the block gives none.
std::u16string convertBlock(const Block& block, int64_t batchNo, std::u16string_view defaultCompanyId,
                            const LocalMoment& moment, ConversionResult& r) {
    const GeneratorConfig config =
        blockSettings(block.xml, batchNo, defaultCompanyId, moment.date, {r.errors, r.warnings});
    if (block.transactions.empty()) {
        addForBatch(r.errors, text::NO_TRANSACTIONS, batchNo);
        return {};
    }
    // A transaction in another currency refuses the block: the generator then
    // only checks the rest, so that every fault of the block is told.
    const bool usd = allInUsd(block.transactions, batchNo, r.errors);
    // The generator reads the rows once to check them and, when none failed,
    // again to write them. Rows read while nothing has failed are kept for
    // that second reading; at the first fault they are dropped (the block
    // then writes nothing), so a block of faulty transactions holds one row.
    MessageList generated(r.errors.room());
    CsvRows kept;
    std::vector<std::u16string> cells;
    const RowSource rows{block.transactions.size(), [&](size_t i) -> const std::vector<std::u16string>& {
                             if (i < kept.size()) return kept[i];
                             transactionRow(block.transactions[i], cells);
                             if (!usd || !generated.empty()) {
                                 CsvRows().swap(kept);
                                 return cells;
                             }
                             kept.push_back(std::move(cells));
                             return kept.back();
                         }};
    GenerateResult g =
        csvToAch(rows, ColumnMap{0, 1, 2, 3, 4, 5, 6}, config, usd ? std::optional(moment) : std::nullopt, generated);
    const std::u16string prefix = fillMessage(text::IN_BATCH, {decimal(batchNo)});
    r.errors.append(generated, prefix);
    return usd ? std::move(g.text) : std::u16string();
}

// Every block of the document with its transactions; an error (and no
// blocks) when there are more blocks or transactions than an ACH file holds.
std::vector<Block> findBlocks(std::u16string_view xml, MessageList& errors) {
    std::vector<Block> blocks;
    int64_t transactions = 0;
    size_t pos = 0;
    while (const auto el = xmlFind(xml, u"PmtInf", pos)) {
        if (blocks.size() == static_cast<size_t>(PAIN001_MAX_BLOCKS)) {
            errors.add(text::TOO_MANY_BLOCKS, [] {
                return fillMessage(text::TOO_MANY_BLOCKS, {grouped(PAIN001_MAX_BLOCKS), grouped(PAIN001_MAX_BLOCKS)});
            });
            return {};
        }
        Block b{xml.substr(el->innerBegin, el->innerEnd - el->innerBegin), {}};
        b.transactions = xmlBlocks(b.xml, u"CdtTrfTxInf");
        transactions += static_cast<int64_t>(b.transactions.size());
        if (transactions > PAIN001_MAX_TRANSACTIONS) {
            errors.add(text::TOO_MANY_TRANSACTIONS,
                       [] { return fillMessage(text::TOO_MANY_TRANSACTIONS, {grouped(PAIN001_MAX_TRANSACTIONS)}); });
            return {};
        }
        blocks.push_back(std::move(b));
        pos = el->end;
    }
    return blocks;
}

}  // namespace

ConversionResult pain001ToAch(std::u16string_view xml, std::optional<LocalMoment> now) {
    ConversionResult r;
    if (!xmlHasOpenTag(xml, u"CstmrCdtTrfInitn")) {
        r.errors.add(text::NOT_PAIN001);
        return r;
    }
    const std::u16string_view header = xmlInner(xml, u"GrpHdr");
    const std::u16string groupId = valueAt(header, {u"Othr", u"Id"});
    const std::u16string defaultCompanyId = foldedUpper(groupId.empty() ? DEFAULT_COMPANY_ID : groupId, 10);

    const std::vector<Block> blocks = findBlocks(xml, r.errors);
    if (!r.errors.empty()) return r;
    if (blocks.empty()) {
        r.errors.add(text::NO_PAYMENT_BLOCKS);
        return r;
    }
    r.meta.batches = static_cast<int64_t>(blocks.size());
    for (const Block& b : blocks) r.meta.entries += static_cast<int64_t>(b.transactions.size());
    checkDeclaredTotals(header, blocks, r.meta.entries, r.errors);
    if (!r.errors.empty()) return r;

    const LocalMoment moment = now ? *now : localNow();
    std::vector<std::u16string> texts;
    int64_t batchNo = 0;
    for (const Block& block : blocks) {
        std::u16string converted = convertBlock(block, ++batchNo, defaultCompanyId, moment, r);
        if (!converted.empty()) texts.push_back(std::move(converted));
    }
    joinConverted(std::move(texts), r);
    return r;
}

}  // namespace quillmere

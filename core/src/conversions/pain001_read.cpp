// Reading a pain.001 message into an ACH file. The document is walked twice
// by the XML reader (xml_reader.hpp), holding nothing per block: once to
// check it is well-formed, to count its blocks, transactions and the records
// the file would take, and to compare the group header's declared count and
// sum; then, when nothing refuses it, once more to convert each payment
// information block as it ends. A block's transactions become rows kept
// compactly until the block ends, are handed to the generator, and its batch
// is joined onto the file at once (batches numbered afresh, trace numbers
// running through the file), so no block's file is kept. Values are read only
// at their place in the message. Messages are kept as MessageList keeps them:
// the first of each list with their text, the rest counted.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../tools/control_walk.hpp"
#include "../model/messages.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/text.hpp"
#include "xml_reader.hpp"

namespace quillmere {

namespace {

// Every message of the reader, declared once; each is also its kind.
namespace text {
constexpr std::u16string_view NOT_XML =
    u"The file is not well-formed XML (line ${line}: ${reason}); nothing was converted.";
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
    u"Batch ${batchNo}: ${transaction} has the amount ${currency} ${amount}; only amounts in USD can be "
    u"converted to ACH.";
constexpr std::u16string_view NO_CURRENCY =
    u"Batch ${batchNo}: ${transaction} has the amount ${amount} without its currency (the Ccy attribute); only "
    u"amounts in USD can be converted to ACH.";
constexpr std::u16string_view BAD_AMOUNT =
    u"Batch ${batchNo}: ${transaction}: Invalid amount \"${amount}\" (an amount is digits with an optional point "
    u"and at most two decimals).";
constexpr std::u16string_view REPEATED = u"${place}${element} is given more than once.";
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
constexpr std::u16string_view TOO_LARGE =
    u"The ACH file of this pain.001 XML would take ${size} MB (${records} records), more than the 200 MB the "
    u"viewer opens; nothing was converted.";
// What a block's messages from the generator are put behind.
constexpr std::u16string_view IN_BATCH = u"Batch ${batchNo}: ";
// How a transaction is named, without and with its EndToEndId.
constexpr std::u16string_view TRANSACTION = u"Transaction ${txNo}";
constexpr std::u16string_view TRANSACTION_ID = u"Transaction ${txNo} (${endToEndId})";
// The kind of a message of the join (its own text).
constexpr std::u16string_view JOIN = u"${joinMessage}";
}  // namespace text

constexpr std::u16string_view DEFAULT_COMPANY_ID = u"1234567890";
constexpr std::u16string_view PLACEHOLDER_ROUTING = u"021000021";
constexpr std::array<std::u16string_view, 6> KEPT_SEC{u"PPD", u"CCD", u"WEB", u"TEL", u"CTX", u"IAT"};
// The longest EndToEndId a message quotes (the element's own limit).
constexpr size_t NAMED_ID_LENGTH = 35;

std::u16string grouped(int64_t count) {
    std::u16string s = decimal(count);
    for (size_t at = s.size(); at > 3; at -= 3) s.insert(at - 3, 1, u',');
    return s;
}

// A message of `tmpl` about block `batchNo` and up to two more values, its text made only when kept.
void addForBatch(MessageList& list, std::u16string_view tmpl, int64_t batchNo, MessageValue more = {},
                 MessageValue last = {}) {
    list.add(tmpl, [&] { return fillMessage(tmpl, {{u"batchNo", decimal(batchNo)}, more, last}); });
}

// "Batch 3: ", the start of a message about a block.
std::u16string inBatch(int64_t batchNo) { return fillMessage(text::IN_BATCH, {{u"batchNo", decimal(batchNo)}}); }

// How transaction `txNo` is named: with its EndToEndId `id` when it has one.
std::u16string transactionNamed(std::u16string_view txNo, std::u16string_view id) {
    return id.empty() ? fillMessage(text::TRANSACTION, {{u"txNo", txNo}})
                      : fillMessage(text::TRANSACTION_ID, {{u"txNo", txNo}, {u"endToEndId", id}});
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

// An ISO 20022 amount in USD: digits, an optional point and at most two
// decimals (white space around it allowed, as XML Schema reads a decimal).
// Cents, or nothing for any other text ("12,50", "1 000.00", "$100", "-1").
std::optional<int64_t> isoCents(std::u16string_view s) {
    s = trimAll(s);
    const size_t dot = s.find(u'.');
    const std::u16string_view whole = s.substr(0, dot);
    const std::u16string_view decimals = dot == std::u16string_view::npos ? std::u16string_view{} : s.substr(dot + 1);
    if (whole.size() + decimals.size() == 0 || decimals.size() > 2 || whole.size() > 13) return std::nullopt;
    if ((!whole.empty() && !isDigits(whole)) || (!decimals.empty() && !isDigits(decimals))) return std::nullopt;
    int64_t cents = 0;
    for (const char16_t c : whole) cents = cents * 10 + (c - u'0');
    for (size_t i = 0; i < 2; ++i) cents = cents * 10 + (i < decimals.size() ? decimals[i] - u'0' : 0);
    return cents;
}

// "1234.56": cents as dollars with two decimals, no grouping.
std::u16string dollars(int64_t cents) { return decimal(cents / 100) + u"." + zeroFilled(cents % 100, 2); }

// A whole number written in digits, or nothing.
std::optional<int64_t> wholeNumber(std::u16string_view s) { return s.size() <= 18 ? toInt(s) : std::nullopt; }

// A decimal amount in cents; zeros past the second decimal are allowed.
std::optional<int64_t> declaredCents(std::u16string_view s) {
    s = trimAll(s);
    if (const size_t dot = s.find(u'.'); dot != std::u16string_view::npos) {
        while (s.size() > dot + 3 && s.back() == u'0') s.remove_suffix(1);
    }
    return isoCents(s);
}

// ---- Values at their places -------------------------------------------------------

// One value: the character data of its element (not of elements inside it),
// trimmed; whether it was given, and given again.
struct Value {
    std::u16string text;
    bool given = false;
    bool repeated = false;
};

// Where a value lies below its context element, and whether it may repeat
// (its texts are then joined by a blank).
struct ValuePlace {
    std::array<std::u16string_view, 5> names;
    size_t depth;
    std::u16string_view shown;  // how a message names it
    bool repeats = false;
};

enum GroupValue { NB_OF_TXS, CTRL_SUM, INITIATOR_ID, GROUP_VALUES };
constexpr std::array<ValuePlace, GROUP_VALUES> GROUP_PLACES{{
    {{u"NbOfTxs"}, 1, u"GrpHdr/NbOfTxs"},
    {{u"CtrlSum"}, 1, u"GrpHdr/CtrlSum"},
    {{u"InitgPty", u"Id", u"OrgId", u"Othr", u"Id"}, 5, u"GrpHdr/InitgPty/Id/OrgId/Othr/Id"},
}};

enum BlockValue { SEC, DESCRIPTION, DATE, DATE_DT, DATE_DTTM, COMPANY, COMPANY_ID, AGENT, BLOCK_VALUES };
constexpr std::array<ValuePlace, BLOCK_VALUES> BLOCK_PLACES{{
    {{u"PmtTpInf", u"LclInstrm", u"Cd"}, 3, u"PmtTpInf/LclInstrm/Cd"},
    {{u"PmtTpInf", u"CtgyPurp", u"Prtry"}, 3, u"PmtTpInf/CtgyPurp/Prtry"},
    {{u"ReqdExctnDt"}, 1, u"ReqdExctnDt"},
    {{u"ReqdExctnDt", u"Dt"}, 2, u"ReqdExctnDt/Dt"},
    {{u"ReqdExctnDt", u"DtTm"}, 2, u"ReqdExctnDt/DtTm"},
    {{u"Dbtr", u"Nm"}, 2, u"Dbtr/Nm"},
    {{u"Dbtr", u"Id", u"OrgId", u"Othr", u"Id"}, 5, u"Dbtr/Id/OrgId/Othr/Id"},
    {{u"DbtrAgt", u"FinInstnId", u"ClrSysMmbId", u"MmbId"}, 4, u"DbtrAgt/FinInstnId/ClrSysMmbId/MmbId"},
}};

enum TxValue { END_TO_END, AMOUNT, ROUTING, NAME, ACCOUNT, TYPE, REMITTANCE, TX_VALUES };
constexpr std::array<ValuePlace, TX_VALUES> TX_PLACES{{
    {{u"PmtId", u"EndToEndId"}, 2, u"PmtId/EndToEndId"},
    {{u"Amt", u"InstdAmt"}, 2, u"Amt/InstdAmt"},
    {{u"CdtrAgt", u"FinInstnId", u"ClrSysMmbId", u"MmbId"}, 4, u"CdtrAgt/FinInstnId/ClrSysMmbId/MmbId"},
    {{u"Cdtr", u"Nm"}, 2, u"Cdtr/Nm"},
    {{u"CdtrAcct", u"Id", u"Othr", u"Id"}, 4, u"CdtrAcct/Id/Othr/Id"},
    {{u"CdtrAcct", u"Tp", u"Cd"}, 3, u"CdtrAcct/Tp/Cd"},
    {{u"RmtInf", u"Ustrd"}, 2, u"RmtInf/Ustrd", true},
}};

template <size_t N>
using Values = std::array<Value, N>;

template <size_t N>
void reset(Values<N>& values) {
    for (Value& v : values) {
        v.text.clear();
        v.given = v.repeated = false;
    }
}

// The names of the open elements: their local names when in the message's
// namespace, else an empty name that no place matches.
using ElementPath = std::vector<std::u16string_view>;

// The place of `places` that the path below `from` is exactly, or -1.
template <size_t N>
int placeOf(const std::array<ValuePlace, N>& places, const ElementPath& path, size_t from) {
    const size_t depth = path.size() - from;
    for (size_t p = 0; p < N; ++p) {
        if (places[p].depth != depth) continue;
        if (std::equal(path.begin() + static_cast<ptrdiff_t>(from), path.end(), places[p].names.begin()))
            return static_cast<int>(p);
    }
    return -1;
}

// ---- Rows kept until their block ends ---------------------------------------------

// A block's rows, eight cells each (the generator's seven, then the raw
// EndToEndId for messages), kept as UTF-8, each cell ended by a NUL (which XML
// text never holds): the cells' bytes and eight more a row. The bytes lie in
// pieces of a megabyte or more that never move, so a block of millions of
// rows grows without copying what it holds.
class RowStore {
public:
    static constexpr size_t CELLS = 8;
    static constexpr size_t PIECE = size_t{1} << 20;

    void add(const std::array<std::u16string, CELLS>& cells) {
        scratch_.clear();
        for (const std::u16string& c : cells) scratch_ += encodeUtf8(c) + '\0';
        if (pieces_.empty() || pieces_.back().size() + scratch_.size() > pieces_.back().capacity()) {
            pieces_.emplace_back();
            pieces_.back().reserve(std::max(PIECE, scratch_.size()));
        }
        rows_.push_back({static_cast<uint32_t>(pieces_.size() - 1), static_cast<uint32_t>(pieces_.back().size())});
        pieces_.back() += scratch_;
    }
    size_t size() const { return rows_.size(); }
    // Row `i`'s cells into `out` (CELLS of them).
    void row(size_t i, std::vector<std::u16string>& out) const {
        out.resize(CELLS);
        const std::string_view piece = pieces_[rows_[i].first];
        size_t from = rows_[i].second;
        for (std::u16string& cell : out) {
            const size_t nul = piece.find('\0', from);
            cell = decodeUtf8Lenient(piece.substr(from, nul - from), false);
            from = nul + 1;
        }
    }
    // Empty; the first piece is kept for the next block.
    void clear() {
        if (pieces_.size() > 1) pieces_.resize(1);
        if (!pieces_.empty()) pieces_.front().clear();
        rows_.clear();
    }

private:
    std::vector<std::string> pieces_;
    std::deque<std::pair<uint32_t, uint32_t>> rows_;  // each row's piece and where in it it begins
    std::string scratch_;
};

// ---- The joined file --------------------------------------------------------------

// The batches of each converted block's file, joined as they come under the
// first one's File Header: batches numbered 0000001 upward, every entry's
// trace sequence (and its addenda's) running through the file so that none
// repeats (each entry keeps its originating DFI), controls recomputed by the
// walk the merge uses, the File Control and padding at the end. Held as
// bytes (the generator writes ASCII).
class JoinedFile {
public:
    // `records`: at most how many records the file takes. Their bytes are set
    // aside when the first batch comes (a document none of whose blocks
    // converts sets nothing aside), so the text never moves to a larger
    // buffer as it grows.
    JoinedFile(std::vector<std::u16string>& problems, int64_t records) : walker_(problems), most_(records) {}

    void add(std::u16string_view file) {
        if (records_ == 0) bytes_.reserve(static_cast<size_t>(most_) * (detail::WIDTH + 2));
        for (size_t at = 0; at + detail::WIDTH <= file.size(); at += detail::WIDTH + 2) {
            record_.assign(file.substr(at, detail::WIDTH));
            const char16_t kind = record_[0];
            if (kind == u'1') {
                if (records_ == 0) put();
                continue;
            }
            if (kind == u'9') {
                if (control_.empty()) control_ = record_;
                break;
            }
            if (kind == u'5') ++batches_;
            if (kind == u'6') ++entries_;
            if (kind == u'5' || kind == u'8') sequence(batches_);
            if (kind == u'6' || kind == u'7') sequence(entries_);
            put();
        }
    }

    int64_t entries() const { return entries_; }

    AchText finish() {
        if (records_ == 0) return {};
        record_ = control_;
        put();
        for (int64_t n = detail::paddingNeeded(records_); n > 0; --n) {
            record_ = detail::paddingLine();
            appendRecord();
        }
        return AchText::fromAscii(std::move(bytes_));
    }

private:
    // The seven digits at columns 88-94: batch number, trace sequence or entry sequence.
    void sequence(int64_t n) {
        const std::u16string digits = zeroFilled(n, 7);
        std::copy(digits.begin(), digits.end(), record_.begin() + 87);
    }
    void put() {
        walker_.visit(record_, ++records_);
        appendRecord();
    }
    void appendRecord() {
        for (const char16_t c : record_) bytes_.push_back(static_cast<char>(c));
        bytes_.push_back('\r');
        bytes_.push_back('\n');
    }

    detail::ControlWalker walker_;
    TextBytes bytes_;
    std::u16string record_;
    std::u16string control_;
    int64_t most_;
    int64_t records_ = 0;
    int64_t batches_ = 0;
    int64_t entries_ = 0;
};

// ---- The walk ---------------------------------------------------------------------

// What the first walk finds.
struct Survey {
    int64_t initiations = 0;
    int64_t blocks = 0;
    int64_t transactions = 0;
    int64_t records = 2;  // the File Header and File Control, then each block's batch
    int64_t cents = 0;
    bool allAmountsRead = true;
    Values<GROUP_VALUES> group;
};

// Walks the message's elements, keeping the path of open elements and the
// values of the group header, of the block and of the transaction open.
class MessageWalk {
public:
    // Without `convert`, only counts (the first walk).
    struct Convert {
        std::u16string_view defaultCompanyId;
        LocalMoment moment;
        ConversionResult& result;
        JoinedFile& file;
    };
    MessageWalk(Survey& survey, Convert* convert) : survey_(survey), convert_(convert) {}

    XmlEvents events() {
        return {[this](const XmlOpenTag& t) { open(t); }, [this](std::u16string_view s) { text(s); },
                [this] { close(); }};
    }

private:
    // Where an open element lies in the message, decided once when it opens
    // from its parent's zone and its name.
    enum Zone : uint8_t { OUTSIDE, ROOT, INITIATION, GROUP, BLOCK, TRANSACTION };

    Zone zoneOf(std::u16string_view name) const {
        const Zone parent = zones_.empty() ? OUTSIDE : zones_.back();
        switch (zones_.size()) {
            case 0: return name == u"Document" ? ROOT : OUTSIDE;
            case 1: return parent == ROOT && name == u"CstmrCdtTrfInitn" ? INITIATION : OUTSIDE;
            case 2:
                if (parent != INITIATION) return OUTSIDE;
                return name == u"PmtInf" ? BLOCK : name == u"GrpHdr" ? GROUP : OUTSIDE;
            case 3: return parent == BLOCK && name == u"CdtTrfTxInf" ? TRANSACTION : parent;
            default: return parent;
        }
    }

    void open(const XmlOpenTag& tag) {
        if (path_.empty()) uri_ = tag.uri;
        path_.push_back(tag.uri == uri_ ? tag.local : std::u16string_view{});
        const Zone zone = zoneOf(path_.back());
        const size_t depth = path_.size();
        zones_.push_back(zone);
        if (zone == INITIATION) ++survey_.initiations;
        if (zone == BLOCK && depth == 3) beginBlock();
        if (zone == TRANSACTION && depth == 4) beginTransaction();
        if (zone == TRANSACTION) {
            capture(TX_PLACES, tx_, 4);
            if (captured_ == &tx_[AMOUNT]) currency_ = xmlAttributeValue(tag, u"Ccy");
        } else if (zone == BLOCK) {
            capture(BLOCK_PLACES, block_, 3);
        } else if (zone == GROUP) {
            capture(GROUP_PLACES, survey_.group, 3);
        }
    }

    template <size_t N>
    void capture(const std::array<ValuePlace, N>& places, Values<N>& values, size_t from) {
        if (path_.size() <= from) return;
        const int p = placeOf(places, path_, from);
        if (p < 0) return;
        Value& v = values[static_cast<size_t>(p)];
        v.repeated = v.repeated || (v.given && !places[static_cast<size_t>(p)].repeats);
        captured_ = &v;
        capturedDepth_ = path_.size();
        piece_.clear();
    }

    void text(std::u16string_view s) {
        if (captured_ != nullptr && path_.size() == capturedDepth_) piece_ += s;
    }

    void close() {
        if (captured_ != nullptr && path_.size() == capturedDepth_) {
            const std::u16string_view t = trimAll(piece_);
            if (captured_->given && !t.empty() && !captured_->text.empty()) captured_->text += u' ';
            captured_->text += t;
            captured_->given = true;
            captured_ = nullptr;
        }
        if (zones_.back() == TRANSACTION && path_.size() == 4) endTransaction();
        if (zones_.back() == BLOCK && path_.size() == 3) endBlock();
        path_.pop_back();
        zones_.pop_back();
    }

    void beginBlock() {
        reset(block_);
        ++survey_.blocks;
        blockTransactions_ = 0;
        blockFailed_ = false;
        rows_.clear();
    }

    void beginTransaction() {
        reset(tx_);
        currency_.reset();
        ++blockTransactions_;
    }

    std::u16string transactionName(int64_t txNo) const {
        const std::u16string_view id = trimAll(tx_[END_TO_END].text);
        return transactionNamed(decimal(txNo), id.substr(0, NAMED_ID_LENGTH));
    }

    // Messages about the transaction that ends, each refusing its block.
    void transactionFaults(std::optional<int64_t> cents) {
        MessageList& errors = convert_->result.errors;
        const int64_t batchNo = survey_.blocks;
        for (size_t p = 0; p < TX_VALUES; ++p) {
            if (!tx_[p].repeated) continue;
            blockFailed_ = true;
            errors.add(text::REPEATED, [&] {
                const std::u16string place = inBatch(batchNo) + transactionName(blockTransactions_) + u": ";
                return fillMessage(text::REPEATED, {{u"place", place}, {u"element", TX_PLACES[p].shown}});
            });
        }
        if (!cents) {
            blockFailed_ = true;
            errors.add(text::BAD_AMOUNT, [&] {
                return fillMessage(text::BAD_AMOUNT, {{u"batchNo", decimal(batchNo)},
                                                      {u"transaction", transactionName(blockTransactions_)},
                                                      {u"amount", tx_[AMOUNT].text}});
            });
        }
        // The schema requires the currency: an amount without one (or with it
        // only under another name, such as "ccy") is not taken for USD.
        if (cents && !currency_) {
            blockFailed_ = true;
            errors.add(text::NO_CURRENCY, [&] {
                return fillMessage(text::NO_CURRENCY, {{u"batchNo", decimal(batchNo)},
                                                       {u"transaction", transactionName(blockTransactions_)},
                                                       {u"amount", tx_[AMOUNT].text}});
            });
        }
        if (currency_ && *currency_ != u"USD") {
            blockFailed_ = true;
            errors.add(text::NOT_USD, [&] {
                return fillMessage(text::NOT_USD, {{u"batchNo", decimal(batchNo)},
                                                   {u"transaction", transactionName(blockTransactions_)},
                                                   {u"currency", *currency_},
                                                   {u"amount", tx_[AMOUNT].text}});
            });
        }
    }

    void endTransaction() {
        const std::optional<int64_t> cents = isoCents(tx_[AMOUNT].text);
        ++survey_.transactions;
        ++survey_.records;
        if (!tx_[REMITTANCE].text.empty()) ++survey_.records;
        if (cents) survey_.cents += *cents;
        else survey_.allAmountsRead = false;
        if (convert_ == nullptr) return;
        transactionFaults(cents);
        const std::u16string& name = tx_[NAME].text;
        const std::u16string& type = tx_[TYPE].text;
        const bool savings = type.size() == 4 && upper(type) == u"SVGS";
        rows_.add({toAsciiSafe(name.empty() ? u"RECIPIENT" : name), digitsOf(tx_[ROUTING].text),
                   toAsciiSafe(tx_[ACCOUNT].text), cents ? dollars(*cents) : u"0.00", savings ? u"32" : u"22",
                   cut(toAsciiSafe(tx_[END_TO_END].text), 15), toAsciiSafe(tx_[REMITTANCE].text),
                   cut(tx_[END_TO_END].text, NAMED_ID_LENGTH)});
    }

    void endBlock() {
        if (blockTransactions_ > 0) survey_.records += 2;
        if (convert_ != nullptr) convertBlock();
    }

    // A block's value given twice refuses the block.
    void blockFaults(int64_t batchNo) {
        for (size_t p = 0; p < BLOCK_VALUES; ++p) {
            if (!block_[p].repeated) continue;
            blockFailed_ = true;
            convert_->result.errors.add(text::REPEATED, [&] {
                return fillMessage(text::REPEATED, {{u"place", inBatch(batchNo)}, {u"element", BLOCK_PLACES[p].shown}});
            });
        }
    }

    GeneratorConfig blockSettings(int64_t batchNo) {
        ConversionResult& r = convert_->result;
        GeneratorConfig c;
        const std::u16string& rawSec = block_[SEC].text;
        std::u16string sec(trimAll(upper(toAsciiSafe(rawSec))));
        if (std::find(KEPT_SEC.begin(), KEPT_SEC.end(), sec) == KEPT_SEC.end()) {
            if (!sec.empty()) addForBatch(r.warnings, text::SEC_DEFAULTED, batchNo, {u"rawSec", rawSec});
            sec = u"PPD";
        }
        c.secCode = sec;

        const std::u16string desc(trimAll(upper(toAsciiSafe(block_[DESCRIPTION].text))));
        c.entryDesc = cut(desc.empty() ? std::u16string(u"PAYMENT") : desc, 10);

        const std::u16string& rawDate = block_[DATE_DT].given     ? block_[DATE_DT].text
                                        : block_[DATE_DTTM].given ? block_[DATE_DTTM].text
                                                                  : block_[DATE].text;
        if (auto date = isoDatePrefix(rawDate)) {
            c.effectiveDate = std::move(*date);
        } else {
            c.effectiveDate = yymmdd(convert_->moment.date);
            if (!rawDate.empty())
                addForBatch(r.warnings, text::DATE_DEFAULTED, batchNo, {u"rawDate", rawDate},
                            {u"effectiveDate", c.effectiveDate});
        }

        const std::u16string& name = block_[COMPANY].text;
        c.companyName = foldedUpper(name.empty() ? u"COMPANY" : name, 16);
        const std::u16string& id = block_[COMPANY_ID].text;
        c.companyId = foldedUpper(id.empty() ? convert_->defaultCompanyId : id, 10);

        std::u16string routing = digitsOf(block_[AGENT].text);
        if (routing.size() != 9) {
            addForBatch(r.warnings, text::ROUTING_PLACEHOLDER, batchNo);
            routing = PLACEHOLDER_ROUTING;
        }
        c.destRouting = std::move(routing);
        c.destName = c.companyName;
        c.originId = c.companyId;
        c.originName = c.companyName;
        c.balancedOffset = false;
        return c;
    }

    // Converts the block that ends through the generator and joins its batch
    // onto the file; a block refused here only has its rows checked, so that
    // every fault of it is told.
    void convertBlock() {
        ConversionResult& r = convert_->result;
        const int64_t batchNo = survey_.blocks;
        const GeneratorConfig config = blockSettings(batchNo);
        if (blockTransactions_ == 0) {
            addForBatch(r.errors, text::NO_TRANSACTIONS, batchNo);
            return;
        }
        blockFaults(batchNo);
        MessageList generated(r.errors.room());
        std::vector<std::u16string> cells;
        const RowSource rows{rows_.size(),
                             [&](size_t i) -> const std::vector<std::u16string>& {
                                 rows_.row(i, cells);
                                 return cells;
                             },
                             [&](size_t i) {  // its own cells: the generator may hold views of the row's
                                 std::vector<std::u16string> named;
                                 rows_.row(i, named);
                                 const std::u16string n = decimal(static_cast<int64_t>(i) + 1);
                                 return transactionNamed(n, named[7]);
                             }};
        GenerateResult g = csvToAch(rows, ColumnMap{0, 1, 2, 3, 4, 5, 6}, config,
                                    blockFailed_ ? std::nullopt : std::optional(convert_->moment), generated);
        r.errors.append(generated, inBatch(batchNo));
        rows_.clear();
        if (!blockFailed_ && !g.text.empty()) convert_->file.add(g.text);
    }

    Survey& survey_;
    Convert* convert_;
    std::u16string uri_;  // the root's namespace (a copy: the reader's bindings move)
    ElementPath path_;
    std::vector<Zone> zones_;  // of each open element
    Value* captured_ = nullptr;
    size_t capturedDepth_ = 0;
    std::u16string piece_;
    Values<BLOCK_VALUES> block_;
    Values<TX_VALUES> tx_;
    std::optional<std::u16string> currency_;
    int64_t blockTransactions_ = 0;
    bool blockFailed_ = false;
    RowStore rows_;
};

// The group header's NbOfTxs and CtrlSum, each when given, against the
// transactions read: an error with both figures for each that differs. The
// sum is compared only when every amount reads (an amount that does not
// already refuses its block).
void checkDeclaredTotals(const Survey& s, MessageList& errors) {
    const std::u16string& count = s.group[NB_OF_TXS].text;
    if (s.group[NB_OF_TXS].given && wholeNumber(count) != s.transactions) {
        errors.add(text::COUNT_MISMATCH, [&] {
            return fillMessage(text::COUNT_MISMATCH, {{u"declared", count}, {u"found", decimal(s.transactions)}});
        });
    }
    const std::u16string& sum = s.group[CTRL_SUM].text;
    if (!s.group[CTRL_SUM].given || !s.allAmountsRead) return;
    if (declaredCents(sum) != s.cents) {
        errors.add(text::SUM_MISMATCH, [&] {
            return fillMessage(text::SUM_MISMATCH, {{u"declared", sum}, {u"found", dollars(s.cents)}});
        });
    }
}

// The document-level refusals of what the first walk found, in their order;
// true when the document may be converted.
bool surveyAllows(const Survey& s, ConversionResult& r) {
    if (s.initiations == 0) {
        r.errors.add(text::NOT_PAIN001);
        return false;
    }
    if (s.initiations > 1)
        r.errors.add(text::REPEATED, [] {
            return fillMessage(text::REPEATED, {{u"place", u""}, {u"element", u"CstmrCdtTrfInitn"}});
        });
    for (size_t p = 0; p < GROUP_VALUES; ++p) {
        if (!s.group[p].repeated) continue;
        r.errors.add(text::REPEATED, [&] {
            return fillMessage(text::REPEATED, {{u"place", u""}, {u"element", GROUP_PLACES[p].shown}});
        });
    }
    if (!r.errors.empty()) return false;
    if (s.blocks == 0) {
        r.errors.add(text::NO_PAYMENT_BLOCKS);
        return false;
    }
    if (s.blocks > PAIN001_MAX_BLOCKS) {
        r.errors.add(text::TOO_MANY_BLOCKS, [] {
            return fillMessage(text::TOO_MANY_BLOCKS, {{u"count", grouped(PAIN001_MAX_BLOCKS)}});
        });
        return false;
    }
    if (s.transactions > PAIN001_MAX_TRANSACTIONS) {
        r.errors.add(text::TOO_MANY_TRANSACTIONS, [] {
            return fillMessage(text::TOO_MANY_TRANSACTIONS, {{u"count", grouped(PAIN001_MAX_TRANSACTIONS)}});
        });
        return false;
    }
    const int64_t records = s.records + detail::paddingNeeded(s.records);
    const int64_t bytes = records * static_cast<int64_t>(detail::WIDTH + 2);
    if (bytes > PAIN001_MAX_ACH_BYTES) {
        r.errors.add(text::TOO_LARGE, [&] {
            return fillMessage(text::TOO_LARGE,
                               {{u"size", grouped((bytes + (1 << 20) - 1) >> 20)}, {u"records", grouped(records)}});
        });
        return false;
    }
    r.meta.batches = s.blocks;
    r.meta.entries = s.transactions;
    checkDeclaredTotals(s, r.errors);
    return r.errors.empty();
}

}  // namespace

ConversionResult pain001ToAch(std::u16string_view xml, std::optional<LocalMoment> now) {
    ConversionResult r;
    Survey survey;
    MessageWalk first(survey, nullptr);
    if (const std::optional<XmlFault> fault = readXml(xml, first.events())) {
        r.errors.add(text::NOT_XML, [&] {
            return fillMessage(text::NOT_XML, {{u"line", decimal(fault->line)}, {u"reason", fault->reason}});
        });
        return r;
    }
    if (!surveyAllows(survey, r)) return r;

    const std::u16string& groupId = survey.group[INITIATOR_ID].text;
    const std::u16string defaultCompanyId = foldedUpper(groupId.empty() ? DEFAULT_COMPANY_ID : groupId, 10);
    std::vector<std::u16string> joinProblems;
    JoinedFile file(joinProblems, survey.records + detail::paddingNeeded(survey.records));
    Survey again;
    MessageWalk::Convert convert{defaultCompanyId, now ? *now : localNow(), r, file};
    MessageWalk second(again, &convert);
    readXml(xml, second.events());
    AchText text = file.finish();
    for (std::u16string& p : joinProblems) r.errors.add(text::JOIN, [&] { return std::move(p); });
    if (joinProblems.empty()) {
        r.text = std::move(text);
        r.meta.converted = file.entries();
    }
    return r;
}

}  // namespace quillmere

// The pain.001 reader against libexpat, a conforming XML reader: whenever the
// core converts a document, expat must accept the same text as well-formed
// XML with namespaces, and every entry the core pays must be a transaction
// that expat sees at its place in the message (Document/CstmrCdtTrfInitn/
// PmtInf/CdtTrfTxInf, in the root's namespace), with the same amount,
// currency (USD), routing, account and name; each converted batch is one
// whole block, in document order.
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "quillmere/ascii.hpp"
#include "quillmere/field_values.hpp"
#include "quillmere/pain001_read.hpp"
#include "quillmere/text.hpp"

using namespace quillmere;
using fuzz::require;

namespace {

struct Transaction {
    std::string amount, routing, account, name;
    std::optional<std::string> currency;
};

// What expat shows of the message: the transactions of each block.
struct Seen {
    std::string rootUri;
    std::vector<std::string> path;  // local names; "" for an element of another namespace
    std::vector<std::vector<Transaction>> blocks;
    std::string* capture = nullptr;
    size_t captureDepth = 0;
    bool capturedOnce = false;
};

bool pathIs(const Seen& s, std::initializer_list<std::string_view> names) {
    if (s.path.size() != names.size()) return false;
    size_t i = 0;
    for (const std::string_view n : names)
        if (s.path[i++] != n) return false;
    return true;
}

constexpr std::string_view TX_AT[] = {"Document", "CstmrCdtTrfInitn", "PmtInf", "CdtTrfTxInf"};

// The path below the transaction, when the open element is inside one.
std::optional<std::vector<std::string>> belowTransaction(const Seen& s) {
    if (s.path.size() <= 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i)
        if (s.path[i] != TX_AT[i]) return std::nullopt;
    return std::vector<std::string>(s.path.begin() + 4, s.path.end());
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    Seen& s = *static_cast<Seen*>(data);
    const std::string_view full(name);
    const size_t sep = full.find('\x01');
    const std::string uri(sep == std::string_view::npos ? std::string_view{} : full.substr(0, sep));
    const std::string local(sep == std::string_view::npos ? full : full.substr(sep + 1));
    if (s.path.empty()) s.rootUri = uri;
    s.path.push_back(uri == s.rootUri ? local : "");
    if (pathIs(s, {"Document", "CstmrCdtTrfInitn", "PmtInf"})) s.blocks.emplace_back();
    if (pathIs(s, {"Document", "CstmrCdtTrfInitn", "PmtInf", "CdtTrfTxInf"})) s.blocks.back().emplace_back();
    const auto below = belowTransaction(s);
    if (!below) return;
    Transaction& t = s.blocks.back().back();
    using P = std::vector<std::string>;
    std::string* slot = nullptr;
    if (*below == P{"Amt", "InstdAmt"}) {
        slot = &t.amount;
        for (size_t i = 0; attrs[i] != nullptr; i += 2)
            if (std::string_view(attrs[i]) == "Ccy") t.currency = attrs[i + 1];
    }
    if (*below == P{"CdtrAgt", "FinInstnId", "ClrSysMmbId", "MmbId"}) slot = &t.routing;
    if (*below == P{"CdtrAcct", "Id", "Othr", "Id"}) slot = &t.account;
    if (*below == P{"Cdtr", "Nm"}) slot = &t.name;
    if (slot != nullptr) {
        s.capture = slot;
        s.captureDepth = s.path.size();
    }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
    Seen& s = *static_cast<Seen*>(data);
    if (s.capture != nullptr && s.path.size() == s.captureDepth) s.capture = nullptr;
    s.path.pop_back();
}

void XMLCALL onText(void* data, const XML_Char* text, int length) {
    Seen& s = *static_cast<Seen*>(data);
    if (s.capture != nullptr && s.path.size() == s.captureDepth) s.capture->append(text, static_cast<size_t>(length));
}

std::u16string clean(const std::string& utf8) {
    return std::u16string(trimAll(toAsciiSafe(trimAll(decodeUtf8Lenient(utf8, false)))));
}

std::u16string rightTrimmed(std::u16string_view s) {
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return std::u16string(s);
}

// The amount as an ISO 20022 decimal of at most two decimals, in cents.
std::optional<int64_t> cents(const std::string& text) {
    const std::u16string t(trimAll(decodeUtf8Lenient(text, false)));
    const size_t dot = t.find(u'.');
    const std::u16string whole = t.substr(0, dot);
    const std::u16string decimals = dot == std::u16string::npos ? u"" : t.substr(dot + 1);
    if (whole.size() + decimals.size() == 0 || decimals.size() > 2 || whole.size() > 13) return std::nullopt;
    if ((!whole.empty() && !isDigits(whole)) || (!decimals.empty() && !isDigits(decimals))) return std::nullopt;
    int64_t c = 0;
    for (const char16_t d : whole) c = c * 10 + (d - u'0');
    for (size_t i = 0; i < 2; ++i) c = c * 10 + (i < decimals.size() ? decimals[i] - u'0' : 0);
    return c;
}

// Whether the entry record pays the transaction as expat shows it.
bool pays(std::u16string_view entry, const Transaction& t) {
    if (t.currency && *t.currency != "USD") return false;
    const auto c = cents(t.amount);
    if (!c || toInt(entry.substr(29, 10)) != *c) return false;
    if (entry.substr(3, 9) != digitsOf(decodeUtf8Lenient(t.routing, false))) return false;
    if (rightTrimmed(entry.substr(12, 17)) != clean(t.account)) return false;
    std::u16string name = clean(t.name.empty() ? "RECIPIENT" : t.name);
    upperAscii(name);
    return rightTrimmed(entry.substr(54, 22)) == rightTrimmed(std::u16string_view(name).substr(0, 22));
}

// The entry records of each batch of the converted file.
std::vector<std::vector<std::u16string>> batchesOf(const std::u16string& text) {
    std::vector<std::vector<std::u16string>> out;
    for (size_t i = 0; i + 94 <= text.size(); i += 96) {
        if (text[i] == u'5') out.emplace_back();
        if (text[i] == u'6' && !out.empty()) out.back().push_back(text.substr(i, 94));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const ConversionResult r = pain001ToAch(decodeUtf8Lenient(bytes, true), LocalMoment{{2026, 11, 27}, 9, 15});
    if (r.text.empty()) return 0;

    // The same bytes for expat, read as UTF-8 whatever the declaration names
    // (so bytes that are not UTF-8, which the lenient decoding replaced, are
    // refused).
    Seen seen;
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    XML_SetUserData(parser, &seen);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool accepted = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    require(accepted, "expat accepts every document the core converts");

    const std::vector<std::vector<std::u16string>> batches = batchesOf(r.text.str());
    size_t next = 0;
    for (const std::vector<Transaction>& block : seen.blocks) {
        if (next == batches.size() || batches[next].size() != block.size()) continue;
        bool all = true;
        for (size_t i = 0; i < block.size() && all; ++i) all = pays(batches[next][i], block[i]);
        if (all) ++next;
    }
    require(next == batches.size(), "every batch pays one block's transactions as expat reads them");
    return 0;
}

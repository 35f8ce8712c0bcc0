// ISO 20022 pain.001.001.03 customer credit transfer initiation read into an
// ACH file: `pain001ToAch` makes one batch per payment information block,
// built by the generator and joined by the merge. Writing a loaded file as
// such a message is pain001_write.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quillmere/ach_text.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/message_list.hpp"

namespace quillmere {

struct ConversionMeta {
    int64_t batches = 0;    // payment information blocks found
    int64_t entries = 0;    // transactions in the blocks that hold any, converted or not
    int64_t converted = 0;  // the entries of the ACH file (transactions paid)
};

// How many messages of each list a conversion keeps with their text; later
// ones are only counted, by kind, so that no document, however many faults it
// holds, makes more than this many texts.
inline constexpr size_t PAIN001_LISTED_MESSAGES = 100;

struct ConversionResult {
    AchText text;                                 // the ACH file (CR LF records, ASCII); empty when no block converted
    MessageList errors{PAIN001_LISTED_MESSAGES};  // in the order found
    MessageList warnings{PAIN001_LISTED_MESSAGES};  // values replaced by defaults, in the order found
    ConversionMeta meta;
};

// More transactions than this cannot make an ACH file that the viewer loads
// (its 200 MiB limit holds fewer records of 96 bytes): the reader refuses such
// a document as soon as its count passes the limit, before that block's rows
// are built.
inline constexpr int64_t PAIN001_MAX_TRANSACTIONS = 2'000'000;
// The most batches an ACH file counts (six digits in the File Control).
inline constexpr int64_t PAIN001_MAX_BLOCKS = 999'999;
// The largest ACH file the viewer opens: a document whose file could be
// larger (its records counted before any is written) is refused at once.
inline constexpr int64_t PAIN001_MAX_ACH_BYTES = 200LL * 1024 * 1024;

// Never fails: every fault is a message of the result. The document must be
// well-formed XML without a DOCTYPE (xml_reader.hpp), its root `Document`
// holding `CstmrCdtTrfInitn`; elements are matched by their exact local name
// in the root's namespace, and each value is read only at its place in the
// message (a transaction's account only at CdtTrfTxInf/CdtrAcct/Id/Othr/Id).
// A value given twice where the message holds one refuses its block (or, in
// the group header, the document). The group header's NbOfTxs and CtrlSum,
// when given, must match the transactions read, or nothing is converted; a
// transaction whose amount is not a decimal with at most two decimals, or is
// in another currency than USD (its unprefixed `Ccy`), refuses its block.
// Messages about a transaction name it by its block, its number in the block
// and its EndToEndId. `now` is the local moment (LocalMoment
// of generate.hpp) for fall-back effective dates and the file's creation date
// and time; the machine's clock when not given.
ConversionResult pain001ToAch(std::u16string_view xml, std::optional<LocalMoment> now = std::nullopt);

}  // namespace quillmere

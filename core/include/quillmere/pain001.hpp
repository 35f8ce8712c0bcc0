// ISO 20022 pain.001.001.03 customer credit transfer initiation, both ways:
// `pain001ToAch` reads such a message into an ACH file (one batch per payment
// information block, built by the generator and joined by the merge), and
// `achToPain001` writes a loaded file's analysis as one (one payment
// information block per batch that pays anyone, one credit transfer per entry
// that moves money to its receiver).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/ach_text.hpp"
#include "quillmere/analyze.hpp"
#include "quillmere/export_part.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/message_list.hpp"

namespace quillmere {

// ---- Reading ---------------------------------------------------------------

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

// ---- Writing ---------------------------------------------------------------

struct Pain001Options {
    std::u16string fileName;    // the loaded file's name (the message id)
    bool maskAccounts = false;  // every account character but the last four becomes "*"
};

// A credit transfer pays the receiver, so only entries that do are written:
// live credits of a known code with an amount above zero. The others are
// counted here by why they are left out.
struct Pain001Coverage {
    int64_t written = 0;  // live credits
    int64_t debits = 0;   // live debits
    int64_t prenotes = 0;
    int64_t zeroDollar = 0;  // zero-dollar codes, and live entries of $0.00
    int64_t returns = 0;     // returns and notifications of change
    int64_t unreadable = 0;  // an unknown transaction code, or an amount that is not ten digits
    int64_t leftOut() const { return debits + prenotes + zeroDollar + returns + unreadable; }
};
Pain001Coverage pain001Coverage(const AnalysisResult& result);

// What the user is told after an export: how many entries were left out and
// why, and, with `maskAccounts`, that the accounts are masked and how to have
// them whole. Empty when there is nothing to tell.
std::u16string pain001ExportNote(const Pain001Coverage& coverage, bool maskAccounts);

// The whole document; `unixSeconds` is the present moment (creation time, and
// the UTC date for a batch without a valid effective date). Never fails. The
// group header counts and sums only the credit transfers written; a batch
// with none is left out. Characters XML 1.0 forbids are written as blanks.
std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds);
std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options);  // reads the clock

// The number of code units achToPain001 writes, worked out without writing.
size_t pain001Length(const AnalysisResult& result, const Pain001Options& options);

// The same document in parts, for exports too large to hold as one text, as
// UTF-8 bytes: the parts joined are exactly encodeUtf8 of achToPain001 at the
// same moment.
struct Pain001Cursor {
    size_t batch = 0;      // the batch being written
    size_t entry = 0;      // its next entry
    bool started = false;  // the document's head is written
    bool inBlock = false;  // the batch's block head is written
};
// From `at` on, step by step (a block's head or one entry each, written or
// left out) until the part holds `maxBytes` bytes or more (at least one step);
// `at` moves past them.
ExportPart achToPain001Part(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds,
                            Pain001Cursor& at, size_t maxBytes);

}  // namespace quillmere

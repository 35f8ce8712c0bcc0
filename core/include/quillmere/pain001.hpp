// ISO 20022 pain.001.001.03 customer credit transfer initiation, both ways:
// `pain001ToAch` reads such a message into an ACH file (one batch per payment
// information block, built by the generator and joined by the merge), and
// `achToPain001` writes a loaded file's analysis as one (one payment
// information block per batch, one credit transfer per entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/analyze.hpp"
#include "quillmere/generate.hpp"
#include "quillmere/field_values.hpp"

namespace quillmere {

// ---- Reading ---------------------------------------------------------------

struct ConversionMeta {
    int64_t batches = 0;  // payment information blocks found
    int64_t entries = 0;  // transactions in the blocks that hold any, converted or not
};

struct ConversionResult {
    std::u16string text;                 // the ACH file (CR LF records); empty when no block converted
    std::vector<std::u16string> errors;  // in the order found
    std::vector<std::u16string> warnings;  // values replaced by defaults, in the order found
    ConversionMeta meta;
};

// More transactions than this cannot make an ACH file that the viewer loads
// (its 200 MiB limit holds fewer records of 96 bytes): the reader refuses such
// a document as soon as its count passes the limit, before that block's rows
// are built.
inline constexpr int64_t PAIN001_MAX_TRANSACTIONS = 2'000'000;
// The most batches an ACH file counts (six digits in the File Control).
inline constexpr int64_t PAIN001_MAX_BLOCKS = 999'999;

// Never fails: every fault is a message of the result. `now` is the
// local moment (LocalMoment of generate.hpp) for fall-back effective dates and
// the file's creation date and time; the machine's clock when not given.
ConversionResult pain001ToAch(std::u16string_view xml, std::optional<LocalMoment> now = std::nullopt);

// ---- Writing ---------------------------------------------------------------

struct Pain001Options {
    std::u16string fileName;    // the loaded file's name (the message id)
    bool maskAccounts = false;  // every account character but the last four becomes "*"
};

// The whole document; `unixSeconds` is the present moment (creation time, and
// the UTC date for a batch without a valid effective date). Never fails.
std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds);
std::u16string achToPain001(const AnalysisResult& result, const Pain001Options& options);  // reads the clock

// The number of code units achToPain001 writes, worked out without writing.
size_t pain001Length(const AnalysisResult& result, const Pain001Options& options);

// The same document in parts, for exports too large to hold as one text: the
// parts joined are exactly achToPain001 at the same moment.
struct Pain001Cursor {
    size_t batch = 0;      // the batch being written
    size_t entry = 0;      // its next credit transfer
    bool started = false;  // the document's head is written
    bool inBlock = false;  // the batch's block head is written
};
struct Pain001Part {
    std::u16string text;
    bool done = false;  // the document's last line is in this part
};
// From `at` on, at most `maxSteps` steps (a block's head or one credit
// transfer each; at least one); `at` moves past them.
Pain001Part achToPain001Part(const AnalysisResult& result, const Pain001Options& options, int64_t unixSeconds,
                             Pain001Cursor& at, size_t maxSteps);

// The messages of the reader, declared once.
namespace pain001_messages {
std::u16string notPain001();
std::u16string noPaymentBlocks();
std::u16string noTransactions(int64_t batchNo);
std::u16string inBatch(int64_t batchNo, std::u16string_view message);
std::u16string secDefaulted(int64_t batchNo, std::u16string_view rawSec);
std::u16string dateDefaulted(int64_t batchNo, std::u16string_view rawDate, std::u16string_view effectiveDate);
std::u16string routingPlaceholder(int64_t batchNo);
std::u16string tooManyTransactions(int64_t count);
std::u16string tooManyBlocks(int64_t count);
}  // namespace pain001_messages

}  // namespace quillmere

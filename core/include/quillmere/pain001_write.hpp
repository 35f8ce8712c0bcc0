// A loaded file's analysis written as an ISO 20022 pain.001.001.03 customer
// credit transfer initiation (`achToPain001`): one payment information block
// per batch that pays anyone, one credit transfer per entry that moves money
// to its receiver. Reading such a message is pain001_read.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillmere/analyze.hpp"
#include "quillmere/export_part.hpp"

namespace quillmere {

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

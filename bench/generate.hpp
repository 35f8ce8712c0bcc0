// Deterministic ACH files for benchmarks: valid files of a chosen number of
// records, and a badly broken one with several findings on most records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere::bench {

// A valid file of about `records` records (rounded up to whole blocks of ten),
// LF line ends, every control figure right.
std::string generateValid(int64_t records);
// A file of about `records` records in which most records carry several faults.
std::string generateBroken(int64_t records);

// The batches of the ACH file `file` (every record between its File Header and
// its File Control) written again and again after its File Header until the
// text holds about `bytes` bytes, closed by a File Control that adds up the
// Batch Controls, and padded to a block. Batch numbers and trace sequence
// numbers run on through the copies, so that only the payees repeat; with
// `distinctAccounts` every entry gets an account number of its own, which
// gives the same file without repeated payees.
std::string repeatBatches(std::string_view file, size_t bytes, bool distinctAccounts);

}  // namespace quillmere::bench

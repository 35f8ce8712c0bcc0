// Deterministic ACH files for benchmarks: valid files of a chosen number of
// records, and a badly broken one with several findings on most records.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere::bench {

// A valid file of about `records` records (rounded up to whole blocks of ten),
// LF line ends, every control figure right.
std::string generateValid(int64_t records);
// A file of about `records` records in which most records carry several faults.
std::string generateBroken(int64_t records);

}  // namespace quillmere::bench

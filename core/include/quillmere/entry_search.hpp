// Finding entries by a text the user types: the entry table's search box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/analyze.hpp"

namespace quillmere {

// One entry of an analysis: its batch's index and its index in that batch.
struct EntryRef {
    int32_t batch;
    int32_t entry;
};
static_assert(sizeof(EntryRef) == 2 * sizeof(int32_t), "read by the page as pairs of 32-bit integers");

// Whether the entry's search text, lower-cased, contains `query`. The search
// text: receiver name, identification, routing, account, trace, transaction
// code, amount (plain dollars), the batch's company name and each addenda's
// payment-related information, joined by blanks. `query` is
// already trimmed and lower-cased; an empty query matches every entry.
// `entry` is one of `result`'s entries.
bool entryMatches(const AnalysisResult& result, const ParsedEntry& entry, std::u16string_view companyName,
                  std::u16string_view query);

// The entries that match `query`, in file order; at most `limit` when `limit` > 0.
std::vector<EntryRef> searchEntries(const AnalysisResult& result, std::u16string_view query, uint32_t limit = 0);

}  // namespace quillmere

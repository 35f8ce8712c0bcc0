// The trace-number map against a plain map, on orders that take both of its
// paths (the ascending run and the hash table), including keys spaced so that
// a fixed multiplicative hash would put them all in one slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "../src/trace_map.hpp"

namespace quillmere {
namespace {

void expectSameAsMap(const std::vector<int64_t>& traces) {
    TraceMap map;
    std::map<int64_t, int32_t> reference;
    for (size_t i = 0; i < traces.size(); ++i) {
        const auto line = static_cast<int32_t>(i + 1);
        const auto [at, added] = reference.try_emplace(traces[i], line);
        const std::optional<int32_t> expected = added ? std::nullopt : std::optional<int32_t>(at->second);
        ASSERT_EQ(map.findOrAdd(traces[i], line), expected) << "trace " << traces[i] << " at " << line;
    }
    EXPECT_EQ(map.size(), reference.size());
}

TEST(TraceMap, AgreesWithAMapOnEveryOrder) {
    std::vector<int64_t> ascendingThenRepeated;
    for (int64_t t = 1; t <= 5000; ++t) ascendingThenRepeated.push_back(t * 7);
    for (int64_t t = 5000; t >= 1; t -= 3) ascendingThenRepeated.push_back(t * 7);

    std::vector<int64_t> descending;
    for (int64_t t = 20000; t >= 1; --t) descending.push_back(t);
    descending.push_back(17);

    // Multiples of 2^38 below 10^15 (15 digits), descending so that all go to
    // the hash table, each listed twice.
    std::vector<int64_t> spaced;
    for (int64_t t = (int64_t{999'999'999'999'999} >> 38) << 38; t > 0; t -= int64_t{1} << 38) spaced.push_back(t);
    const std::vector<int64_t> once = spaced;
    spaced.insert(spaced.end(), once.begin(), once.end());

    for (const auto* traces : {&ascendingThenRepeated, &descending, &spaced}) expectSameAsMap(*traces);
}

}  // namespace
}  // namespace quillmere

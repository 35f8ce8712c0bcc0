// The trace-number map against a plain map, on orders that take all of its
// paths (ranges of traces one apart on consecutive rows, ascending traces
// apart, the hash table), including keys spaced so that a fixed
// multiplicative hash would put them all in one slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "../src/engine/trace_map.hpp"

namespace quillmere {
namespace {

// Each trace on its own row; every `skip`th row is passed over (an entry
// whose trace is not read), so that ranges also break where rows do.
void expectSameAsMap(const std::vector<int64_t>& traces, uint32_t skip = 0) {
    TraceMap map;
    std::map<int64_t, uint32_t> reference;
    uint32_t row = 0;
    for (int64_t trace : traces) {
        if (skip != 0 && row % skip == skip - 1) ++row;
        const auto [at, added] = reference.try_emplace(trace, row);
        const std::optional<uint32_t> expected = added ? std::nullopt : std::optional<uint32_t>(at->second);
        ASSERT_EQ(map.findOrAdd(trace, row), expected) << "trace " << trace << " on row " << row;
        ++row;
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

    // Traces one apart (a range), a jump, one apart again, then every one repeated
    // and some new ones between the ranges.
    std::vector<int64_t> ranges;
    for (int64_t t = 1000; t < 3000; ++t) ranges.push_back(t);
    for (int64_t t = 5000; t < 6000; ++t) ranges.push_back(t);
    for (int64_t t = 6500; t >= 900; t -= 7) ranges.push_back(t);

    for (const auto* traces : {&ascendingThenRepeated, &descending, &spaced, &ranges}) {
        expectSameAsMap(*traces);
        expectSameAsMap(*traces, 97);
    }
}

}  // namespace
}  // namespace quillmere

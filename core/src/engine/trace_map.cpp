// The trace-number map: ranges for ascending traces, a hash table for the rest.
#include "trace_map.hpp"

#include <algorithm>
#include <bit>
#include <random>

namespace quillmere {

namespace {

// An odd multiplier drawn once per run: with a fixed one, a file could list
// trace numbers chosen to share one slot and make every lookup walk them all.
uint64_t drawMultiplier() {
    std::random_device device;
    const uint64_t high = device();
    return ((high << 32) ^ device()) | 1U;
}

}  // namespace

TraceMap::TraceMap() : multiplier_(drawMultiplier()) {}

size_t TraceMap::size() const {
    size_t n = size_;
    for (const Range& r : ranges_) n += r.count;
    return n;
}

// The top bits of the product (multiply-shift hashing): for a random odd
// multiplier two keys share a slot with a chance of about 2 in the table's size.
size_t TraceMap::slotOf(int64_t key, size_t capacity) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * multiplier_) >> (64 - std::countr_zero(capacity)));
}

void TraceMap::addRange(int64_t trace, uint32_t row) {
    // Doubling while small; past that, room for every trace still to come at
    // once, so that a file of scattered traces never holds two copies.
    if (ranges_.size() == ranges_.capacity()) {
        constexpr size_t kSmall = size_t{1} << 16;
        ranges_.reserve(ranges_.size() < kSmall ? std::max<size_t>(64, 2 * ranges_.size())
                                                : std::max(bound_, 2 * ranges_.size()));
    }
    ranges_.push_back({trace, 1, row});
}

std::optional<uint32_t> TraceMap::findOrAddBelow(int64_t trace, uint32_t row) {
    const auto after =
        std::upper_bound(ranges_.begin(), ranges_.end(), trace, [](int64_t t, const Range& r) { return t < r.first; });
    if (after != ranges_.begin()) {
        const Range& r = *(after - 1);
        if (trace < r.end()) return r.row + static_cast<uint32_t>(trace - r.first);
    }
    return findOrAddUnordered(trace, row);
}

std::optional<uint32_t> TraceMap::findOrAddUnordered(int64_t trace, uint32_t row) {
    if ((size_ + 1) * 10 > keys_.size() * 7) grow();
    const size_t mask = keys_.size() - 1;
    for (size_t i = slotOf(trace, keys_.size());; i = (i + 1) & mask) {
        if (keys_[i] == trace) return rows_[i];
        if (keys_[i] < 0) {
            keys_[i] = trace;
            rows_[i] = row;
            ++size_;
            return std::nullopt;
        }
    }
}

void TraceMap::grow() {
    std::vector<int64_t> oldKeys = std::move(keys_);
    std::vector<uint32_t> oldRows = std::move(rows_);
    const size_t capacity = oldKeys.empty() ? 1024 : oldKeys.size() * 2;
    keys_.assign(capacity, -1);
    rows_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t j = 0; j < oldKeys.size(); ++j) {
        if (oldKeys[j] < 0) continue;
        size_t i = slotOf(oldKeys[j], capacity);
        while (keys_[i] >= 0) i = (i + 1) & mask;
        keys_[i] = oldKeys[j];
        rows_[i] = oldRows[j];
    }
}

}  // namespace quillmere

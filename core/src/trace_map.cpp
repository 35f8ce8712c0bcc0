// The trace-number map: a sorted run for ascending traces, a hash table for the rest.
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

// The top bits of the product (multiply-shift hashing): for a random odd
// multiplier two keys share a slot with a chance of about 2 in the table's size.
size_t TraceMap::slotOf(int64_t key, size_t capacity) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * multiplier_) >> (64 - std::countr_zero(capacity)));
}

void TraceMap::reserve(size_t n) {
    run_.reserve(n);
    runLines_.reserve(n);
}

std::optional<int32_t> TraceMap::findOrAdd(int64_t trace, int32_t line) {
    if (run_.empty() || trace > run_.back()) {
        run_.push_back(trace);
        runLines_.push_back(line);
        return std::nullopt;
    }
    const auto at = std::lower_bound(run_.begin(), run_.end(), trace);
    if (*at == trace) return runLines_[static_cast<size_t>(at - run_.begin())];
    return findOrAddUnordered(trace, line);
}

std::optional<int32_t> TraceMap::findOrAddUnordered(int64_t trace, int32_t line) {
    if ((size_ + 1) * 10 > keys_.size() * 7) grow();
    const size_t mask = keys_.size() - 1;
    for (size_t i = slotOf(trace, keys_.size());; i = (i + 1) & mask) {
        if (keys_[i] == trace) return lines_[i];
        if (keys_[i] < 0) {
            keys_[i] = trace;
            lines_[i] = line;
            ++size_;
            return std::nullopt;
        }
    }
}

void TraceMap::grow() {
    std::vector<int64_t> oldKeys = std::move(keys_);
    std::vector<int32_t> oldLines = std::move(lines_);
    const size_t capacity = oldKeys.empty() ? 1024 : oldKeys.size() * 2;
    keys_.assign(capacity, -1);
    lines_.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t j = 0; j < oldKeys.size(); ++j) {
        if (oldKeys[j] < 0) continue;
        size_t i = slotOf(oldKeys[j], capacity);
        while (keys_[i] >= 0) i = (i + 1) & mask;
        keys_[i] = oldKeys[j];
        lines_[i] = oldLines[j];
    }
}

}  // namespace quillmere

// The possible-duplicate check. Entries are grouped by a hash of their key,
// and keys are compared on the entries themselves, so a file of millions of
// entries costs no allocation (and no copied key) per entry.
#include "duplicates.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine_util.hpp"

namespace quillmere {

namespace {

// The routing part of the key: the trimmed RDFI and the trimmed check digit written together.
struct Routing {
    std::array<char16_t, 9> units{};
    size_t length = 0;

    explicit Routing(const ParsedRecord& r) {
        for (std::u16string_view part : {r.value(field<ENTRY_DETAIL, u"rdfiId">()), r.value(field<ENTRY_DETAIL, u"checkDigit">())}) {
            std::copy(part.begin(), part.end(), units.begin() + static_cast<std::ptrdiff_t>(length));
            length += part.size();
        }
    }
    std::u16string_view text() const { return {units.data(), length}; }
};

bool sameKey(const ParsedEntry& a, const ParsedEntry& b) {
    const FieldDef& dfiAccountNumberField = field<ENTRY_DETAIL, u"dfiAccountNumber">();
    const FieldDef& transactionCodeField = field<ENTRY_DETAIL, u"transactionCode">();
    return *a.amountCents == *b.amountCents && Routing(a.record).text() == Routing(b.record).text() &&
           a.record.value(dfiAccountNumberField) == b.record.value(dfiAccountNumberField) &&
           a.record.value(transactionCodeField) == b.record.value(transactionCodeField);
}

// Mixes `v` into the running hash `h` (multiply and fold, as in common 64-bit hashes).
uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

// Mixes the units of `s` four at a time; the last word carries the length, so
// that the parts of a key cannot run into one another.
uint64_t mixText(uint64_t h, std::u16string_view s) {
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, sizeof w);
        h = mix(h, w);
    }
    uint64_t tail = 0;
    if (i < s.size()) std::memcpy(&tail, s.data() + i, (s.size() - i) * sizeof(char16_t));
    return mix(h, tail ^ (static_cast<uint64_t>(s.size()) << 48));
}

uint64_t keyHash(const ParsedEntry& e) {
    uint64_t h = mixText(0x243F6A8885A308D3ULL, Routing(e.record).text());
    h = mixText(h, e.record.value(field<ENTRY_DETAIL, u"dfiAccountNumber">()));
    h = mix(h, static_cast<uint64_t>(*e.amountCents));
    return mixText(h, e.record.value(field<ENTRY_DETAIL, u"transactionCode">()));
}

std::vector<const ParsedEntry*> eligibleEntries(const AnalysisResult& r) {
    size_t count = 0;
    for (const ParsedBatch& b : r.batches) count += b.entries.size();
    std::vector<const ParsedEntry*> out;
    out.reserve(count);
    for (const ParsedBatch& b : r.batches) {
        for (const ParsedEntry& e : b.entries) {
            if (e.amountCents && *e.amountCents != 0) out.push_back(&e);
        }
    }
    return out;
}

uint32_t slotHash(const ParsedEntry& e) {
    const uint64_t h = keyHash(e);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

struct Keyed {
    uint32_t hash;
    uint32_t ordinal;
};

// The entries spread by the top bits of their hash into buckets of a few
// thousand, each bucket in ascending ordinal. `hashes` gives each entry's hash.
std::vector<Keyed> bucketed(const std::vector<uint32_t>& hashes, unsigned bits, std::vector<uint32_t>& starts) {
    const auto bucketOf = [bits](uint32_t hash) { return bits == 0 ? 0u : hash >> (32 - bits); };
    starts.assign((size_t{1} << bits) + 1, 0);
    for (uint32_t hash : hashes) ++starts[bucketOf(hash) + 1];
    for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    std::vector<Keyed> out(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) out[fill[bucketOf(hashes[i])]++] = {hashes[i], static_cast<uint32_t>(i)};
    return out;
}

// For each entry (by ordinal), the ordinal of the first entry with its key.
// The entries are first spread by hash into buckets small enough for the
// caches, then grouped bucket by bucket in a small open-addressing table, so
// that no step reaches at random across memory as large as the whole file.
std::vector<uint32_t> groupFirsts(const std::vector<const ParsedEntry*>& entries) {
    const size_t n = entries.size();
    std::vector<uint32_t> first(n);  // the hashes first, then the answer
    for (size_t i = 0; i < n; ++i) first[i] = slotHash(*entries[i]);
    constexpr size_t kBucket = 4096;
    const auto bits = static_cast<unsigned>(std::bit_width(n / kBucket));
    std::vector<uint32_t> starts;
    const std::vector<Keyed> items = bucketed(first, bits, starts);
    std::vector<uint32_t> table;  // per bucket: index of the item first seen with a key + 1 (0: empty)
    for (size_t b = 0; b + 1 < starts.size(); ++b) {
        const size_t from = starts[b];
        const size_t count = starts[b + 1] - from;
        table.assign(std::bit_ceil(std::max<size_t>(16, count * 2)), 0);
        const size_t mask = table.size() - 1;
        for (size_t k = from; k < from + count; ++k) {
            const Keyed& item = items[k];
            size_t s = item.hash & mask;
            while (table[s] != 0) {
                const Keyed& seen = items[table[s] - 1];
                if (seen.hash == item.hash && sameKey(*entries[seen.ordinal], *entries[item.ordinal])) break;
                s = (s + 1) & mask;
            }
            if (table[s] == 0) table[s] = static_cast<uint32_t>(k + 1);
            first[item.ordinal] = items[table[s] - 1].ordinal;
        }
    }
    return first;
}

}  // namespace

void checkDuplicates(const AnalysisResult& r, IssueSink& add) {
    const std::vector<const ParsedEntry*> entries = eligibleEntries(r);
    const std::vector<uint32_t> first = groupFirsts(entries);
    // By first ordinal: -1 a group of one, -2 a larger group not met yet, else its index in `lists`.
    std::vector<int32_t> list(entries.size(), -1);
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] != i) list[first[i]] = -2;
    }
    // The groups of two or more, in order of first appearance, each with its lines in file order.
    std::vector<std::vector<int32_t>> lists;
    for (size_t i = 0; i < first.size(); ++i) {
        int32_t& at = list[first[i]];
        if (at == -1) continue;
        if (at == -2) {
            at = static_cast<int32_t>(lists.size());
            lists.emplace_back();
        }
        lists[static_cast<size_t>(at)].push_back(entries[i]->record.line);
    }
    for (const std::vector<int32_t>& lines : lists) {
        std::u16string joined;
        for (int32_t line : lines) {
            if (!joined.empty()) joined += u", ";
            joined += decimal(line);
        }
        add.add(issue::POSSIBLE_DUPLICATE, {joined}, lines[1]);
    }
}

}  // namespace quillmere

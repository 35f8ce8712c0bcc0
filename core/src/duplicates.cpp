// The possible-duplicate check. Entries are spread by a hash of their key and
// then sorted by hash and key, so that entries with one key end up side by
// side; keys are compared on the entries themselves, so a file of millions of
// entries costs no allocation (and no copied key) per entry. The hash only
// orders the work: however many keys share one hash (a crafted file can make
// them), the grouping stays a sort, n log n, and every group is exact.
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

// Orders two keys: amount, routing, account, transaction code (negative, zero, positive).
int compareKey(const ParsedEntry& a, const ParsedEntry& b) {
    if (*a.amountCents != *b.amountCents) return *a.amountCents < *b.amountCents ? -1 : 1;
    if (const int c = Routing(a.record).text().compare(Routing(b.record).text()); c != 0) return c;
    const FieldDef& account = field<ENTRY_DETAIL, u"dfiAccountNumber">();
    if (const int c = a.record.value(account).compare(b.record.value(account)); c != 0) return c;
    const FieldDef& code = field<ENTRY_DETAIL, u"transactionCode">();
    return a.record.value(code).compare(b.record.value(code));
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

// The entries spread by the top bits of their hash into buckets of a few
// thousand, each item its hash (high half) and its ordinal (low half).
// `hashes` gives each entry's hash; `starts` receives where each bucket starts.
std::vector<uint64_t> bucketed(const std::vector<uint32_t>& hashes, unsigned bits, std::vector<uint32_t>& starts) {
    const auto bucketOf = [bits](uint32_t hash) { return bits == 0 ? 0u : hash >> (32 - bits); };
    starts.assign((size_t{1} << bits) + 1, 0);
    for (uint32_t hash : hashes) ++starts[bucketOf(hash) + 1];
    for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    std::vector<uint64_t> out(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i) out[fill[bucketOf(hashes[i])]++] = uint64_t{hashes[i]} << 32 | i;
    return out;
}

}  // namespace

uint32_t duplicateKeyHash(const ParsedEntry& e) {
    const uint64_t h = keyHash(e);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The entries are first spread by hash into buckets small enough for the
// caches, then each bucket is sorted by hash and ordinal (plain integers), so
// that no step reaches at random across memory as large as the whole file.
// Only a run of items that share a hash is sorted again by key; in a run of
// equal keys the first item is the one first in the file.
std::vector<uint32_t> groupByKey(const std::vector<const ParsedEntry*>& entries,
                                 uint32_t (*hashOf)(const ParsedEntry&)) {
    const size_t n = entries.size();
    std::vector<uint32_t> first(n);  // the hashes first, then the answer
    for (size_t i = 0; i < n; ++i) first[i] = hashOf(*entries[i]);
    constexpr size_t kBucket = 4096;
    const auto bits = static_cast<unsigned>(std::bit_width(n / kBucket));
    std::vector<uint32_t> starts;
    std::vector<uint64_t> items = bucketed(first, bits, starts);
    const auto ordinal = [](uint64_t item) { return static_cast<uint32_t>(item); };
    const auto hash = [](uint64_t item) { return static_cast<uint32_t>(item >> 32); };
    const auto byKey = [&](uint64_t a, uint64_t b) {
        const int c = compareKey(*entries[ordinal(a)], *entries[ordinal(b)]);
        return c != 0 ? c < 0 : ordinal(a) < ordinal(b);
    };
    for (size_t b = 0; b + 1 < starts.size(); ++b) {
        const auto from = items.begin() + starts[b];
        const auto to = items.begin() + starts[b + 1];
        std::sort(from, to);
        for (auto run = from; run != to;) {
            auto end = run + 1;
            while (end != to && hash(*end) == hash(*run)) ++end;
            if (end - run > 1) std::sort(run, end, byKey);
            for (auto k = run; k != end;) {  // the items of one key
                auto next = k + 1;
                while (next != end && compareKey(*entries[ordinal(*next)], *entries[ordinal(*k)]) == 0) ++next;
                for (auto j = k; j != next; ++j) first[ordinal(*j)] = ordinal(*k);
                k = next;
            }
            run = end;
        }
    }
    return first;
}

void checkDuplicates(const AnalysisResult& r, IssueSink& add) {
    const std::vector<const ParsedEntry*> entries = eligibleEntries(r);
    const std::vector<uint32_t> first = groupByKey(entries, duplicateKeyHash);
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

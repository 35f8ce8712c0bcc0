// The possible-duplicate check. The entries are grouped in an open-addressing
// table sized once from their count; a slot holds the key's hash and the
// ordinal of the group's first entry, and keys are compared on the entries
// themselves, so a file of millions of entries costs no allocation (and no
// copied key) per entry.
#include "duplicates.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "engine_util.hpp"
#include "messages.hpp"

namespace quillmere {

namespace {

struct KeyFields {
    const FieldDef& rdfi;
    const FieldDef& checkDigit;
    const FieldDef& account;
    const FieldDef& transactionCode;
};

const KeyFields& keyFields() {
    static const KeyFields f{def(ENTRY_DETAIL, u"rdfiId"), def(ENTRY_DETAIL, u"checkDigit"),
                             def(ENTRY_DETAIL, u"dfiAccountNumber"), def(ENTRY_DETAIL, u"transactionCode")};
    return f;
}

// The routing part of the key: the trimmed RDFI and the trimmed check digit written together.
struct Routing {
    std::array<char16_t, 9> units{};
    size_t length = 0;

    explicit Routing(const ParsedRecord& r) {
        for (std::u16string_view part : {r.value(keyFields().rdfi), r.value(keyFields().checkDigit)}) {
            std::copy(part.begin(), part.end(), units.begin() + static_cast<std::ptrdiff_t>(length));
            length += part.size();
        }
    }
    std::u16string_view text() const { return {units.data(), length}; }
};

bool sameKey(const ParsedEntry& a, const ParsedEntry& b) {
    const KeyFields& f = keyFields();
    return *a.amountCents == *b.amountCents && Routing(a.record).text() == Routing(b.record).text() &&
           a.record.value(f.account) == b.record.value(f.account) &&
           a.record.value(f.transactionCode) == b.record.value(f.transactionCode);
}

// 64-bit FNV-1a over the key's parts, with the amount's bytes between them.
uint64_t keyHash(const ParsedEntry& e) {
    const KeyFields& f = keyFields();
    uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ULL; };
    const auto text = [&mix](std::u16string_view s) {
        for (char16_t c : s) mix(c);
        mix(0x10000);  // a separator no code unit equals
    };
    text(Routing(e.record).text());
    text(e.record.value(f.account));
    mix(static_cast<uint64_t>(*e.amountCents));
    text(e.record.value(f.transactionCode));
    return h ^ (h >> 29);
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

// For each entry (by ordinal), the ordinal of the first entry with its key.
std::vector<uint32_t> groupFirsts(const std::vector<const ParsedEntry*>& entries) {
    const size_t n = entries.size();
    // Each slot: the hash in the upper half, the first ordinal + 1 in the lower (0: empty).
    std::vector<uint64_t> slots(std::bit_ceil(std::max<size_t>(16, n + n / 2 + 1)), 0);
    const size_t mask = slots.size() - 1;
    // The table is far larger than the caches: the hashes of the next entries
    // are worked out ahead and their slots fetched while this one is placed.
    constexpr size_t kAhead = 16;
    std::array<uint32_t, kAhead> ahead{};
    for (size_t i = 0; i < std::min(n, kAhead); ++i) ahead[i] = slotHash(*entries[i]);
    std::vector<uint32_t> first(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t hash = ahead[i % kAhead];
        if (i + kAhead < n) {
            ahead[i % kAhead] = slotHash(*entries[i + kAhead]);
            __builtin_prefetch(&slots[ahead[i % kAhead] & mask]);
        }
        size_t s = hash & mask;
        while (slots[s] != 0 && !(static_cast<uint32_t>(slots[s] >> 32) == hash &&
                                  sameKey(*entries[static_cast<uint32_t>(slots[s]) - 1], *entries[i]))) {
            s = (s + 1) & mask;
        }
        if (slots[s] == 0) slots[s] = (static_cast<uint64_t>(hash) << 32) | static_cast<uint32_t>(i + 1);
        first[i] = static_cast<uint32_t>(slots[s]) - 1;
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
        add.add(Severity::Warning, code::POSSIBLE_DUPLICATE, fillMessage(msg::POSSIBLE_DUPLICATE, {joined}), lines[1]);
    }
}

}  // namespace quillmere

// The possible-duplicate check. Entries are spread by a hash of their key and
// then sorted by hash and key, so that entries with one key end up side by
// side; keys are read in place from the analysed text whenever two are
// compared, so a file of millions of entries costs no allocation (and no
// copied key) per entry. The hash only
// orders the work: however many keys share one hash (a crafted file can make
// them), the grouping stays a sort, n log n, and every group is exact.
#include "duplicates.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <string_view>

#include "engine_util.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere {

namespace {

// An entry's key read in place from the held text (bytes or UTF-16 units, as
// `Char`): the trimmed routing (RDFI and check digit written together), the
// trimmed account and transaction code, and the amount. An entry with an
// amount has at least 39 units, so columns 2-39 lie inside its record (and
// a word read from the account's last byte ends before column 39).
template <class Char>
struct EntryKey {
    using View = std::basic_string_view<Char>;
    // The routing is a view of the record when the trimmed RDFI runs straight
    // into the check digit (the common case), else of the two joined in
    // `joined`; so a key is never copied (made only as a returned temporary).
    EntryKey(View rdfi, View checkDigit, View account, View code, int64_t amount)
        : account(account), code(code), amount(amount) {
        if (rdfi.data() + rdfi.size() == checkDigit.data() || checkDigit.empty()) {
            routing = {rdfi.data(), rdfi.size() + checkDigit.size()};
        } else {
            std::copy(checkDigit.begin(), checkDigit.end(), std::copy(rdfi.begin(), rdfi.end(), joined.begin()));
            routing = {joined.data(), rdfi.size() + checkDigit.size()};
        }
    }
    EntryKey(const EntryKey&) = delete;
    EntryKey& operator=(const EntryKey&) = delete;

    View routingText() const { return routing; }

    View routing;
    std::array<Char, 16> joined{};  // 9 units, and room for mixText to read a whole word past them
    View account;
    View code;
    int64_t amount;
};

// Trims the fields of one entry's key, as trimAll does. UTF-16: field by field.
template <class Char>
struct KeyTrim {
    explicit KeyTrim(const char16_t*) {}
    std::u16string_view operator()(const char16_t* rec, const FieldDef& f) const {
        return trimAll(std::u16string_view(rec + f.start - 1, static_cast<size_t>(f.width())));
    }
};

// Bytes below 0x80 eight to a word: the high bit of each byte that is at least `n` (n <= 0x80).
constexpr uint64_t kByteHigh = 0x8080808080808080ULL;
constexpr uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr uint64_t atLeast(uint64_t w, uint64_t n) { return ((w | kByteHigh) - kByteOnes * n) & kByteHigh; }

// One bit per byte of `w` (bit k for byte k in memory order: the core runs on
// little-endian targets, as lanes.hpp reads words) for the bytes that are not
// trim white space (the blank, TAB to CR).
// Without a byte below the blank (the common case) those are the bytes above it.
uint32_t solidBits(uint64_t w) {
    uint64_t solid = atLeast(w, u' ' + 1);
    if (atLeast(w, u' ') != kByteHigh) {
        const uint64_t control = atLeast(w, 0x09) & ~atLeast(w, 0x0E);
        solid = ~(control | (atLeast(w, u' ') & ~solid)) & kByteHigh;
    }
    return static_cast<uint32_t>(((solid >> 7) * 0x0102040810204080ULL) >> 56);  // gathers the eight flags
}

// Bytes: one bit for each of the record's bytes 1-32 (0-based) that is not
// white space, found for the whole key at once, four words; each field is
// then cut from its first to its last such byte. The key's columns are 2-29.
template <>
struct KeyTrim<char> {
    explicit KeyTrim(const char* rec) {
#ifdef __SSE2__
        // Natively two vectors; without a byte below the blank, the bytes above it are the solid ones.
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + 1));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rec + 17));
        const __m128i blank = _mm_set1_epi8(' ');
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(low, blank), _mm_cmplt_epi8(high, blank))) == 0) {
            solid = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(low, blank))) |
                    static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(high, blank))) << 16;
            return;
        }
#endif
        for (size_t k = 0; k < 4; ++k) {
            uint64_t w;
            std::memcpy(&w, rec + 1 + 8 * k, sizeof w);
            solid |= solidBits(w) << (8 * k);
        }
    }
    std::string_view operator()(const char* rec, const FieldDef& f) const {
        const auto from = static_cast<size_t>(f.start - 1);
        const auto width = static_cast<size_t>(f.width());
        const uint32_t bits = (solid >> (from - 1)) & static_cast<uint32_t>((uint64_t{1} << width) - 1);
        if (bits == 0) return {};
        const auto first = static_cast<size_t>(std::countr_zero(bits));
        const auto last = static_cast<size_t>(31 - std::countl_zero(bits));
        return {rec + from + first, last + 1 - first};
    }
    uint32_t solid = 0;
};

template <class Char>
class KeyReader {
public:
    using View = std::basic_string_view<Char>;
    KeyReader(const Char* text, const LineTable& lines) : text_(text), lines_(lines) {}

    EntryKey<Char> operator()(const ParsedEntry& e) const {
        const Char* rec = text_ + lines_.start(static_cast<size_t>(e.line - 1));
        const KeyTrim<Char> trim(rec);
        const auto part = [&](const FieldDef& f) { return trim(rec, f); };
        return EntryKey<Char>(part(field<ENTRY_DETAIL, u"rdfiId">()), part(field<ENTRY_DETAIL, u"checkDigit">()),
                              part(field<ENTRY_DETAIL, u"dfiAccountNumber">()),
                              part(field<ENTRY_DETAIL, u"transactionCode">()), e.amount);
    }

private:
    const Char* text_;
    const LineTable& lines_;
};

// Orders two keys: amount, routing, account, transaction code (negative, zero, positive).
template <class Char>
int compareKey(const EntryKey<Char>& a, const EntryKey<Char>& b) {
    if (a.amount != b.amount) return a.amount < b.amount ? -1 : 1;
    if (const int c = a.routingText().compare(b.routingText()); c != 0) return c;
    if (const int c = a.account.compare(b.account); c != 0) return c;
    return a.code.compare(b.code);
}

// Mixes `v` into the running hash `h` (multiply and fold, as in common 64-bit hashes).
uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
}

// Mixes the units of `s` four at a time; the last word carries the length, so
// that the parts of a key cannot run into one another.
uint64_t mixText(uint64_t h, std::u16string_view s) {
    uint64_t word = 0;
    size_t i = 0;
    for (; i < s.size(); ++i) {
        word |= uint64_t{s[i]} << (16 * (i % 4));
        if (i % 4 == 3) {
            h = mix(h, word);
            word = 0;
        }
    }
    return mix(h, word ^ (static_cast<uint64_t>(s.size()) << 48));
}

// The same for bytes, eight at a time, each word one load masked to the bytes
// of `s`: at least 8 bytes must be readable from each word's start (the parts
// of a key lie at least 10 bytes before the end of their record, and the
// routing is copied with room to spare). The roads hash differently; a hash
// only orders the work within one analysis, so it need not match across them.
uint64_t mixText(uint64_t h, std::string_view s) {
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, sizeof word);
        h = mix(h, word);
    }
    uint64_t word = 0;
    if (const size_t rest = s.size() - i; rest > 0) {
        std::memcpy(&word, s.data() + i, sizeof word);
        word &= ~uint64_t{0} >> (64 - 8 * rest);
    }
    return mix(h, word ^ (static_cast<uint64_t>(s.size()) << 56));
}

// The hash's starting value, drawn once per run, so that keys cannot be
// chosen ahead to share one hash (they would still be grouped exactly, by a
// sort on the keys themselves, but more slowly).
uint64_t hashSeed() {
    static const uint64_t seed = [] {
        std::random_device device;
        const uint64_t high = device();
        return (high << 32) ^ device();
    }();
    return seed;
}

template <class Char>
uint64_t keyHash(const EntryKey<Char>& k) {
    uint64_t h = mixText(hashSeed(), k.routingText());
    h = mixText(h, k.account);
    h = mix(h, static_cast<uint64_t>(k.amount));
    return mixText(h, k.code);
}

// Calls `use` with the key reader of the road `r`'s text takes.
template <class Use>
auto withKeyReader(const AnalysisResult& r, Use&& use) {
    if (r.text->isAscii()) return use(KeyReader<char>(r.text->bytes().data(), r.lines));
    return use(KeyReader<char16_t>(r.text->units().data(), r.lines));
}

std::vector<const ParsedEntry*> eligibleEntries(const AnalysisResult& r) {
    size_t count = 0;
    for (const ParsedEntry& e : r.entries) count += e.amount != ParsedEntry::kNoAmount && e.amount != 0 ? 1 : 0;
    std::vector<const ParsedEntry*> out;
    out.reserve(count);
    for (const ParsedEntry& e : r.entries) {
        if (e.amount != ParsedEntry::kNoAmount && e.amount != 0) out.push_back(&e);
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

// The entries are first spread by hash into buckets small enough for the
// caches, then each bucket is sorted by hash and ordinal (plain integers), so
// that no step reaches at random across memory as large as the whole file.
// Only a run of items that share a hash is sorted again by key; in a run of
// equal keys the first item is the one first in the file.
template <class Reader>
std::vector<uint32_t> groupWith(const Reader& read, const std::vector<const ParsedEntry*>& entries,
                                const AnalysisResult& r, uint32_t (*hashOf)(const AnalysisResult&, const ParsedEntry&)) {
    const size_t n = entries.size();
    std::vector<uint32_t> first(n);  // the hashes first, then the answer
    for (size_t i = 0; i < n; ++i) first[i] = hashOf(r, *entries[i]);
    constexpr size_t kBucket = 4096;
    const auto bits = static_cast<unsigned>(std::bit_width(n / kBucket));
    std::vector<uint32_t> starts;
    std::vector<uint64_t> items = bucketed(first, bits, starts);
    const auto ordinal = [](uint64_t item) { return static_cast<uint32_t>(item); };
    const auto hash = [](uint64_t item) { return static_cast<uint32_t>(item >> 32); };
    const auto compare = [&](uint64_t a, uint64_t b) {
        return compareKey(read(*entries[ordinal(a)]), read(*entries[ordinal(b)]));
    };
    const auto byKey = [&](uint64_t a, uint64_t b) {
        const int c = compare(a, b);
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
                while (next != end && compare(*next, *k) == 0) ++next;
                for (auto j = k; j != next; ++j) first[ordinal(*j)] = ordinal(*k);
                k = next;
            }
            run = end;
        }
    }
    return first;
}

}  // namespace

uint32_t duplicateKeyHash(const AnalysisResult& r, const ParsedEntry& e) {
    const uint64_t h = withKeyReader(r, [&](const auto& read) { return keyHash(read(e)); });
    return static_cast<uint32_t>(h ^ (h >> 32));
}

std::vector<uint32_t> groupByKey(const AnalysisResult& r, const std::vector<const ParsedEntry*>& entries,
                                 uint32_t (*hashOf)(const AnalysisResult&, const ParsedEntry&)) {
    return withKeyReader(r, [&](const auto& read) { return groupWith(read, entries, r, hashOf); });
}

void checkDuplicates(const AnalysisResult& r, IssueSink& add) {
    const std::vector<const ParsedEntry*> entries = eligibleEntries(r);
    const std::vector<uint32_t> first = groupByKey(r, entries, duplicateKeyHash);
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
        lists[static_cast<size_t>(at)].push_back(entries[i]->line);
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

// The possible-duplicate check. Each entry's key is hashed while the walk
// reads its record (DuplicateKeys); the entries are then spread by hash into
// buckets and sorted by hash, so that entries with one key end up side by
// side, and keys are read in place from the analysed text whenever two that
// share a hash are compared, so a file of millions of entries costs no
// allocation (and no copied key) per entry. The hash only orders the work:
// however many keys share one hash (a crafted file can make them), the
// grouping stays a sort, n log n, and every group is exact.
#include "duplicates.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <type_traits>
#include <string_view>
#include <utility>

#include "engine_util.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere {

namespace {

// An entry's key read in place from the held text (bytes or UTF-16 units, as
// `Char`): the trimmed routing (RDFI and check digit written together), the
// trimmed account (columns 13-29, or 40-74 in an IAT entry) and transaction
// code, and the amount. An entry with an amount has at least 39 units, so
// columns 2-39 lie inside its record; an IAT entry's account may reach past
// its record's end (the record is then read as blank-filled).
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
    std::array<Char, 9> joined{};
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

// The account of an IAT entry: the units of columns 40-74 that its record
// holds, trimmed as trimAll trims.
template <class Char>
std::basic_string_view<Char> iatAccount(const Char* rec, uint32_t length) {
    const FieldDef& f = field<ENTRY_DETAIL_IAT, u"dfiAccountNumber">();
    const auto from = std::min<size_t>(static_cast<size_t>(f.start - 1), length);
    const auto to = std::min<size_t>(static_cast<size_t>(f.end), length);
    size_t first = from, last = to;
    while (first < last && isTrimSpace(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(rec[first]))))
        ++first;
    while (last > first && isTrimSpace(static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(rec[last - 1]))))
        --last;
    return {rec + first, last - first};
}

template <class Char>
class KeyReader {
public:
    using View = std::basic_string_view<Char>;
    KeyReader(const Char* text, const LineTable& lines) : text_(text), lines_(lines) {}

    EntryKey<Char> operator()(const ParsedEntry& e) const { return key(e); }

    // The key of the entry `e`, read from its record.
    EntryKey<Char> key(const ParsedEntry& e) const {
        const uint32_t start = startOf(e);
        const Char* rec = text_ + start;
        const KeyTrim<Char> trim(rec);
        const auto part = [&](const FieldDef& f) { return trim(rec, f); };
        const View account = e.iat ? iatAccount(rec, lines_.length(static_cast<size_t>(e.line - 1)))
                                   : part(field<ENTRY_DETAIL, u"dfiAccountNumber">());
        return EntryKey<Char>(part(field<ENTRY_DETAIL, u"rdfiId">()), part(field<ENTRY_DETAIL, u"checkDigit">()),
                              account, part(field<ENTRY_DETAIL, u"transactionCode">()), e.amount);
    }

    // Where the entry's record starts in the text.
    uint32_t startOf(const ParsedEntry& e) const { return lines_.start(static_cast<size_t>(e.line - 1)); }

    // Whether the columns 2-39 of the records of `a` and `b` are the same
    // units: then so are their keys (the amount is read from columns 30-39),
    // without trimming either. Not for IAT entries, whose account lies beyond.
    bool sameColumns(const ParsedEntry& a, const ParsedEntry& b) const {
        return !a.iat && !b.iat &&
               std::char_traits<Char>::compare(text_ + startOf(a) + 1, text_ + startOf(b) + 1, 38) == 0;
    }

    // Asks for the record of `e` to be fetched into the cache ahead of its use.
    void prefetch(const ParsedEntry& e) const { __builtin_prefetch(text_ + startOf(e)); }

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

uint64_t keyHash(const EntryKey<char16_t>& k) {
    uint64_t h = mixText(hashSeed(), k.routingText());
    h = mixText(h, k.account);
    h = mix(h, static_cast<uint64_t>(k.amount));
    return mixText(h, k.code);
}

// A key of bytes as five words (40 bytes, little-endian): the routing (bytes
// 0-8), the transaction code (9-10), the three lengths (11-13), the account
// (16-32) and the amount (33-37), each field zero-filled past its length.
using KeyWords = std::array<uint64_t, 5>;

// Their hash: each word mixed with a seed of its own by one multiply, all five
// at once rather than one after another, then summed and mixed once more. A
// key that differs from another in one word differs in the sum (the
// multipliers are odd); the seeds are drawn once per run.
const KeyWords& wordSeeds() {
    static const KeyWords seeds = [] {
        std::random_device device;
        KeyWords s{};
        for (uint64_t& seed : s) seed = (uint64_t{device()} << 32) ^ device();
        return s;
    }();
    return seeds;
}

inline uint64_t wordsHash(const KeyWords& w) {
    const KeyWords& seeds = wordSeeds();
    constexpr KeyWords kOdd = {0x9E3779B97F4A7C15ULL, 0xC2B2AE3D27D4EB4FULL, 0x165667B19E3779F9ULL,
                               0xD6E8FEB86659FD93ULL, 0xFF51AFD7ED558CCDULL};
    uint64_t h = 0;
    for (size_t k = 0; k < w.size(); ++k) h += (w[k] ^ seeds[k]) * kOdd[k];
    // A product's low bits depend only on its factors' low bits: the high
    // half is folded down before and after one more multiply.
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return h ^ (h >> 33);
}

// The columns 2-39 of an Entry Detail (38 bytes, from its second byte) as the
// five words that wordsHash mixes: bytes 0, 8, 16, 24 and 30 on (the last two overlap).
KeyWords columnWords(const char* columns) {
    KeyWords w;
    for (size_t k = 0; k < 4; ++k) std::memcpy(&w[k], columns + 8 * k, sizeof w[k]);
    std::memcpy(&w[4], columns + 30, sizeof w[4]);
    return w;
}

// The width of a standard entry's account (an IAT entry's is longer).
constexpr size_t kAccountWidth = 17;

// Whether a key of bytes has the shape of one read from a record of digits
// where its numbers stand and a left-justified account: a routing of 9, a code
// of 2, an account of 1 to 17. Such a key is hashed as those columns would be
// written (cleanEntryKeyHash reads them straight from the record); any other
// key, which no such record holds, by its parts and their lengths.
bool columnShaped(const EntryKey<char>& k) {
    return k.routing.size() == 9 && k.code.size() == 2 && !k.account.empty() && k.account.size() <= kAccountWidth &&
           k.amount >= 0 && k.amount <= 9'999'999'999;
}

// Columns 2-39 as a record of that shape writes the key: code, routing, the
// account filled with blanks to 17, the amount in 10 digits.
std::array<char, 38> keyColumns(const EntryKey<char>& k) {
    std::array<char, 38> columns;
    std::fill(columns.begin(), columns.end(), ' ');
    std::copy(k.code.begin(), k.code.end(), columns.begin());
    std::copy(k.routing.begin(), k.routing.end(), columns.begin() + 2);
    std::copy(k.account.begin(), k.account.end(), columns.begin() + 11);
    auto amount = static_cast<uint64_t>(k.amount);
    for (size_t d = 38; d > 28; --d, amount /= 10) columns[d - 1] = static_cast<char>('0' + amount % 10);
    return columns;
}

uint64_t keyHash(const EntryKey<char>& k) {
    if (columnShaped(k)) return wordsHash(columnWords(keyColumns(k).data()));
    std::array<char, 40> bytes{};
    std::copy(k.routing.begin(), k.routing.end(), bytes.begin());
    std::copy(k.code.begin(), k.code.end(), bytes.begin() + 9);
    bytes[11] = static_cast<char>(k.routing.size());
    bytes[12] = static_cast<char>(k.code.size());
    bytes[13] = static_cast<char>(k.account.size());
    // The account's first 17 bytes go into the words; the rest of a longer
    // one (an IAT entry's) is mixed in after them.
    const size_t head = std::min(k.account.size(), kAccountWidth);
    std::copy(k.account.begin(), k.account.begin() + static_cast<std::ptrdiff_t>(head), bytes.begin() + 16);
    KeyWords w;
    std::memcpy(w.data(), bytes.data(), bytes.size());
    w[4] |= static_cast<uint64_t>(k.amount) << 8;
    uint64_t h = wordsHash(w);
    for (size_t i = head; i < k.account.size(); ++i) h = mix(h, static_cast<unsigned char>(k.account[i]));
    return h;
}

uint32_t folded(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

// Calls `use` with the key reader of the road `r`'s text takes.
template <class Use>
auto withKeyReader(const AnalysisResult& r, Use&& use) {
    if (r.text->isAscii()) return use(KeyReader<char>(r.text->bytes().data(), r.lines));
    return use(KeyReader<char16_t>(r.text->units().data(), r.lines));
}

// The rows of `rows` rows that take part (`takesPart(row)`) spread by the top
// bits of their hash into buckets of a few thousand, each item its hash (high
// half) and its row (low half), in file order within a bucket. `hashes` gives
// the hash of each row that takes part, in order; `starts` receives where
// each bucket starts.
template <class TakesPart>
std::unique_ptr<uint64_t[]> bucketed(const std::vector<uint32_t>& hashes, size_t rows, TakesPart takesPart,
                                     unsigned bits, std::vector<uint32_t>& starts) {
    const auto bucketOf = [bits](uint32_t hash) { return bits == 0 ? 0u : hash >> (32 - bits); };
    starts.assign((size_t{1} << bits) + 1, 0);
    for (uint32_t hash : hashes) ++starts[bucketOf(hash) + 1];
    for (size_t b = 1; b < starts.size(); ++b) starts[b] += starts[b - 1];
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    std::unique_ptr<uint64_t[]> out(new uint64_t[hashes.size()]);  // not cleared: every item is written below
    auto hash = hashes.begin();
    for (size_t row = 0; row < rows; ++row) {
        if (!takesPart(row)) continue;
        out[fill[bucketOf(*hash)]++] = uint64_t{*hash} << 32 | row;
        ++hash;
    }
    return out;
}

// Sorts the items of one bucket by hash, keeping the file order of items
// that share one (a stable radix sort, a few passes over the bits of the hash
// between its mark and the bucket's top `bits`, which all its items share): no
// comparison, so the time depends on no hash and mispredicts no branch.
void sortByHash(std::span<uint64_t> items, unsigned bits, std::vector<uint64_t>& scratch) {
    const unsigned low = 31 - bits;
    const unsigned passes = (low + 11) / 12;
    const unsigned width = (low + passes - 1) / passes;  // at most 12 bits a pass
    const uint64_t mask = (uint64_t{1} << width) - 1;
    scratch.resize(items.size());
    std::span<uint64_t> from = items;
    std::span<uint64_t> to(scratch.data(), items.size());
    std::array<uint32_t, 4096> count;
    for (unsigned pass = 0; pass < passes; ++pass) {
        const unsigned shift = 33 + pass * width;
        std::fill_n(count.begin(), mask + 1, 0u);
        for (uint64_t item : from) ++count[(item >> shift) & mask];
        uint32_t at = 0;
        for (size_t d = 0; d <= mask; ++d) at += std::exchange(count[d], at);
        for (uint64_t item : from) to[count[(item >> shift) & mask]++] = item;
        std::swap(from, to);
    }
    if (from.data() != items.data()) std::copy(from.begin(), from.end(), items.begin());
}

// The groups of two or more entries of one key: their rows, group after
// group, each group in file order.
struct KeyGroups {
    std::vector<uint32_t> rows;
    std::vector<std::pair<uint32_t, uint32_t>> spans;  // each group's first place in `rows`, and its size

    void add(std::span<const uint64_t> items) {
        spans.emplace_back(static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(items.size()));
        for (uint64_t item : items) rows.push_back(static_cast<uint32_t>(item));
    }
    // The spans in order of their groups' first rows (the order of first appearance).
    void orderByFirstRow() {
        std::sort(spans.begin(), spans.end(),
                  [&](const auto& a, const auto& b) { return rows[a.first] < rows[b.first]; });
    }
};

// Within one run of items that share a hash (each item its hash and its
// row, in file order), adds each key's items to `groups` when there are two
// or more. Mostly the run is one key, found in one pass against the run's
// first item (the entry rows and their records asked for a few items ahead,
// since they lie far apart); keys that differ (chance or a crafted file) are
// sorted by key, so the cost stays a sort.
template <class Reader>
void groupRun(const Reader& read, const std::vector<ParsedEntry>& entries, std::span<uint64_t> run, KeyGroups& groups) {
    const auto row = [](uint64_t item) { return static_cast<uint32_t>(item); };
    const auto entry = [&](uint64_t item) -> const ParsedEntry& { return entries[row(item)]; };
    const auto compare = [&](uint64_t a, uint64_t b) {
        if (read.sameColumns(entry(a), entry(b))) return 0;
        return compareKey(read.key(entry(a)), read.key(entry(b)));
    };
    // Marked items repeat the run's first item (DuplicateKeys); the others are read.
    constexpr uint64_t kMarked = uint64_t{1} << 32;
    constexpr size_t kAhead = 8;
    const auto ahead = [&](size_t k) { return k < run.size() && !(run[k] & kMarked); };
    size_t same = 1;
    while (same < run.size()) {
        if (ahead(same + 2 * kAhead)) __builtin_prefetch(&entry(run[same + 2 * kAhead]));
        if (ahead(same + kAhead)) read.prefetch(entry(run[same + kAhead]));
        if (!(run[same] & kMarked) && compare(run[same], run.front()) != 0) break;
        ++same;
    }
    if (same == run.size()) {
        groups.add(run);
        return;
    }
    std::sort(run.begin(), run.end(), [&](uint64_t a, uint64_t b) {
        const int c = compare(a, b);
        return c != 0 ? c < 0 : row(a) < row(b);
    });
    for (auto k = run.begin(); k != run.end();) {  // the items of one key, in file order
        auto next = k + 1;
        while (next != run.end() && compare(*next, *k) == 0) ++next;
        if (next - k > 1) groups.add(std::span<const uint64_t>(k, next));
        k = next;
    }
}

// Groups the rows of `r.entries` for which `takesPart(row)` holds by key;
// `hashes` gives their hashes, in order (and is given back). The rows are first
// spread by hash into buckets small enough for the caches, then each bucket
// is sorted by hash (file order kept among equal hashes), so that no step
// reaches at random across memory as large as the whole file; only a run of
// items that share a hash is compared by key (groupRun).
template <class Reader, class TakesPart>
KeyGroups groupWith(const Reader& read, const AnalysisResult& r, TakesPart takesPart, std::vector<uint32_t>&& hashes) {
    constexpr size_t kBucket = 4096;
    const auto bits = static_cast<unsigned>(std::bit_width(hashes.size() / kBucket));
    std::vector<uint32_t> starts;
    const std::unique_ptr<uint64_t[]> items = bucketed(hashes, r.entries.size(), takesPart, bits, starts);
    std::vector<uint32_t>().swap(hashes);
    const auto hash = [](uint64_t item) { return static_cast<uint32_t>(item >> 33); };  // without the mark
    std::vector<uint64_t> scratch;
    KeyGroups groups;
    for (size_t b = 0; b + 1 < starts.size(); ++b) {
        const std::span<uint64_t> bucket(items.get() + starts[b], starts[b + 1] - starts[b]);
        sortByHash(bucket, bits, scratch);
        for (size_t run = 0; run < bucket.size();) {
            size_t end = run + 1;
            while (end < bucket.size() && hash(bucket[end]) == hash(bucket[run])) ++end;
            if (end - run > 1) groupRun(read, r.entries, bucket.subspan(run, end - run), groups);
            run = end;
        }
    }
    groups.orderByFirstRow();
    return groups;
}

}  // namespace

uint32_t duplicateKeyHash(const AnalysisResult& r, const ParsedEntry& e) {
    return folded(withKeyReader(r, [&](const auto& read) { return keyHash(read(e)); }));
}

uint32_t cleanEntryKeyHash(const char* rec) {
    // The record's columns 2-39 are the key as keyHash writes one of its shape:
    // digits in the routing, code and amount, the account left-justified.
    return folded(wordsHash(columnWords(rec + 1)));
}

std::vector<uint32_t> groupByKey(const AnalysisResult& r, const std::vector<const ParsedEntry*>& entries,
                                 uint32_t (*hashOf)(const AnalysisResult&, const ParsedEntry&)) {
    // By row of r.entries: the place in `entries`; then the hashes in the rows' order.
    std::vector<uint32_t> place(r.entries.size(), UINT32_MAX), hashes;
    for (size_t i = 0; i < entries.size(); ++i)
        place[static_cast<size_t>(entries[i] - r.entries.data())] = static_cast<uint32_t>(i);
    const auto listed = [&](size_t row) { return place[row] != UINT32_MAX; };
    for (size_t row = 0; row < r.entries.size(); ++row) {
        if (listed(row)) hashes.push_back(hashOf(r, r.entries[row]) & ~1u);  // no marks
    }
    const KeyGroups groups =
        withKeyReader(r, [&](const auto& read) { return groupWith(read, r, listed, std::move(hashes)); });
    std::vector<uint32_t> first(entries.size());
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint32_t>(i);
    for (const auto& [at, size] : groups.spans) {
        for (uint32_t k = at; k < at + size; ++k) first[place[groups.rows[k]]] = place[groups.rows[at]];
    }
    return first;
}

std::optional<uint32_t> DuplicateKeys::firstWith(uint32_t hash, uint32_t start) {
    // `start` kNoColumns takes a slot as any start does, and marks no later entry.
    if (slots_.empty()) slots_.assign(size_t{1} << kSlotBits, 0);
    uint64_t& slot = slots_[hash >> (32 - kSlotBits)];
    if (slot == 0) {
        slot = uint64_t{hash} << 32 | (uint64_t{start} + 1);
        return std::nullopt;
    }
    if (static_cast<uint32_t>(slot >> 32) != hash) return std::nullopt;
    return static_cast<uint32_t>(slot) - 1;
}

void DuplicateKeys::addClean(const char* record, const ParsedEntry& e) {
    if (!hasDuplicateKey(e)) return;
    const uint32_t hash = cleanEntryKeyHash(record) & ~1u;
    const char* text = r_.text->bytes().data();
    const std::optional<uint32_t> first = firstWith(hash, static_cast<uint32_t>(record - text));
    const bool same = first && *first != kNoColumns && std::memcmp(text + *first + 1, record + 1, 38) == 0;
    values_.push_back(hash | (same ? 1u : 0u));
}

void DuplicateKeys::addChecked(const ParsedEntry& e) {
    if (!hasDuplicateKey(e)) return;
    const uint32_t hash = duplicateKeyHash(r_, e) & ~1u;
    // An IAT entry's columns 2-39 do not hold its key: no entry is marked as repeating them.
    firstWith(hash, e.iat ? kNoColumns : r_.lines.start(static_cast<size_t>(e.line - 1)));
    values_.push_back(hash);
}

namespace {

// The groups of the entries that have a key; when every entry has one (a key
// for each row), the rows are not read to find out.
KeyGroups keyGroups(const AnalysisResult& r, std::vector<uint32_t>&& keys) {
    return withKeyReader(r, [&](const auto& read) {
        if (keys.size() == r.entries.size())
            return groupWith(
                read, r, [](size_t) { return true; }, std::move(keys));
        const auto takesPart = [&](size_t row) { return hasDuplicateKey(r.entries[row]); };
        return groupWith(read, r, takesPart, std::move(keys));
    });
}

}  // namespace

void checkDuplicates(const AnalysisResult& r, std::vector<uint32_t>&& keys, IssueSink& add) {
    const KeyGroups groups = keyGroups(r, std::move(keys));
    for (const auto& [at, size] : groups.spans) {
        std::u16string joined;
        for (uint32_t k = at; k < at + size; ++k) {
            // The rows lie far apart in a group of a payee met all through the file.
            if (k + 16 < at + size) __builtin_prefetch(&r.entries[groups.rows[k + 16]]);
            if (k > at) joined += u", ";
            appendDecimal(joined, r.entries[groups.rows[k]].line);
        }
        add.add(issue::POSSIBLE_DUPLICATE, {joined}, r.entries[groups.rows[at + 1]].line);
    }
}

}  // namespace quillmere

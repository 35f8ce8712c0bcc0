// Record splitting: one pass over a text's bytes or its UTF-16 units finds the
// records, the line ending in use and the records holding units outside
// printable ASCII. It serves both the views the tools read (splitRecords) and
// the compact table of a held text (splitLines).
#include "quillmere/split.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "issue_sink.hpp"
#include "quillmere/lanes.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere {

std::u16string_view lineEndingName(LineEnding e) {
    switch (e) {
        case LineEnding::CRLF: return u"CRLF";
        case LineEnding::LF: return u"LF";
        case LineEnding::CR: return u"CR";
        case LineEnding::None: break;
    }
    return u"none";
}

namespace {

constexpr size_t kRecord = static_cast<size_t>(RECORD_LENGTH);

template <class Unit>
bool printable(Unit c) {
    const auto u = static_cast<std::make_unsigned_t<Unit>>(c);
    return u >= 0x20 && u <= 0x7E;
}

// Index of the first byte at or after `from` outside printable ASCII (line
// breaks among them), or `n`. Records are printable, so the scan tests sixteen
// bytes at a time (eight in a 64-bit word without SSE2) and only then each byte.
size_t findUnprintable(const char* p, size_t from, size_t n) {
    size_t i = from;
#ifdef __SSE2__
    // Signed compares: bytes from 0x80 are negative, so fail "above 0x1F".
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i high = _mm_set1_epi8(0x7F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, low), _mm_cmplt_epi8(v, high));
        const unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(ok)) ^ 0xFFFFu;
        if (bad != 0) return i + static_cast<size_t>(__builtin_ctz(bad));
    }
#else
    // Byte lanes: below 0x20 (no lane borrows once its high bit is set) or above 0x7E.
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highBits = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        const uint64_t below = ~((w | highBits) - ones * 0x20) & ~w & highBits;
        const uint64_t above = (((w & ~highBits) + ones * 0x01) | w) & highBits;
        if ((below | above) != 0) break;
    }
#endif
    for (; i < n; ++i) {
        if (!printable(p[i])) return i;
    }
    return n;
}

// The same over UTF-16 units: eight at a time with SSE2, else four in a word.
size_t findUnprintable(const char16_t* p, size_t from, size_t n) {
    size_t i = from;
#ifdef __SSE2__
    // Signed compares: units from 0x8000 are negative, so fail "above 0x1F".
    const __m128i low = _mm_set1_epi16(0x1F);
    const __m128i high = _mm_set1_epi16(0x7F);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi16(v, low), _mm_cmplt_epi16(v, high));
        const unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(ok)) ^ 0xFFFFu;
        if (bad != 0) return i + static_cast<size_t>(__builtin_ctz(bad)) / 2;
    }
#else
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        if ((lanes::below(w, 0x20) | lanes::above(w, 0x7E)) != 0) break;
    }
#endif
    for (; i < n; ++i) {
        if (!printable(p[i])) return i;
    }
    return n;
}

// Whether the 94 bytes at `p` are all printable ASCII: six vectors, the last
// overlapping the fifth (without SSE2 never, and the scan takes every record).
bool printableRecord(const char* p) {
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi8(0x1F);
    const __m128i high = _mm_set1_epi8(0x7F);
    const auto ok = [&](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return _mm_and_si128(_mm_cmpgt_epi8(v, low), _mm_cmplt_epi8(v, high));
    };
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(ok(0), ok(16)), _mm_and_si128(ok(32), ok(48))),
                                      _mm_and_si128(ok(64), ok(kRecord - 16)));
    return _mm_movemask_epi8(all) == 0xFFFF;
#else
    (void)p;
    return false;
#endif
}

template <class Unit>
bool isBreak(Unit c) {
    return c == '\r' || c == '\n';
}

// The length of the line break at `at` (CR LF counts as one break).
template <class Unit>
size_t breakLength(const Unit* p, size_t at, size_t n) {
    return p[at] == '\r' && at + 1 < n && p[at + 1] == '\n' ? 2 : 1;
}

// What the pass found besides the records.
struct SplitFacts {
    LineEnding lineEnding = LineEnding::None;
    size_t breakUnits = 0;  // 1: every line break is CR or LF alone; 2: every one is CR LF; 0: both kinds
    bool bom = false;
    bool noLineBreaks = false;
};

// Where one pass puts its records: `Out` takes each record as (start, end),
// positions in the whole text given to the pass.
//   void reserve(size_t records); void add(size_t start, size_t end); void clear();
template <class Unit, class Out>
class Splitter {
public:
    Splitter(const Unit* p, size_t n, Out& out, std::vector<uint32_t>* marks)
        : p_(p), n_(n), out_(out), marks_(marks) {}

    SplitFacts run() {
        SplitFacts facts;
        if constexpr (sizeof(Unit) == 2) {
            // Only UTF-16 text can begin with the mark; bytes are all ASCII.
            if (n_ > 0 && p_[0] == u'\uFEFF') {
                first_ = 1;
                facts.bom = true;
            }
        }
        if (!cutAtBreaks(facts)) {
            out_.clear();
            if (marks_ != nullptr) marks_->clear();
            facts.noLineBreaks = n_ - first_ > kRecord;
            cutEvery94();
        }
        return facts;
    }

private:
    // Notes record `index` as holding a unit outside printable ASCII (once).
    void mark(size_t index) {
        if (marks_ != nullptr && (marks_->empty() || marks_->back() != index)) {
            marks_->push_back(static_cast<uint32_t>(index));
        }
    }

    // Empty records are held back until a record with content follows, so
    // that trailing empty records are dropped without being placed.
    void record(size_t start, size_t end) {
        if (start == end) {
            if (held_ == 0) heldFrom_ = start;
            ++held_;
            return;
        }
        for (size_t at = heldFrom_; held_ > 0; --held_) {
            out_.add(at, at);
            at += breakLength(p_, at, n_);
        }
        out_.add(start, end);
    }

    // Whether a record of 94 printable bytes starts at `start`, followed by a
    // line break as the one of `length` units before it when that is LF or CR LF
    // (a CR alone is left to the scan, which tells it from a CR LF).
    bool wholeRecordAt(size_t start, size_t length) const {
        if (start + kRecord + length > n_ || (length == 1 && p_[start - 1] != '\n')) return false;
        const Unit* end = p_ + start + kRecord;
        const bool sameBreak = length == 1 ? end[0] == '\n' : end[0] == '\r' && end[1] == '\n';
        return sameBreak && printableRecord(reinterpret_cast<const char*>(p_ + start));
    }

    // Cuts at CR, LF and CR LF; false when the text holds no line break at all.
    bool cutAtBreaks(SplitFacts& facts) {
        // CR LF as soon as one CR is followed by LF; else LF when any LF; else CR.
        bool sawCrlf = false;
        bool sawSingle = false;  // a CR or LF alone
        bool sawLf = false;
        bool sawBreak = false;
        out_.reserve((n_ - first_) / (kRecord + 1) + 1);
        size_t start = first_;
        size_t records = 0;  // records closed so far, those held back among them
        for (size_t at = findUnprintable(p_, first_, n_); at < n_; at = findUnprintable(p_, at + 1, n_)) {
            if (!isBreak(p_[at])) {
                mark(records);
                continue;
            }
            sawBreak = true;
            record(start, at);
            ++records;
            const size_t length = breakLength(p_, at, n_);
            sawCrlf = sawCrlf || length == 2;
            sawSingle = sawSingle || length == 1;
            sawLf = sawLf || p_[at] == '\n';
            at += length - 1;
            start = at + 1;
            if constexpr (sizeof(Unit) == 1) {
                // Records of 94 printable bytes, each ended by a break like this
                // one (LF or CR LF), are taken without a scan for their ends.
                for (; wholeRecordAt(start, length); ++records) {
                    record(start, start + kRecord);
                    start += kRecord + length;
                }
                at = start - 1;
            }
        }
        if (!sawBreak) return false;
        facts.lineEnding = sawCrlf ? LineEnding::CRLF : sawLf ? LineEnding::LF : LineEnding::CR;
        facts.breakUnits = !sawCrlf ? 1 : !sawSingle ? 2 : 0;
        record(start, n_);
        return true;
    }

    // A text without line breaks: a record every 94 units (the last may be shorter).
    void cutEvery94() {
        out_.reserve((n_ - first_) / kRecord + 1);
        for (size_t pos = first_; pos < n_; pos += kRecord) out_.add(pos, std::min(pos + kRecord, n_));
        for (size_t at = findUnprintable(p_, first_, n_); at < n_;) {
            const size_t index = (at - first_) / kRecord;
            mark(index);
            at = findUnprintable(p_, first_ + (index + 1) * kRecord, n_);
        }
    }

    const Unit* p_;
    size_t n_;
    Out& out_;
    std::vector<uint32_t>* marks_;
    size_t first_ = 0;     // past the byte-order mark, when there is one
    size_t heldFrom_ = 0;  // the start of the first empty record held back
    size_t held_ = 0;      // empty records held back
};

// Records as views into the text, for splitRecords.
struct ViewsOut {
    const char16_t* base;
    std::vector<std::u16string_view>& lines;
    void reserve(size_t records) { lines.reserve(records); }
    void add(size_t start, size_t end) { lines.emplace_back(base + start, end - start); }
    void clear() { lines.clear(); }
};

// The records that start at or after `from`: one more than the line breaks
// there (CR, LF and CR LF each one). Counted only when a text of short
// records outgrows the first estimate, so the table then grows once, to its
// final size, instead of doubling past it.
template <class Unit>
size_t recordsFrom(const Unit* p, size_t from, size_t n) {
    size_t breaks = 0;
    for (size_t i = from; i < n; ++i) {
        breaks += p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')) ? 1 : 0;
    }
    return breaks + 1;
}

// Records as starts in a line table, for splitLines.
template <class Unit>
struct TableOut {
    const Unit* p;
    size_t n;
    LineTable& table;
    size_t count = 0;
    size_t lastEnd = 0;
    void reserve(size_t records) { table.reserve(records); }
    void add(size_t start, size_t end) {
        if (count == table.room()) table.reserve(count + recordsFrom(p, start, n));
        table.push(static_cast<uint32_t>(start));
        ++count;
        lastEnd = end;
    }
    void clear() {
        table = LineTable();
        count = 0;
        lastEnd = 0;
    }
};

template <class Unit>
SplitLines splitHeld(const Unit* p, size_t n, const AchText& text) {
    SplitLines out;
    TableOut<Unit> table{p, n, out.lines};
    const SplitFacts facts = Splitter<Unit, TableOut<Unit>>(p, n, table, &out.unprintable).run();
    const bool breaks = !facts.noLineBreaks && facts.lineEnding != LineEnding::None;
    out.lines.close(static_cast<uint32_t>(table.lastEnd), breaks ? facts.breakUnits : 0, breaks, &text);
    out.lineEnding = facts.lineEnding;
    out.bom = facts.bom;
    out.noLineBreaks = facts.noLineBreaks;
    return out;
}

SplitResult split(std::u16string_view text, std::vector<uint32_t>* marks) {
    SplitResult out;
    ViewsOut views{text.data(), out.lines};
    const SplitFacts facts = Splitter<char16_t, ViewsOut>(text.data(), text.size(), views, marks).run();
    out.lineEnding = facts.lineEnding;
    if (facts.bom) out.issues.push_back(issueOf(issue::BOM, std::u16string(issue::BOM.message), 1));
    if (facts.noLineBreaks) {
        out.issues.push_back(issueOf(issue::NO_LINE_BREAKS, std::u16string(issue::NO_LINE_BREAKS.message)));
    }
    return out;
}

}  // namespace

SplitResult splitRecords(std::u16string_view text) { return split(text, nullptr); }

SplitResult splitRecords(std::u16string_view text, std::vector<uint32_t>& unprintable) {
    unprintable.clear();
    return split(text, &unprintable);
}

SplitLines splitLines(const AchText& text) {
    if (text.isAscii()) return splitHeld(text.bytes().data(), text.size(), text);
    return splitHeld(text.units().data(), text.size(), text);
}

// ---- The line table ------------------------------------------------------------

size_t LineTable::nextOtherLength(size_t from, uint32_t length) const {
    const size_t n = size();
    size_t i = from;
    if (breaks_ && breakUnits_ != 0 && n > 0) {
        // Every record but the last ends one line break before the next starts.
        const uint32_t step = length + breakUnits_;
        while (i + 1 < n && starts_[i + 1] - starts_[i] == step) ++i;
    }
    while (i < n && this->length(i) == length) ++i;
    return i;
}

void LineTable::close(uint32_t lastEnd, uint32_t breakUnits, bool breaks, const AchText* text) {
    if (!starts_.empty()) starts_.push_back(lastEnd);
    breakUnits_ = breakUnits;
    breaks_ = breaks;
    text_ = text;
}

}  // namespace quillmere

/*
 * Builds ACH text for the benchmarks in three ways: from nothing, by damaging a generated file,
 * and by repeating the batches of an existing one. Each record is 94 characters plus a line feed,
 * so sizes are computed at 95 bytes a line. Figures flow upward as records are written: entries
 * add to a batch's totals, these go into its Batch Control, and their sum closes the file in the
 * File Control. The random choices start from fixed seeds, so equal arguments give equal text.
 */
#include "generate.hpp"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace quillmere::bench {

namespace {

// The hash fields are ten digits wide, so sums keep only their last ten digits. This does happen:
// 5000 entries averaging about 11 million each sum to some 56 billion.
constexpr int64_t HASH_MOD = 10'000'000'000LL;
constexpr int64_t ENTRIES_PER_BATCH = 5000;
constexpr std::string_view ODFI = "02100002";

// Each ninth digit is a valid check digit: for 021000021, 3*0 + 7*(2+2) + (1+1) = 30, a multiple
// of ten. Entries pick by remainder of the list's size, so adding or reordering items changes the
// generated files.
const std::array<std::string_view, 6> ROUTINGS = {"021000021", "111000614", "321070780",
                                                  "071000013", "121000358", "026009593"};
const std::array<std::string_view, 8> NAMES = {"MARIA GONZALEZ", "JAMES OKAFOR",    "LINDA KOWALSKI", "ROBERT NGUYEN",
                                               "AISHA RAHMAN",   "TOMAS LINDQVIST", "GRACE OYELARAN", "HENRY MATSUDA"};

// A small deterministic generator (SplitMix64), the same sequence on every machine.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
};

// Builds one record field by field; `finish` pads to 94 and adds the line end.
struct Record {
    std::string text;
    // Cuts a longer text and blank-fills a shorter one, so the field is exactly `width` characters
    // and later columns stay in place.
    Record& left(std::string_view v, size_t width) {
        text.append(v.substr(0, width));
        text.append(width - std::min(width, v.size()), ' ');
        return *this;
    }
    // Here `width` is only a minimum: a number with more digits is not cut and would push the
    // later fields to the right, so callers must pass values that fit.
    Record& num(int64_t v, size_t width) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(width), static_cast<long long>(v));
        text.append(buf);
        return *this;
    }
    Record& raw(std::string_view v) {
        text.append(v);
        return *this;
    }
    void finish(std::string& out) {
        text.resize(94, ' ');
        out.append(text);
        out.push_back('\n');
    }
};

// Used at both levels: a batch's totals are gathered here, then added to the file's. The hash is
// reduced at each addition to stay within its field.
struct Totals {
    int64_t count = 0, hash = 0, debit = 0, credit = 0;
    void add(const Totals& t) {
        count += t.count;
        hash = (hash + t.hash) % HASH_MOD;
        debit += t.debit;
        credit += t.credit;
    }
};

void fileHeader(std::string& out) {
    Record{}
        .raw("101 021000021")
        .raw("1234567890")
        .raw("261201")
        .raw("0915")
        .raw("A094101")
        .left("JPMORGAN CHASE", 23)
        .left("ACME WIDGETS INC", 23)
        .left("", 8)
        .finish(out);
}

void batchHeader(std::string& out, int64_t number) {
    Record{}
        .raw("5220")
        .left("ACME WIDGETS INC", 16)
        .left("", 20)
        .raw("1234567890")
        .raw("PPD")
        .left("PAYROLL", 10)
        .left("", 6)
        .raw("991231")
        .left("", 3)
        .raw("1")
        .raw(ODFI)
        .num(number, 7)
        .finish(out);
}

void batchControl(std::string& out, int64_t number, const Totals& t) {
    Record{}
        .raw("8220")
        .num(t.count, 6)
        .num(t.hash, 10)
        .num(t.debit, 12)
        .num(t.credit, 12)
        .raw("1234567890")
        .left("", 19)
        .left("", 6)
        .raw(ODFI)
        .num(number, 7)
        .finish(out);
}

void fileControl(std::string& out, int64_t batches, int64_t blocks, const Totals& t) {
    Record{}
        .raw("9")
        .num(batches, 6)
        .num(blocks, 6)
        .num(t.count, 8)
        .num(t.hash, 10)
        .num(t.debit, 12)
        .num(t.credit, 12)
        .finish(out);
}

}  // namespace

std::string generateValid(int64_t records) {
    // Records: header, control, padding; per batch header + control; per entry 1 or 2.
    std::string out;
    // Before padding the text has at most `records` - 1 lines once a batch is written, and padding
    // adds at most nine, so the ten spare lines avoid a reallocation.
    out.reserve(static_cast<size_t>(records + 10) * 95);
    Rng rng{42};
    fileHeader(out);
    int64_t lines = 1, batches = 0, trace = 0;
    Totals file;
    // Four lines must still fit: batch header, one entry, Batch Control and File Control. A batch
    // is therefore never empty; with `records` of 5 or less there is none at all, just header,
    // File Control and padding.
    while (lines + 4 < records) {
        ++batches;
        batchHeader(out, batches);
        ++lines;
        Totals batch;
        for (int64_t i = 0; i < ENTRIES_PER_BATCH && lines + 3 < records; ++i) {
            // One draw per entry drives routing, amount, name and addenda through different
            // shifts, so the sequence does not depend on which entries get an addenda.
            const uint64_t r = rng.next();
            const std::string_view routing = ROUTINGS[r % ROUTINGS.size()];
            const int64_t amount = 100 + static_cast<int64_t>((r >> 8) % 500000);
            // About one entry in ten, and only if the second line leaves room for both control
            // records.
            const bool withAddenda = (r >> 40) % 10 == 0 && lines + 4 < records;
            ++trace;
            char account[24], id[24];
            // Taken from the trace count, so no two entries share an account.
            std::snprintf(account, sizeof account, "%012lld", static_cast<long long>(trace));
            std::snprintf(id, sizeof id, "EMP%07lld", static_cast<long long>(trace));
            Record{}
                .raw("622")
                .raw(routing.substr(0, 8))
                .raw(routing.substr(8))
                .left(account, 17)
                .num(amount, 10)
                .left(id, 15)
                .left(NAMES[(r >> 20) % NAMES.size()], 22)
                .raw("  ")
                .raw(withAddenda ? "1" : "0")
                .raw(ODFI)
                .num(trace, 7)
                .finish(out);
            ++lines;
            batch.count += 1;
            // The hash adds the first eight routing digits, without the check digit; 02100002
            // counts as 2100002.
            batch.hash = (batch.hash + std::stoll(std::string(routing.substr(0, 8)))) % HASH_MOD;
            // Every entry is a 622 credit, so the debit total stays 0, in keeping with the
            // credits-only class 220 in the batch records.
            batch.credit += amount;
            if (withAddenda) {
                Record{}
                    .raw("705")
                    .left("INV " + std::to_string(trace) + " NET30", 80)
                    .num(1, 4)
                    .num(trace, 7)
                    .finish(out);
                ++lines;
                batch.count += 1;
            }
        }
        batchControl(out, batches, batch);
        ++lines;
        file.add(batch);
    }
    ++lines;  // the File Control
    // Rounds up, counting the File Control but not yet the padding: 9 lines give (9 + 9) / 10 = 1
    // block, and the loop below then adds one line of nines.
    const int64_t blocks = (lines + 9) / 10;
    fileControl(out, batches, blocks, file);
    for (; lines % 10 != 0; ++lines) out.append(std::string(94, '9')).push_back('\n');
    return out;
}

std::string generateBroken(int64_t records) {
    // Start from a valid file and damage records in a fixed pattern, so that
    // most records carry several findings (bad characters, lower case, check
    // digits, amounts, codes, duplicated traces, short lines).
    std::string text = generateValid(records);
    Rng rng{7};
    size_t pos = 0;
    int64_t line = 0;
    std::string out;
    out.reserve(text.size());
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string rec = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        // Drawn for every line, damaged or not, so a record's damage depends on its line number
        // alone.
        const uint64_t r = rng.next();
        if (rec[0] == '6') {
            rec[11] = static_cast<char>('0' + (rec[11] - '0' + 1) % 10);  // wrong check digit
            if (r % 3 == 0) rec[31] = ' ';                                // amount with a blank
            if (r % 4 == 0) rec.replace(1, 2, "99");                      // unknown transaction code
            if (r % 5 == 0) rec.replace(54, 4, "jane");                   // lower-case receiver name
            // Eight characters from index 86 cover the last bank digit as well as the seven
            // sequence digits.
            if (r % 7 == 0) rec.replace(86, 8, "00000001");               // duplicate / unordered trace
            if (r % 11 == 0) rec[5] = '\t';                               // a tab
            // Must stay the last change: `replace` at index 86 would throw on a record already cut
            // to 80 characters.
            if (r % 13 == 0) rec.resize(80);                              // stripped trailing spaces
        } else if (rec[0] == '8') {
            rec.replace(10, 10, "0000000000");  // wrong hash
        } else if (rec[0] == '5') {
            rec.replace(69, 6, "991235");  // invalid effective date
        }
        out.append(rec).push_back('\n');
    }
    return out;
}

}  // namespace quillmere::bench

namespace quillmere::bench {

namespace {

// The records of `text` (LF or CR LF line ends), each cut or blank-filled to 94 characters.
std::vector<std::string> recordsOf(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line feed still counts; `pos` then passes the end and stops the
        // loop.
        if (end == std::string_view::npos) end = text.size();
        std::string rec(text.substr(pos, end - pos));
        if (!rec.empty() && rec.back() == '\r') rec.pop_back();
        if (!rec.empty()) {
            rec.resize(94, ' ');
            out.push_back(std::move(rec));
        }
        pos = end + 1;
    }
    return out;
}

// Columns [from, from + width) (1-based) of `rec` as a number; 0 when not all digits.
int64_t numberAt(const std::string& rec, size_t from, size_t width) {
    int64_t v = 0;
    for (size_t i = from - 1; i < from - 1 + width; ++i) {
        if (rec[i] < '0' || rec[i] > '9') return 0;
        v = v * 10 + (rec[i] - '0');
    }
    return v;
}

// Writes `v` zero-filled into columns [from, from + width) (1-based) of `rec`.
void putNumber(std::string& rec, size_t from, size_t width, int64_t v) {
    // As with `num`, a value wider than `width` would lengthen the record.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(width), static_cast<long long>(v));
    rec.replace(from - 1, width, buf);
}

bool isPadding(const std::string& rec) { return rec.find_first_not_of('9') == std::string::npos; }

}  // namespace

std::string repeatBatches(std::string_view source, size_t bytes, bool distinctAccounts) {
    const std::vector<std::string> records = recordsOf(source);
    std::vector<std::string> body;
    std::string header;
    for (const std::string& rec : records) {
        if (rec[0] == '1' && header.empty()) {
            header = rec;
        } else if (rec[0] == '9') {
            // Lines of nines are skipped, but the first real File Control ends the collecting; its
            // figures are dropped and computed anew.
            if (!isPadding(rec)) break;
        } else if (!header.empty()) {
            body.push_back(rec);
        }
    }
    std::string out;
    out.reserve(bytes + 2 * 95);
    out.append(header).push_back('\n');
    int64_t lines = 1, batches = 0, trace = 0, account = 0;
    Totals file;
    const size_t copyBytes = body.size() * 95;
    // Only whole copies are written, leaving room for the File Control. With 4 body records (380
    // bytes) and `bytes` 1000, two copies fit: 95 + 760 + 95 = 950. Padding may go past `bytes`.
    while (!body.empty() && out.size() + copyBytes + 95 <= bytes) {
        // Copies each record, so `body` keeps its original text for the next round.
        for (std::string rec : body) {
            switch (rec[0]) {
                case '5': putNumber(rec, 88, 7, ++batches); break;
                case '6':
                    putNumber(rec, 88, 7, ++trace);
                    if (distinctAccounts) {
                        char buf[24];
                        // Left-aligned over all 17 account columns, so both variants have the same
                        // length.
                        std::snprintf(buf, sizeof buf, "%-17lld", static_cast<long long>(++account));
                        rec.replace(12, 17, buf);
                    }
                    break;
                case '7':
                    // Repeats the number of the entry just written, which must come before its
                    // addenda; other addenda types keep these columns.
                    if (rec.compare(1, 2, "05") == 0) putNumber(rec, 88, 7, trace);
                    break;
                case '8':
                    putNumber(rec, 88, 7, batches);
                    // The copied control figures still hold, since renumbering touches neither
                    // record counts, routing numbers nor amounts. A field that is not all digits
                    // adds 0.
                    file.add(
                        {numberAt(rec, 5, 6), numberAt(rec, 11, 10), numberAt(rec, 21, 12), numberAt(rec, 33, 12)});
                    break;
                default: break;
            }
            out.append(rec).push_back('\n');
            ++lines;
        }
    }
    ++lines;  // the File Control
    fileControl(out, batches, (lines + 9) / 10, file);
    for (; lines % 10 != 0; ++lines) out.append(std::string(94, '9')).push_back('\n');
    return out;
}

}  // namespace quillmere::bench

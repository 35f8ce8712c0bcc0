// Checks of Entry Detail and addenda records.
#include "validate_entries.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine_util.hpp"
#include "quillmere/codes.hpp"
#include "validate_headers.hpp"

namespace quillmere {

namespace {

// Columns 4-12 (RDFI and check digit) under the RDFI's label, and under the
// label of the routing-number findings.
struct RoutingFields {
    FieldDef rdfiWide;
    FieldDef routingWide;
};

const RoutingFields& routingFields() {
    static const RoutingFields f = [] {
        const FieldDef& rdfi = field<ENTRY_DETAIL, u"rdfiId">();
        FieldDef wide{rdfi.key, rdfi.label, rdfi.start, field<ENTRY_DETAIL, u"checkDigit">().end, rdfi.type};
        FieldDef routing = wide;
        routing.label = issue::ROUTING_NUMBER_LABEL;
        return RoutingFields{wide, routing};
    }();
    return f;
}

// Whether `s` holds a unit other than a letter, digit, blank or hyphen.
bool hasUnusualChar(std::u16string_view s) {
#ifdef __SSE2__
    if (s.size() >= 8) {
        return !vec::all(s, [](__m128i v) {
            const __m128i letter = vec::within(_mm_or_si128(v, vec::splat(0x20)), u'a', u'z');
            const __m128i mark =
                _mm_or_si128(_mm_cmpeq_epi16(v, vec::splat(u' ')), _mm_cmpeq_epi16(v, vec::splat(u'-')));
            return _mm_or_si128(_mm_or_si128(letter, vec::within(v, u'0', u'9')), mark);
        });
    }
#endif
    return lanes::any(s, [](uint64_t w) {
        const uint64_t usual = lanes::within(w | (lanes::kOnes * 0x20), u'a', u'z') | lanes::within(w, u'0', u'9') |
                               lanes::within(w, u' ', u' ') | lanes::within(w, u'-', u'-');
        return ~usual & lanes::kHigh;
    });
}

// The rows of transactionCodes(), and for each two-digit number the index of
// its row (kUnlisted when none), made once at start-up (the table itself is
// made on its first use, whenever that is).
const TransactionCode* const kCodeRows = transactionCodes().data();
const std::array<uint8_t, 100> kCodeIndexByNumber = [] {
    std::array<uint8_t, 100> index{};
    index.fill(ParsedEntry::kUnlisted);
    const auto& codes = transactionCodes();
    for (size_t k = 0; k < codes.size(); ++k) {
        index[static_cast<size_t>((codes[k].code[0] - u'0') * 10 + (codes[k].code[1] - u'0'))] =
            static_cast<uint8_t>(k);
    }
    return index;
}();

// Index in transactionCodes() of a code as written; kUnlisted when it is not listed.
uint8_t transactionCodeIndex(std::u16string_view code) {
    if (!isDigitsN(code, 2)) return ParsedEntry::kUnlisted;
    return kCodeIndexByNumber[static_cast<size_t>((code[0] - u'0') * 10 + (code[1] - u'0'))];
}

// The transaction code against the table, the batch type and the SEC code;
// sets `txIndex` and gives the code's row (null when unlisted).
const TransactionCodeInfo* checkTransactionCode(const ParsedRecord& rec, ParsedEntry& e, const BatchContext& batch,
                                                IssueSink& add) {
    const FieldDef& transactionCodeField = field<ENTRY_DETAIL, u"transactionCode">();
    const int32_t line = rec.line;
    e.txIndex = transactionCodeIndex(rec.raw(transactionCodeField));
    const TransactionCodeInfo* tx = e.tx();
    if (!tx) {
        add.add(issue::TRANSACTION_CODE, {rec.raw(transactionCodeField)}, line, &transactionCodeField);
        return nullptr;
    }
    const std::u16string_view tc = rec.value(transactionCodeField);
    const bool debit = tx->direction == TransactionDirection::Debit;
    if (batch.creditClass && debit) {
        add.add(issue::DEBIT_IN_CREDIT_BATCH, {tc}, line, &transactionCodeField);
    }
    if (batch.debitClass && !debit) {
        add.add(issue::CREDIT_IN_DEBIT_BATCH, {tc}, line, &transactionCodeField);
    }
    if (!debit && batch.debitOnly) {
        add.add(issue::CREDIT_NOT_ALLOWED, {batch.sec, tc}, line, &transactionCodeField);
    }
    if (tx->kind == TransactionKind::Return) {
        add.add(issue::RETURN_CODE, {tc}, line, &transactionCodeField);
    }
    return tx;
}

// The receiving routing number; an 8-digit RDFI goes into the batch's entry hash.
void checkRouting(const ParsedRecord& rec, EntryRun& run, IssueSink& add) {
    const FieldDef& rdfiIdField = field<ENTRY_DETAIL, u"rdfiId">();
    const FieldDef& checkDigitField = field<ENTRY_DETAIL, u"checkDigit">();
    const std::u16string_view rdfi = rec.raw(rdfiIdField);
    const std::u16string_view cd = rec.raw(checkDigitField);
    const std::optional<int64_t> rdfiNumber = digitsValue(rdfi, 8);
    if (rdfiNumber) run.entryHash = (run.entryHash + *rdfiNumber) % HASH_MOD;
    if (!rdfiNumber || !isDigitsN(cd, 1)) {
        add.add(issue::RDFI_ID, {rdfi, cd}, rec.line, &routingFields().rdfiWide);
    } else {
        const int expected = abaCheckDigitOfDigits(rdfi.data());
        if (expected != cd.front() - u'0') {
            add.add(issue::ROUTING_CHECK_DIGIT, {rdfi, cd, IssueArg::decimal(expected)}, rec.line,
                    &routingFields().routingWide);
        }
    }
}

// The account number of the entry's layout (columns 40-74 of an IAT entry,
// else the DFI Account Number): present, of usual characters, left-justified.
void checkAccount(const ParsedRecord& rec, IssueSink& add) {
    const FieldDef& f = rec.layout == &ENTRY_DETAIL_IAT ? field<ENTRY_DETAIL_IAT, u"dfiAccountNumber">()
                                                        : field<ENTRY_DETAIL, u"dfiAccountNumber">();
    const int32_t line = rec.line;
    const std::u16string_view raw = rec.raw(f);
    if (trimsToEmpty(raw)) {
        add.add(issue::ACCOUNT_BLANK, line, &f);
    } else if (hasUnusualChar(raw)) {
        add.add(issue::ACCOUNT_CHARS, line, &f);
    } else if (raw.front() == u' ') {
        add.add(issue::ACCOUNT_ALIGN, line, &f);
    }
}

// The amount; sets `amount`. `tx` is the entry's code row (null when unlisted).
void checkAmount(const ParsedRecord& rec, ParsedEntry& e, const TransactionCodeInfo* tx, IssueSink& add) {
    const FieldDef& amountField = field<ENTRY_DETAIL, u"amount">();
    const int32_t line = rec.line;
    const std::u16string_view raw = rec.raw(amountField);
    const std::optional<int64_t> amount = digitsValue(raw, 10);
    if (!amount) {
        add.add(issue::AMOUNT_FORMAT, {raw}, line, &amountField);
        return;
    }
    e.amount = *amount;
    if (!tx) return;
    const TransactionKind kind = tx->kind;
    if ((kind == TransactionKind::Prenote || kind == TransactionKind::Zero) && e.amount != 0) {
        add.add(issue::PRENOTE_AMOUNT, {rec.value(field<ENTRY_DETAIL, u"transactionCode">()), tx->label}, line,
                &amountField);
    }
    if (kind == TransactionKind::Live && e.amount == 0) {
        add.add(issue::ZERO_AMOUNT, line, &amountField);
    }
}

// The Addenda Record Indicator, and the addenda a zero-dollar remittance needs.
void checkIndicator(const ParsedRecord& rec, const TransactionCodeInfo* tx, IssueSink& add) {
    const FieldDef& f = field<ENTRY_DETAIL, u"addendaIndicator">();
    const int32_t line = rec.line;
    const std::u16string_view raw = rec.raw(f);
    if (raw != u"0" && raw != u"1") {
        add.add(issue::ADDENDA_INDICATOR, {raw}, line, &f);
    }
    if (tx && tx->kind == TransactionKind::Zero && raw != u"1") {
        add.add(issue::ZERO_NEEDS_ADDENDA, line, &f);
    }
}

// The trace number's form, its ODFI prefix, its order and its uniqueness in the file.
void checkTrace(const ParsedRecord& rec, const ParsedEntry& entry, const BatchContext& context, EntryRun& run,
                IssueSink& add) {
    const FieldDef& f = field<ENTRY_DETAIL, u"traceNumber">();
    const int32_t line = rec.line;
    const std::u16string_view trace = rec.raw(f);
    const int64_t previous = run.previousTrace;
    run.previousTrace = -1;
    const std::optional<int64_t> traceNumber = digitsValue(trace, 15);
    if (!traceNumber) {
        add.add(issue::TRACE_FORMAT, {trace}, line, &f);
        return;
    }
    const int64_t number = *traceNumber;
    run.previousTrace = number;
    const std::u16string_view odfi = context.odfi;
    if (!odfi.empty() && !sameUnits(trace.substr(0, 8), odfi)) {
        add.add(issue::TRACE_ODFI, {odfi, trace.substr(0, 8)}, line, &f);
    }
    if (previous >= 0 && number <= previous) {
        add.add(issue::TRACE_ORDER, line, &f);
    }
    const auto row = static_cast<uint32_t>(&entry - run.entries->data());
    if (const std::optional<uint32_t> firstRow = run.traceSeen.findOrAdd(number, row)) {
        add.add(issue::TRACE_DUPLICATE, {trace, IssueArg::decimal((*run.entries)[*firstRow].line)}, line, &f);
    }
}

// ---- entries held as bytes ----

// Eight bytes of a record as one word (the first byte in the low byte).
uint64_t wordAt(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The value of eight ASCII digits in one word (the first digit in the low
// byte): pairs, then fours, then the eight, each step one multiply.
uint64_t eightDigits(uint64_t w) {
    w -= 0x3030303030303030ULL;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFULL;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFULL;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFFULL;
}

// The check digit for each weighted sum of eight digits (at most 9 * 32).
constexpr std::array<uint8_t, 289> kCheckDigitOfSum = [] {
    std::array<uint8_t, 289> digits{};
    for (size_t sum = 0; sum < digits.size(); ++sum) digits[sum] = static_cast<uint8_t>((10 - sum % 10) % 10);
    return digits;
}();

// abaCheckDigit of eight ASCII digits in one word: the digits of each weight
// (3, 7, 1, 3, 7, 1, 3, 7 from the left) summed by one multiply that gathers
// a word's bytes into its top byte (no sum passes 255).
int abaCheckDigitOfWord(uint64_t w) {
    constexpr uint64_t kSum = 0x0101010101010101ULL;
    const uint64_t d = w - 0x3030303030303030ULL;
    const uint64_t threes = ((d & 0x00FF0000FF0000FFULL) * kSum) >> 56;
    const uint64_t sevens = ((d & 0xFF0000FF0000FF00ULL) * kSum) >> 56;
    const uint64_t ones = ((d & 0x0000FF0000FF0000ULL) * kSum) >> 56;
    return kCheckDigitOfSum[3 * threes + 7 * sevens + ones];
}

#ifdef __SSE2__
__m128i loadAt(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i splat(char c) { return _mm_set1_epi8(c); }
// The bytes from `lo` to `hi`, as all ones: the distance from `lo` (wrapping)
// less hi - lo (saturating at zero) is zero exactly for them.
__m128i bytesWithin(__m128i v, char lo, char hi) {
    const __m128i over = _mm_subs_epu8(_mm_sub_epi8(v, splat(lo)), splat(static_cast<char>(hi - lo)));
    return _mm_cmpeq_epi8(over, _mm_setzero_si128());
}
__m128i digitBytes(__m128i v) { return bytesWithin(v, '0', '9'); }
__m128i blankBytes(__m128i v) { return _mm_cmpeq_epi8(v, splat(' ')); }
// What an account number may hold without a finding: letters, digits, blanks, hyphens.
__m128i accountBytes(__m128i v, __m128i digits) {
    const __m128i letter = bytesWithin(_mm_or_si128(v, splat(0x20)), 'a', 'z');
    return _mm_or_si128(_mm_or_si128(letter, digits), _mm_or_si128(blankBytes(v), _mm_cmpeq_epi8(v, splat('-'))));
}
// Printable ASCII up to the grave accent: no lower case (nor the four signs
// after "z", which the full checks accept; such a record takes them).
__m128i plainBytes(__m128i v) { return bytesWithin(v, ' ', '`'); }
// Lanes `from` to `to` (0-based, within sixteen) as all ones.
__m128i lanes(int from, int to) {
    alignas(16) std::array<char, 16> bytes{};
    for (int k = from; k <= to; ++k) bytes[static_cast<size_t>(k)] = -1;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// Whether the bytes of an Entry Detail have the form every check of the entry
// wants, read in six vectors (bytes 0, 16, 32, 48, 64 and 78 on; the last
// overlaps the fifth): digits in columns 2-12, 30-39 and 79-94; account
// characters in 13-29, the first not a blank; printable and no lower case in
// 40-78. Each vector's test is widened where its other test holds for those
// bytes too (digits are account characters and printable), so that one
// vector of all six tests holds every byte's answer. The whole record is then
// printable ASCII (column 1 is the "6"), so the blank is the only white space
// in it. `nameBits` are the receiver name's bytes from byte 48 on (none when
// the name may be blank), of which one must not be a blank.
bool hasCleanForm(const char* rec, uint32_t nameBits) {
    static const __m128i accountA = lanes(12, 15), accountB = lanes(0, 12), plainC = lanes(7, 15), first = lanes(0, 0);
    const __m128i a = loadAt(rec), b = loadAt(rec + 16), c = loadAt(rec + 32);
    const __m128i d = loadAt(rec + 48), e = loadAt(rec + 64), f = loadAt(rec + 78);
    const __m128i digitsA = digitBytes(a), digitsB = digitBytes(b);
    const __m128i okA = _mm_or_si128(_mm_or_si128(digitsA, first), _mm_and_si128(accountBytes(a, digitsA), accountA));
    const __m128i okB = _mm_or_si128(digitsB, _mm_and_si128(accountBytes(b, digitsB), accountB));
    const __m128i okC = _mm_or_si128(digitBytes(c), _mm_and_si128(plainBytes(c), plainC));
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_and_si128(okA, okB), _mm_and_si128(okC, digitBytes(f))),
                                      _mm_and_si128(plainBytes(d), plainBytes(e)));
    if (_mm_movemask_epi8(all) != 0xFFFF || rec[12] == ' ') return false;
    if (nameBits == 0) return true;
    const auto blank = static_cast<uint32_t>(_mm_movemask_epi8(blankBytes(d))) |
                       static_cast<uint32_t>(_mm_movemask_epi8(blankBytes(e))) << 16;
    return (~blank & nameBits) != 0;
}
#else
bool hasCleanForm(const char*, uint32_t) { return false; }  // every entry takes the full checks
#endif

// Whether the transaction code `tx` raises nothing in this batch (of a
// direction the batch allows, not a return code), nor with this amount and
// Addenda Record Indicator.
bool quietCode(const TransactionCodeInfo& tx, const BatchContext& batch, int64_t amount, char indicator) {
    const bool debit = tx.direction == TransactionDirection::Debit;
    if ((batch.creditClass && debit) || (batch.debitClass && !debit) || (!debit && batch.debitOnly)) return false;
    switch (tx.kind) {
        case TransactionKind::Prenote: return amount == 0;
        case TransactionKind::Zero: return amount == 0 && indicator == '1';
        case TransactionKind::Live: return amount != 0;
        case TransactionKind::Return: break;
    }
    return false;
}

bool isIatAddendaType(std::u16string_view type) {
    return type.size() == 2 && type[0] == u'1' && type[1] >= u'0' && type[1] <= u'8';
}

}  // namespace

BatchContext batchContext(const ParsedRecord& header) {
    BatchContext c;
    c.sec = header.value(field<BATCH_HEADER, u"secCode">());
    c.serviceClass = header.value(field<BATCH_HEADER, u"serviceClassCode">());
    const std::u16string_view odfi = header.raw(field<BATCH_HEADER, u"originatingDfi">());
    if (isDigitsN(odfi, 8)) {
        c.odfi = odfi;
        for (size_t k = 0; k < 8; ++k) c.odfiBytes |= uint64_t{static_cast<uint8_t>(odfi[k])} << (8 * k);
    }
    c.creditClass = c.serviceClass == u"220";
    c.debitClass = c.serviceClass == u"225";
    c.ctx = c.sec == u"CTX";
    c.iat = isIatSec(c.sec);  // "iat" too: the repair upper-cases it
    c.debitOnly = isDebitOnlySec(c.sec);
    c.singleAddenda = isSingleAddendaSec(c.sec);
    // Bytes 54-75, or 58-73 in a CTX batch, counted from byte 48; none in an IAT batch.
    c.nameBits = c.iat ? 0 : c.ctx ? 0x03FFFC00u : 0x0FFFFFC0u;
    return c;
}

void validateEntry(const ParsedRecord& rec, ParsedEntry& e, const BatchContext& context, EntryRun& run,
                   IssueSink& add) {
    const TransactionCodeInfo* tx = checkTransactionCode(rec, e, context, add);
    checkRouting(rec, run, add);
    checkAccount(rec, add);
    checkAmount(rec, e, tx, add);
    const FieldDef& name =
        context.ctx ? field<ENTRY_DETAIL_CTX, u"receiverName">() : field<ENTRY_DETAIL, u"receiverName">();
    if (trimsToEmpty(rec.raw(name)) && !context.iat) {
        add.add(issue::RECEIVER_NAME, rec.line, &name);
    }
    checkIndicator(rec, tx, add);
    checkTrace(rec, e, context, run, add);
    checkLowercase(rec, entryLayout(context.sec), rec.line, add, {field<ENTRY_DETAIL, u"dfiAccountNumber">().key});
}

bool acceptCleanEntry(const char* rec, ParsedEntry& e, const BatchContext& context, EntryRun& run) {
    // The form below is the standard entry's; an IAT entry's account lies elsewhere.
    if (context.iat || !hasCleanForm(rec, context.nameBits)) return false;
    const char indicator = rec[78];
    if (indicator != '0' && indicator != '1') return false;
    const uint64_t rdfi = wordAt(rec + 3);
    if (abaCheckDigitOfWord(rdfi) != rec[11] - '0') return false;
    const uint8_t txIndex = kCodeIndexByNumber[static_cast<size_t>((rec[1] - '0') * 10 + (rec[2] - '0'))];
    if (txIndex == ParsedEntry::kUnlisted) return false;
    const auto amount = static_cast<int64_t>(eightDigits(wordAt(rec + 29)) * 100 +
                                             static_cast<uint64_t>((rec[37] - '0') * 10 + (rec[38] - '0')));
    if (!quietCode(kCodeRows[txIndex].info, context, amount, indicator)) return false;
    const uint64_t odfi = wordAt(rec + 79);
    if (!context.odfi.empty() && odfi != context.odfiBytes) return false;
    // The last seven digits: the word before them, its first byte made a "0".
    const uint64_t sequence = (wordAt(rec + 86) & ~uint64_t{0xFF}) | '0';
    const auto trace = static_cast<int64_t>(eightDigits(odfi) * 10'000'000 + eightDigits(sequence));
    if (run.previousTrace >= 0 && trace <= run.previousTrace) return false;
    // The last test: a trace not seen before is recorded by it.
    if (run.traceSeen.findOrAdd(trace, static_cast<uint32_t>(&e - run.entries->data()))) return false;
    // The code and the amount share one word of the row: set in a copy and
    // stored as a whole, not merged into the row in memory piece by piece.
    ParsedEntry filled = e;
    filled.txIndex = txIndex;
    filled.amount = amount;
    e = filled;
    run.previousTrace = trace;
    run.entryHash += static_cast<int64_t>(eightDigits(rdfi));  // both below HASH_MOD, so the sum is below twice it
    if (run.entryHash >= HASH_MOD) run.entryHash -= HASH_MOD;
    return true;
}

bool acceptCleanAddenda(const char* a, const char* entry, uint32_t n, const BatchContext& context) {
    if (entry[78] == '0' || a[1] != '0' || a[2] != '5' || context.ctx || (n > 1 && context.singleAddenda)) {
        return false;
    }
    uint32_t sequence = 0;
    for (size_t k = 83; k < 87; ++k) {
        if (a[k] < '0' || a[k] > '9') return false;
        sequence = sequence * 10 + static_cast<uint32_t>(a[k] - '0');
    }
    return sequence == n && std::memcmp(a + 87, entry + 87, 7) == 0;
}

void validateAddenda(const ParsedAddenda& a, const ParsedRecord& entry, uint32_t n, const BatchContext& context,
                     IssueSink& add) {
    const int32_t line = a.line;
    const std::u16string_view sec = context.sec;
    if (entry.raw(field<ENTRY_DETAIL, u"addendaIndicator">()) == u"0") {
        add.add(issue::UNEXPECTED_ADDENDA, line);
    }
    const std::u16string_view type = a.value(field<ADDENDA_05, u"addendaTypeCode">());
    if (type == u"05" && a.layout == &ADDENDA_05) {
        if (n > 1 && context.singleAddenda) {
            add.add(issue::TOO_MANY_ADDENDA, {sec}, line);
        }
        const auto sequence = toInt(a.value(field<ADDENDA_05, u"addendaSequenceNumber">()));
        if (!sequence || *sequence != static_cast<int64_t>(n)) {
            add.add(
                issue::ADDENDA_SEQUENCE,
                {IssueArg::decimal(static_cast<int64_t>(n), 4), a.raw(field<ADDENDA_05, u"addendaSequenceNumber">())},
                line, &field<ADDENDA_05, u"addendaSequenceNumber">());
        }
        const std::u16string_view expect = entry.raw(field<ENTRY_DETAIL, u"traceNumber">()).substr(8);
        if (a.raw(field<ADDENDA_05, u"entryDetailSequenceNumber">()) != expect) {
            add.add(issue::ADDENDA_ENTRY_SEQ, {expect, a.raw(field<ADDENDA_05, u"entryDetailSequenceNumber">())}, line,
                    &field<ADDENDA_05, u"entryDetailSequenceNumber">());
        }
    } else if (isIatAddendaType(type)) {
        if (!context.iat) {
            add.add(issue::ADDENDA_TYPE_SEC, {type}, line);
        }
    } else if (type != u"98" && type != u"99" && type != u"02") {
        add.add(issue::ADDENDA_TYPE, {a.raw(field<ADDENDA_05, u"addendaTypeCode">())}, line,
                &field<ADDENDA_05, u"addendaTypeCode">());
    }
    if (context.ctx) {
        const std::u16string_view declared = entry.value(field<ENTRY_DETAIL_CTX, u"numberOfAddenda">());
        const auto count = toInt(declared);
        if (count && *count < static_cast<int64_t>(n)) {
            add.add(issue::CTX_ADDENDA_MORE, {IssueArg::decimal(*count)}, line);
        }
    }
}

}  // namespace quillmere

// Checks of Entry Detail and addenda records.
#include "validate_entries.hpp"

#include <algorithm>
#include <array>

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

// Built once on first use and kept for the life of the program, since the findings are given
// pointers into it. Each call returns the same object, so a pointer taken for one finding does not
// dangle.
const RoutingFields& routingFields() {
    static const RoutingFields f = [] {
        const FieldDef& rdfi = field<ENTRY_DETAIL, u"rdfiId">();
        // Starts where the RDFI starts and ends where the check digit ends, so a finding marks all
        // nine columns as one field. The second field differs only in its label.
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
            // Setting bit 0x20 folds capitals onto small letters, so one range test covers both:
            // 'A' (0x41) becomes 'a' (0x61), while '[' (0x5B) becomes 0x7B and stays outside the
            // range.
            const __m128i letter = vec::within(_mm_or_si128(v, vec::splat(0x20)), u'a', u'z');
            const __m128i mark = _mm_or_si128(_mm_cmpeq_epi16(v, vec::splat(u' ')), _mm_cmpeq_epi16(v, vec::splat(u'-')));
            return _mm_or_si128(_mm_or_si128(letter, vec::within(v, u'0', u'9')), mark);
        });
    }
#endif
    // The same test on several units packed in one word, for short text or builds without SSE2.
    // The ranges mark the usual units by their high bits, so whatever high bit remains after the
    // inversion is an unusual unit.
    return lanes::any(s, [](uint64_t w) {
        const uint64_t usual = lanes::within(w | (lanes::kOnes * 0x20), u'a', u'z') | lanes::within(w, u'0', u'9') |
                               lanes::within(w, u' ', u' ') | lanes::within(w, u'-', u'-');
        return ~usual & lanes::kHigh;
    });
}

// Index in transactionCodes() of a code as written; kUnlisted when it is not listed.
uint8_t transactionCodeIndex(std::u16string_view code) {
    // A table by the code's number, filled once, so an entry costs one array read instead of a
    // search: "27" reads slot 2 * 10 + 7 = 27. Slots that no listed code fills keep kUnlisted.
    static const auto byNumber = [] {
        std::array<uint8_t, 100> index{};
        index.fill(ParsedEntry::kUnlisted);
        const auto& codes = transactionCodes();
        for (size_t k = 0; k < codes.size(); ++k) {
            index[static_cast<size_t>((codes[k].code[0] - u'0') * 10 + (codes[k].code[1] - u'0'))] =
                static_cast<uint8_t>(k);
        }
        return index;
    }();
    // Must come before the table read: only two digits keep the index within 0 to 99.
    if (!isDigitsN(code, 2)) return ParsedEntry::kUnlisted;
    return byNumber[static_cast<size_t>((code[0] - u'0') * 10 + (code[1] - u'0'))];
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
    // A listed code that is not a debit counts as a credit in the checks below. They are
    // independent of one another, so a credit in a 225 batch whose SEC code allows only debits
    // gets two findings.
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
    // The RDFI is added even when the check digit is wrong or is no digit. Reducing after each
    // addition gives the same remainder as reducing the full sum once, and keeps the running value
    // small however many entries follow.
    if (rdfiNumber) run.entryHash = (run.entryHash + *rdfiNumber) % HASH_MOD;
    if (!rdfiNumber || !isDigitsN(cd, 1)) {
        add.add(issue::RDFI_ID, {rdfi, cd}, rec.line, &routingFields().rdfiWide);
    } else {
        // Only a pointer is passed, without a length, so the test above for eight digits has to
        // come first. For 12345678 the ABA weights 3, 7, 1 give 3+14+3+12+35+6+21+56 = 150,
        // already a multiple of ten, so the expected digit is 0.
        const int expected = abaCheckDigitOfDigits(rdfi.data());
        if (expected != cd.front() - u'0') {
            add.add(issue::ROUTING_CHECK_DIGIT, {rdfi, cd, IssueArg::decimal(expected)}, rec.line,
                    &routingFields().routingWide);
        }
    }
}

// The DFI Account Number: present, of usual characters, left-justified.
void checkAccount(const ParsedRecord& rec, IssueSink& add) {
    const FieldDef& f = field<ENTRY_DETAIL, u"dfiAccountNumber">();
    const int32_t line = rec.line;
    const std::u16string_view raw = rec.raw(f);
    // At most one finding per account, the blank field first. Trailing blanks pass, as a blank is
    // a usual character; a leading one is reported only when the rest is usual.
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
    // Stored before the code row is looked at, so an entry with an unlisted code still carries its
    // amount. A field that is not ten digits returned above and leaves `amount` untouched.
    e.amount = *amount;
    if (!tx) return;
    const TransactionKind kind = tx->kind;
    if ((kind == TransactionKind::Prenote || kind == TransactionKind::Zero) && e.amount != 0) {
        add.add(issue::PRENOTE_AMOUNT, {rec.value(field<ENTRY_DETAIL, u"transactionCode">()), tx->label}, line,
                &amountField);
    }
    // Return codes meet neither amount rule: they may carry zero or any other amount.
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
    // Separate from the form check above: for a zero-dollar code, "0" gives this finding alone,
    // while a character other than 0 or 1 gives both.
    if (tx && tx->kind == TransactionKind::Zero && raw != u"1") {
        add.add(issue::ZERO_NEEDS_ADDENDA, line, &f);
    }
}

// The trace number's form, its ODFI prefix, its order and its uniqueness in the file.
void checkTrace(const ParsedRecord& rec, const BatchContext& context, EntryRun& run, IssueSink& add) {
    const FieldDef& f = field<ENTRY_DETAIL, u"traceNumber">();
    const int32_t line = rec.line;
    const std::u16string_view trace = rec.raw(f);
    const int64_t previous = run.previousTrace;
    // Cleared first, so a malformed trace breaks the chain: the entry after it has nothing to be
    // compared with and gets no order finding.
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
    // Equal numbers count as out of order too, so a trace repeated on the very next entry is
    // reported both here and as a duplicate.
    if (previous >= 0 && number <= previous) {
        add.add(issue::TRACE_ORDER, line, &f);
    }
    // The map keeps the line of the first entry with this number, so a third occurrence also names
    // the first line, not the second.
    if (const std::optional<int32_t> firstLine = run.traceSeen.findOrAdd(number, line)) {
        add.add(issue::TRACE_DUPLICATE, {trace, IssueArg::decimal(*firstLine)}, line, &f);
    }
}

// Accepts the types 10 to 18.
bool isIatAddendaType(std::u16string_view type) {
    return type.size() == 2 && type[0] == u'1' && type[1] >= u'0' && type[1] <= u'8';
}

}  // namespace

BatchContext batchContext(const ParsedRecord& header) {
    BatchContext c;
    c.sec = header.value(field<BATCH_HEADER, u"secCode">());
    c.serviceClass = header.value(field<BATCH_HEADER, u"serviceClassCode">());
    const std::u16string_view odfi = header.raw(field<BATCH_HEADER, u"originatingDfi">());
    // Left empty unless it is eight digits, which turns off the trace prefix check: a malformed
    // header field is not reported again on each entry.
    if (isDigitsN(odfi, 8)) c.odfi = odfi;
    // Any service class other than 220 and 225 leaves both flags false, so debits and credits may
    // then mix.
    c.creditClass = c.serviceClass == u"220";
    c.debitClass = c.serviceClass == u"225";
    c.ctx = c.sec == u"CTX";
    c.iat = c.sec == u"IAT";
    c.debitOnly = isDebitOnlySec(c.sec);
    c.singleAddenda = isSingleAddendaSec(c.sec);
    return c;
}

// The transaction code goes first because the amount and indicator checks need its row. Call this
// once per entry, in file order: the entry hash, the previous trace and the traces seen build up
// in `run`.
void validateEntry(const ParsedRecord& rec, ParsedEntry& e, const BatchContext& context, EntryRun& run,
                   IssueSink& add) {
    const TransactionCodeInfo* tx = checkTransactionCode(rec, e, context, add);
    checkRouting(rec, run, add);
    checkAccount(rec, add);
    checkAmount(rec, e, tx, add);
    const FieldDef& name = context.ctx ? field<ENTRY_DETAIL_CTX, u"receiverName">() : field<ENTRY_DETAIL, u"receiverName">();
    if (trimsToEmpty(rec.raw(name)) && !context.iat) {
        add.add(issue::RECEIVER_NAME, rec.line, &name);
    }
    checkIndicator(rec, tx, add);
    checkTrace(rec, context, run, add);
    checkLowercase(rec, context.ctx ? ENTRY_DETAIL_CTX : ENTRY_DETAIL, rec.line, add,
                   {field<ENTRY_DETAIL, u"dfiAccountNumber">().key});
}

// `n` is the addenda's place within its entry, counted from 1; the sequence number and both count
// limits are measured against it.
void validateAddenda(const ParsedAddenda& a, const ParsedRecord& entry, uint32_t n, const BatchContext& context,
                     IssueSink& add) {
    const int32_t line = a.line;
    const std::u16string_view sec = context.sec;
    if (entry.raw(field<ENTRY_DETAIL, u"addendaIndicator">()) == u"0") {
        add.add(issue::UNEXPECTED_ADDENDA, line);
    }
    const std::u16string_view type = a.value(field<ADDENDA_05, u"addendaTypeCode">());
    // A record typed 05 but read with another layout skips these checks and ends in the
    // ADDENDA_TYPE finding below.
    if (type == u"05" && a.layout == &ADDENDA_05) {
        if (n > 1 && context.singleAddenda) {
            add.add(issue::TOO_MANY_ADDENDA, {sec}, line);
        }
        const auto sequence = toInt(a.value(field<ADDENDA_05, u"addendaSequenceNumber">()));
        if (!sequence || *sequence != static_cast<int64_t>(n)) {
            add.add(issue::ADDENDA_SEQUENCE, {IssueArg::decimal(static_cast<int64_t>(n), 4), a.raw(field<ADDENDA_05, u"addendaSequenceNumber">())}, line, &field<ADDENDA_05, u"addendaSequenceNumber">());
        }
        // The last seven digits of the entry's trace, compared as text: 123456780000001 expects
        // 0000001.
        const std::u16string_view expect = entry.raw(field<ENTRY_DETAIL, u"traceNumber">()).substr(8);
        if (a.raw(field<ADDENDA_05, u"entryDetailSequenceNumber">()) != expect) {
            add.add(issue::ADDENDA_ENTRY_SEQ, {expect, a.raw(field<ADDENDA_05, u"entryDetailSequenceNumber">())}, line, &field<ADDENDA_05, u"entryDetailSequenceNumber">());
        }
    } else if (isIatAddendaType(type)) {
        if (!context.iat) {
            add.add(issue::ADDENDA_TYPE_SEC, {type}, line);
        }
    } else if (type != u"98" && type != u"99" && type != u"02") {
        add.add(issue::ADDENDA_TYPE, {a.raw(field<ADDENDA_05, u"addendaTypeCode">())}, line, &field<ADDENDA_05, u"addendaTypeCode">());
    }
    if (context.ctx) {
        const std::u16string_view declared = entry.value(field<ENTRY_DETAIL_CTX, u"numberOfAddenda">());
        const auto count = toInt(declared);
        // Reported on each addenda past the declared number: with 2 declared, the third is the
        // first to get it. A count that cannot be read is passed over here, and too few addenda
        // cannot be told from a single record.
        if (count && *count < static_cast<int64_t>(n)) {
            add.add(issue::CTX_ADDENDA_MORE, {IssueArg::decimal(*count)}, line);
        }
    }
}

}  // namespace quillmere

// Batch and file control totals, their comparison with the control records, and blocking.
#include "validate_controls.hpp"

#include <span>

#include "engine_util.hpp"

namespace quillmere {

namespace {

// Compares the totals computed from the entries with the figures that the batch and file control
// records declare, and reports each difference to the sink. Both validators list their numeric
// fields as rows for checkTotals, which reads each raw field and passes it to checkTotal for the
// verdict. The batch totals arrive already computed; the file check adds up result.batchTotals, so
// these must be filled before it runs. It also stores its sums in the result and checks how the
// file is padded into blocks.
IssueArg figure(int64_t v, bool money) { return money ? IssueArg::money(v) : IssueArg::decimal(v); }

// The second form of CTX_ADDENDA_COUNT: the Number of Addenda Records of a CTX
// entry against the addenda that follow it (read again from the text: only
// CTX batches that have a Batch Control pay for it).
void checkCtxAddendaCounts(const AnalysisResult& result, std::span<const ParsedEntry> entries, IssueSink& add) {
    const FieldDef& declaredField = field<ENTRY_DETAIL_CTX, u"numberOfAddenda">();
    for (const ParsedEntry& e : entries) {
        const ParsedRecord rec = result.record(e);
        const std::u16string_view declared = rec.value(declaredField);
        // A blank count is not compared, so such an entry gets no finding here even when addenda
        // follow it.
        if (declared.empty()) continue;
        const auto count = toInt(declared);
        const auto addendaCount = static_cast<int64_t>(e.addendaCount);
        if (!count || *count != addendaCount) {
            // A count that is not all digits is shown as written.
            const IssueArg shown = count ? IssueArg::decimal(*count) : IssueArg(declared);
            add.add(issue::CTX_ADDENDA_COUNT, {shown, IssueArg::decimal(addendaCount)}, e.line, &declaredField);
        }
    }
}

// One row of the control comparisons: the field of `layout` with `key` against `computed`.
struct TotalCheck {
    std::u16string_view key;
    // The row only points at its kinds, so they must outlive the check; the catalogue entries are
    // passed by address.
    const IssueKind* mismatch;
    const IssueKind* format;
    std::u16string_view label;
    bool money;
};

// Findings come out in the order of the rows, all on the control record's line.
void checkTotals(IssueSink& add, const ParsedRecord& control, const RecordLayout& layout,
                 std::initializer_list<std::pair<TotalCheck, int64_t>> rows) {
    for (const auto& [row, computed] : rows) {
        const FieldDef& f = def(layout, row.key);
        checkTotal(add, control.line, f, control.raw(f), computed, *row.mismatch, *row.format, row.label, row.money);
    }
}

}  // namespace

// A field that toInt cannot read gets only the format finding, with its text as written, since
// there is no number to compare. A readable one is compared by value, and the mismatch shows the
// declared figure first and the computed one second.
void checkTotal(IssueSink& add, int32_t line, const FieldDef& field, std::u16string_view rawValue, int64_t computed,
                const IssueKind& mismatch, const IssueKind& format, std::u16string_view label, bool money) {
    const std::optional<int64_t> v = toInt(rawValue);
    if (!v) {
        add.add(format, {label, rawValue}, line, &field);
    } else if (*v != computed) {
        add.add(mismatch, {label, figure(*v, money), figure(computed, money)}, line, &field);
    }
}

// Each check runs whatever the earlier ones found, so one control record can collect several
// findings. The totals in t are compared and handed back unchanged.
BatchTotals validateBatchControl(const AnalysisResult& result, const ParsedBatch& batch, const ParsedRecord& h,
                                 const ParsedRecord& c, const BatchTotals& t, IssueSink& add) {
    const std::span<const ParsedEntry> entries = result.entriesOf(batch);
    if (h.value(field<BATCH_HEADER, u"secCode">()) == u"CTX") checkCtxAddendaCounts(result, entries, add);
    const int32_t line = c.line;
    // This finding goes on the batch's own line, unlike the control comparisons below, which go on
    // the control's line.
    if (entries.empty()) add.add(issue::EMPTY_BATCH, batch.line);

    const FieldDef& serviceClass = field<BATCH_CONTROL, u"serviceClassCode">();
    const std::u16string_view cClass = c.value(serviceClass);
    const std::u16string_view hClass = h.value(field<BATCH_HEADER, u"serviceClassCode">());
    if (cClass != hClass) {
        add.add(issue::BC_SERVICE_CLASS, {cClass, hClass}, line, &serviceClass);
    }
    checkTotals(
        add, c, BATCH_CONTROL,
        {{{u"entryAddendaCount", &issue::BC_COUNT, &issue::BC_COUNT_FORMAT, issue::LABEL_COUNT, false},
          t.entryAddendaCount},
         {{u"entryHash", &issue::BC_HASH, &issue::BC_HASH_FORMAT, issue::LABEL_HASH, false}, t.entryHash},
         {{u"totalDebit", &issue::BC_DEBIT, &issue::BC_DEBIT_FORMAT, issue::LABEL_DEBIT, true}, t.totalDebit},
         {{u"totalCredit", &issue::BC_CREDIT, &issue::BC_CREDIT_FORMAT, issue::LABEL_CREDIT, true}, t.totalCredit}});

    const FieldDef& companyId = field<BATCH_CONTROL, u"companyIdentification">();
    const std::u16string_view cId = c.value(companyId);
    const std::u16string_view hId = h.value(field<BATCH_HEADER, u"companyIdentification">());
    if (cId != hId) {
        add.add(issue::BC_COMPANY_ID, {cId, hId}, line, &companyId);
    }
    const FieldDef& odfi = field<BATCH_CONTROL, u"originatingDfi">();
    // Compared as raw text, not as numbers, so a difference in leading zeros or spaces counts as a
    // mismatch.
    if (c.raw(odfi) != h.raw(field<BATCH_HEADER, u"originatingDfi">())) {
        add.add(issue::BC_ODFI, line, &odfi);
    }
    const FieldDef& number = field<BATCH_CONTROL, u"batchNumber">();
    const std::u16string_view cNumber = c.raw(number);
    const std::u16string_view hNumber = h.raw(field<BATCH_HEADER, u"batchNumber">());
    if (cNumber != hNumber) {
        add.add(issue::BC_BATCH_NUMBER, {cNumber, hNumber}, line, &number);
    }
    return t;
}

// The result must already hold a file control record, because it is dereferenced without a test.
void validateFileControl(AnalysisResult& result, IssueSink& add) {
    const ParsedRecord& fc = *result.fileControl;
    FileTotals t;
    for (const BatchTotals& b : result.batchTotals) {
        t.entryAddendaCount += b.entryAddendaCount;
        // Reducing after every addition keeps the running hash below HASH_MOD. With a modulus of
        // 100, hashes 70 and 50 would give 20.
        t.entryHash = (t.entryHash + b.entryHash) % HASH_MOD;
        t.totalDebit += b.totalDebit;
        t.totalCredit += b.totalCredit;
    }
    // Counts the parsed batches themselves, not the entries of batchTotals that the sums above
    // come from.
    t.batchCount = static_cast<int64_t>(result.batches.size());
    t.blockCount = (fc.line + BLOCKING_FACTOR - 1) / BLOCKING_FACTOR;
    // Stored before the comparisons, so the computed figures are kept even when the control record
    // disagrees.
    result.computed = t;

    checkTotals(
        add, fc, FILE_CONTROL,
        {{{u"batchCount", &issue::FC_BATCH_COUNT, &issue::FC_BATCH_COUNT_FORMAT, issue::LABEL_BATCH_COUNT, false},
          t.batchCount},
         {{u"blockCount", &issue::FC_BLOCK_COUNT, &issue::FC_BLOCK_COUNT_FORMAT, issue::LABEL_BLOCK_COUNT, false},
          t.blockCount},
         {{u"entryAddendaCount", &issue::FC_COUNT, &issue::FC_COUNT_FORMAT, issue::LABEL_COUNT, false},
          t.entryAddendaCount},
         {{u"entryHash", &issue::FC_HASH, &issue::FC_HASH_FORMAT, issue::LABEL_HASH, false}, t.entryHash},
         {{u"totalDebit", &issue::FC_DEBIT, &issue::FC_DEBIT_FORMAT, issue::LABEL_DEBIT, true}, t.totalDebit},
         {{u"totalCredit", &issue::FC_CREDIT, &issue::FC_CREDIT_FORMAT, issue::LABEL_CREDIT, true}, t.totalCredit}});

    const FieldDef& reserved = field<FILE_CONTROL, u"reserved">();
    if (!fc.value(reserved).empty()) {
        add.add(issue::FC_RESERVED, fc.line, &reserved);
    }
    // The block count above comes from the control's line, but this test uses the line count of
    // the whole file.
    if (result.lineCount % BLOCKING_FACTOR != 0) {
        add.add(issue::NOT_BLOCKED, {IssueArg::decimal(result.lineCount)}, fc.line);
    } else if (result.paddingLines >= BLOCKING_FACTOR) {
        add.add(issue::EXTRA_PADDING, fc.line);
    }
}

}  // namespace quillmere

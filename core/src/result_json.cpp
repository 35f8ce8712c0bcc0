/*
 * Turns an analysis result into JSON text, written by hand into UTF-16 strings. The append
 * functions share one convention: they add a single JSON value to the end of the caller's string,
 * so larger values are built by calling smaller ones in order, with the caller writing the commas
 * between them. Absent optional values mostly become null, but an issue leaves its position keys
 * out instead. head() gives the overall figures with only the number of batches and issues,
 * issues() gives the issue list itself, and batches and entries are written one at a time by
 * appendBatch and appendEntry.
 */
#include "quillmere/result_json.hpp"

namespace quillmere::json {

namespace {

constexpr char16_t HEX[] = u"0123456789abcdef";

// Digits come out lowest first, so they are buffered and then copied backwards: -305 writes the
// minus sign, stores 5, 0, 3 and appends 305. The loop body runs before its test so that zero
// still yields one digit. Twenty places are enough, as a 64-bit signed value has at most 19
// digits.
void appendInt(std::u16string& out, int64_t n) {
    if (n < 0) {
        out.push_back(u'-');
        n = -n;
    }
    char16_t digits[20];
    int k = 0;
    do {
        digits[k++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) out.push_back(digits[--k]);
}

// Writes the colon too, so the value must follow directly. The key is not escaped; text that may
// hold quotes or backslashes has to go through appendString.
void appendKey(std::u16string& out, std::u16string_view key) {
    out.push_back(u'"');
    out.append(key);  // keys are plain identifiers
    out.append(u"\":");
}

template <class T>
void appendOptionalInt(std::u16string& out, const std::optional<T>& v) {
    if (v) appendInt(out, *v);
    else out.append(u"null");
}

void appendBatchTotals(std::u16string& out, const BatchTotals& t) {
    out.append(u"{\"entryAddendaCount\":"); appendInt(out, t.entryAddendaCount);
    out.append(u",\"entryHash\":"); appendInt(out, t.entryHash);
    out.append(u",\"totalDebit\":"); appendInt(out, t.totalDebit);
    out.append(u",\"totalCredit\":"); appendInt(out, t.totalCredit);
    out.append(u",\"entryCount\":"); appendInt(out, t.entryCount);
    out.push_back(u'}');
}

void appendFileTotals(std::u16string& out, const FileTotals& t) {
    out.append(u"{\"batchCount\":"); appendInt(out, t.batchCount);
    out.append(u",\"blockCount\":"); appendInt(out, t.blockCount);
    out.append(u",\"entryAddendaCount\":"); appendInt(out, t.entryAddendaCount);
    out.append(u",\"entryHash\":"); appendInt(out, t.entryHash);
    out.append(u",\"totalDebit\":"); appendInt(out, t.totalDebit);
    out.append(u",\"totalCredit\":"); appendInt(out, t.totalCredit);
    out.push_back(u'}');
}

void appendOptionalRecord(std::u16string& out, const std::optional<ParsedRecord>& r) {
    if (r) appendRecord(out, *r);
    else out.append(u"null");
}

}  // namespace

void appendString(std::u16string& out, std::u16string_view s) {
    out.push_back(u'"');
    for (char16_t c : s) {
        if (c == u'"' || c == u'\\') {
            out.push_back(u'\\');
            out.push_back(c);
        } else if (c < 0x20) {
            out.append(u"\\u00");
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back(u'"');
}

// Each field appears twice, once from value() at the top level and once from raw() under "raw". A
// record without a layout keeps an empty "raw" object, so that key is present in either case.
void appendRecord(std::u16string& out, const ParsedRecord& r, bool withLine) {
    out.push_back(u'{');
    if (withLine) {
        appendKey(out, u"line");
        appendInt(out, r.line);
        out.push_back(u',');
    }
    if (r.layout) {
        for (const FieldDef& f : r.layout->fields) {
            appendKey(out, f.key);
            appendString(out, r.value(f));
            // A comma can follow every field here because "raw" always comes next.
            out.push_back(u',');
        }
    }
    appendKey(out, u"raw");
    out.push_back(u'{');
    if (r.layout) {
        bool first = true;
        for (const FieldDef& f : r.layout->fields) {
            if (!first) out.push_back(u',');
            first = false;
            appendKey(out, f.key);
            appendString(out, r.raw(f));
        }
    }
    // Closes "raw" and then the record. appendEntry relies on the record's own brace being the
    // last unit written.
    out.append(u"}}");
}

void appendIssue(std::u16string& out, const Issue& i) {
    out.append(u"{\"severity\":");
    appendString(out, severityName(i.severity));
    out.append(u",\"code\":");
    appendString(out, i.code);
    out.append(u",\"message\":");
    appendString(out, i.message);
    if (i.line) {
        out.append(u",\"line\":");
        appendInt(out, *i.line);
    }
    // "end" and "field" are written only along with "start"; an issue that has no end is reported
    // as one column, with end equal to start.
    if (i.start) {
        out.append(u",\"start\":");
        appendInt(out, *i.start);
        out.append(u",\"end\":");
        appendInt(out, i.end.value_or(*i.start));
        out.append(u",\"field\":");
        appendString(out, i.field);
    }
    out.push_back(u'}');
}

void appendSummary(std::u16string& out, const AnalysisSummary& s) {
    out.append(u"{\"status\":");
    appendString(out, statusName(s.status));
    // Status is already written, so each count can put its comma first. Amounts stay whole cents,
    // which avoids fractions in the output.
    const std::pair<std::u16string_view, int64_t> counts[] = {
        {u"errors", s.errors},           {u"warnings", s.warnings},
        {u"infos", s.infos},             {u"batchCount", s.batchCount},
        {u"entryCount", s.entryCount},   {u"addendaCount", s.addendaCount},
        {u"creditCount", s.creditCount}, {u"debitCount", s.debitCount},
        {u"prenotes", s.prenotes},       {u"totalCreditCents", s.totalCreditCents},
        {u"totalDebitCents", s.totalDebitCents}, {u"netCents", s.netCents},
    };
    for (const auto& [key, value] : counts) {
        out.push_back(u',');
        appendKey(out, key);
        appendInt(out, value);
    }
    out.push_back(u'}');
}

// Extends the object appendRecord has just closed, so the entry's extra keys sit beside the
// record's fields instead of in a nested object.
void appendEntry(std::u16string& out, const ParsedEntry& e) {
    appendRecord(out, e.record);
    out.pop_back();  // reopen the record's object
    out.append(u",\"addenda\":[");
    for (size_t i = 0; i < e.addenda.size(); ++i) {
        if (i > 0) out.push_back(u',');
        appendRecord(out, e.addenda[i]);
    }
    out.append(u"],\"txCode\":");
    // The code's raw text is given only when e.tx is set; otherwise txCode is null, though the
    // field's text can still be read under "raw".
    if (e.tx) appendString(out, e.record.raw(u"transactionCode"));
    else out.append(u"null");
    out.append(u",\"routing\":");
    appendString(out, e.routing);
    out.append(u",\"amountCents\":");
    appendOptionalInt(out, e.amountCents);
    out.push_back(u'}');
}

void appendBatch(std::u16string& out, const ParsedBatch& b) {
    out.append(u"{\"line\":");
    appendInt(out, b.line);
    out.append(u",\"header\":");
    // The header leaves out its line number because the batch has already written "line" itself.
    appendRecord(out, b.header, false);
    out.append(u",\"control\":");
    appendOptionalRecord(out, b.control);
    out.append(u",\"effectiveDate\":");
    if (b.effectiveDate) appendString(out, isoDate(*b.effectiveDate));
    else out.append(u"null");
    out.append(u",\"computed\":");
    if (b.computed) appendBatchTotals(out, *b.computed);
    else out.append(u"null");
    // Taken from the entries held, so it is present even when "computed" is null. The entries
    // themselves are not written here.
    out.append(u",\"entryCount\":");
    appendInt(out, static_cast<int64_t>(b.entries.size()));
    out.push_back(u'}');
}

std::u16string head(const AnalysisResult& r) {
    std::u16string out;
    out.append(u"{\"lineEnding\":");
    appendString(out, lineEndingName(r.lineEnding));
    out.append(u",\"lineCount\":");
    appendInt(out, r.lineCount);
    out.append(u",\"fileHeader\":");
    appendOptionalRecord(out, r.fileHeader);
    out.append(u",\"fileControl\":");
    appendOptionalRecord(out, r.fileControl);
    out.append(u",\"paddingLines\":");
    appendInt(out, r.paddingLines);
    out.append(u",\"computed\":");
    if (r.computed) appendFileTotals(out, *r.computed);
    else out.append(u"null");
    out.append(u",\"summary\":");
    appendSummary(out, r.summary);
    out.append(u",\"batchCount\":");
    appendInt(out, static_cast<int64_t>(r.batches.size()));
    out.append(u",\"issueCount\":");
    appendInt(out, static_cast<int64_t>(r.issues.size()));
    out.push_back(u'}');
    return out;
}

std::u16string issues(const AnalysisResult& r) {
    std::u16string out;
    // A rough size per issue plus the two brackets, to save reallocations; longer messages just
    // make the string grow.
    out.reserve(r.issues.size() * 160 + 2);
    out.push_back(u'[');
    for (size_t i = 0; i < r.issues.size(); ++i) {
        if (i > 0) out.push_back(u',');
        appendIssue(out, r.issues[i]);
    }
    out.push_back(u']');
    return out;
}

}  // namespace quillmere::json

/*
 * Turns an analysis result, and the outcome of a tool call, into JSON text held in UTF-16 strings.
 * The append functions write onto the end of a buffer the caller passes, so nested parts such as
 * addenda inside an entry need no strings of their own. Object is the second way in: chained calls
 * add members to its text_, and close() ends the object and hands the text over. Both ways share
 * appendString for quoting and appendDecimal for numbers, and nothing checks the finished text, so
 * each function must leave balanced braces and correct commas.
 */
#include "quillmere/result_json.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "quillmere/field_values.hpp"

namespace quillmere::json {

namespace {

// Indexed with four bits at a time, so an index is at most 15 and never reaches the terminating
// zero.
constexpr char16_t HEX[] = u"0123456789abcdef";

// The key is written without escaping, so it must hold no quote, backslash or control character.
// Object::key escapes its key instead.
void appendKey(std::u16string& out, std::u16string_view key) {
    out.push_back(u'"');
    out.append(key);  // keys are plain identifiers
    out.append(u"\":");
}

// An absent number becomes null and not 0, so a reader can tell "unknown" from a real zero.
template <class T>
void appendOptionalInt(std::u16string& out, const std::optional<T>& v) {
    if (v) appendDecimal(out, *v);
    else out.append(u"null");
}

// A JSON object of whole-number figures, in the order given.
void appendFigures(std::u16string& out, std::initializer_list<std::pair<std::u16string_view, int64_t>> figures) {
    // The separator is the opening brace on the first pass and a comma afterwards. The list
    // therefore needs at least one figure: an empty one would write a lone "}".
    char16_t separator = u'{';
    for (const auto& [name, value] : figures) {
        out.push_back(separator);
        separator = u',';
        appendKey(out, name);
        appendDecimal(out, value);
    }
    out.push_back(u'}');
}

void appendBatchTotals(std::u16string& out, const BatchTotals& t) {
    appendFigures(out, {{u"entryAddendaCount", t.entryAddendaCount},
                        {u"entryHash", t.entryHash},
                        {u"totalDebit", t.totalDebit},
                        {u"totalCredit", t.totalCredit},
                        {u"entryCount", t.entryCount}});
}

void appendFileTotals(std::u16string& out, const FileTotals& t) {
    appendFigures(out, {{u"batchCount", t.batchCount},
                        {u"blockCount", t.blockCount},
                        {u"entryAddendaCount", t.entryAddendaCount},
                        {u"entryHash", t.entryHash},
                        {u"totalDebit", t.totalDebit},
                        {u"totalCredit", t.totalCredit}});
}

void appendOptionalRecord(std::u16string& out, const std::optional<ParsedRecord>& r) {
    if (r) appendRecord(out, *r);
    else out.append(u"null");
}

}  // namespace

// Runs of units that need no escape are appended whole.
void appendString(std::u16string& out, std::u16string_view s) {
    out.push_back(u'"');
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A unit that needs an escape ends the run before it. For a"b the quote at index 1 appends
        // a, sets run to 2, then writes \", and the append after the loop adds b. Units from 0x20
        // up, surrogates included, pass through unchanged.
        if (c >= 0x20 && c != u'"' && c != u'\\') continue;
        out.append(s.substr(run, i - run));
        run = i + 1;
        if (c < 0x20) {
            out.append(u"\\u00");
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        } else {
            out.push_back(u'\\');
            out.push_back(c);
        }
    }
    // When the last unit was escaped, run equals s.size(), which substr accepts and answers with
    // an empty view.
    out.append(s.substr(run));
    out.push_back(u'"');
}

namespace {

// Serves both overloads of strings, since either item type converts to a string view. An empty
// span gives [].
template <class T>
std::u16string stringArray(std::span<const T> items) {
    std::u16string out = u"[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.push_back(u',');
        appendString(out, items[i]);
    }
    out.push_back(u']');
    return out;
}

}  // namespace

std::u16string strings(std::span<const std::u16string> items) { return stringArray(items); }
std::u16string strings(std::span<const std::u16string_view> items) { return stringArray(items); }

void Object::key(std::u16string_view key) {
    // More than one unit in text_ means a member already follows the opening brace, so a comma is
    // due. This relies on text_ holding just that brace before the first member.
    if (text_.size() > 1) text_.push_back(u',');
    appendString(text_, key);
    text_.push_back(u':');
}

// Like the other value methods, this writes the key, then one value, and returns the same object
// so that calls can be chained.
Object& Object::number(std::u16string_view k, int64_t value) {
    key(k);
    appendDecimal(text_, value);
    return *this;
}

Object& Object::boolean(std::u16string_view k, bool value) {
    key(k);
    text_.append(value ? u"true" : u"false");
    return *this;
}

Object& Object::string(std::u16string_view k, std::u16string_view value) {
    key(k);
    appendString(text_, value);
    return *this;
}

// An absent value becomes null, while a present but empty string becomes "".
Object& Object::stringOrNull(std::u16string_view k, const std::optional<std::u16string>& value) {
    if (value) return string(k, *value);
    key(k);
    text_.append(u"null");
    return *this;
}

Object& Object::strings(std::u16string_view k, std::span<const std::u16string> items) {
    // The json:: qualifier is needed: inside this class a plain strings would find the member
    // functions and not the free ones.
    return raw(k, json::strings(items));
}

Object& Object::strings(std::u16string_view k, std::span<const std::u16string_view> items) {
    return raw(k, json::strings(items));
}

// The text goes in as it stands, so it must already be one complete JSON value.
Object& Object::raw(std::u16string_view k, std::u16string_view json) {
    key(k);
    text_.append(json);
    return *this;
}

// Moves the text out, so the object is spent afterwards and must not be given more members or
// closed again.
std::u16string Object::close() {
    text_.push_back(u'}');
    return std::move(text_);
}

namespace {

// The counts are passed apart from the lists because a list may hold fewer texts than were found.
Object messages(std::span<const std::u16string> errors, int64_t errorCount, std::span<const std::u16string> warnings,
                int64_t warningCount) {
    Object out;
    out.strings(u"errors", errors)
        .strings(u"warnings", warnings)
        .number(u"errorCount", errorCount)
        .number(u"warningCount", warningCount);
    return out;
}

}  // namespace

Object toolResult(std::span<const std::u16string> errors, std::span<const std::u16string> warnings, size_t errorLimit) {
    const auto count = [](std::span<const std::u16string> list) { return static_cast<int64_t>(list.size()); };
    // Only the error texts are cut, not their count: 500 errors with a limit of 100 give 100 texts
    // and an errorCount of 500. The min is required, as first() must not be asked for more items
    // than the span has.
    return messages(errors.first(std::min(errors.size(), errorLimit)), count(errors), warnings, count(warnings));
}

Object toolResult(const std::optional<std::u16string>& error, std::span<const std::u16string> warnings) {
    // The one-item span points into the caller's optional, which outlives this call, so nothing is
    // copied to build the list.
    return toolResult(error ? std::span<const std::u16string>(&*error, 1) : std::span<const std::u16string>(),
                      warnings);
}

Object toolResult(const MessageList& errors, const MessageList& warnings) {
    return messages(errors.texts(), errors.count(), warnings.texts(), warnings.count());
}

// Writes the trimmed-down view of each field first and the raw text of the same fields under
// "raw". A record without a layout still gives a valid object, with an empty "raw".
void appendRecord(std::u16string& out, const ParsedRecord& r, bool withLine) {
    out.push_back(u'{');
    if (withLine) {
        appendKey(out, u"line");
        appendDecimal(out, r.line);
        out.push_back(u',');
    }
    if (r.layout) {
        for (const FieldDef& f : r.layout->fields) {
            appendKey(out, f.key);
            appendString(out, r.value(f));
            // A comma after every field is correct because the "raw" member always follows.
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
    out.append(u"}}");
}

void appendIssue(std::u16string& out, const Issue& i) {
    out.append(u"{\"severity\":");
    appendString(out, severityName(i.severity));
    out.append(u",\"code\":");
    appendString(out, i.code);
    out.append(u",\"message\":");
    appendString(out, i.message);
    // Line and position are left out when absent, not written as null. The field name goes with
    // the position, so it is left out too when there is no start.
    if (i.line) {
        out.append(u",\"line\":");
        appendDecimal(out, *i.line);
    }
    if (i.start) {
        out.append(u",\"start\":");
        appendDecimal(out, *i.start);
        out.append(u",\"end\":");
        // Without an end the issue covers a single position: start 5 gives "end":5.
        appendDecimal(out, i.end.value_or(*i.start));
        out.append(u",\"field\":");
        appendString(out, i.field);
    }
    out.push_back(u'}');
}

void appendSummary(std::u16string& out, const AnalysisSummary& s) {
    out.append(u"{\"status\":");
    appendString(out, statusName(s.status));
    const std::pair<std::u16string_view, int64_t> counts[] = {
        {u"errors", s.errors},
        {u"warnings", s.warnings},
        {u"infos", s.infos},
        {u"batchCount", s.batchCount},
        {u"entryCount", s.entryCount},
        {u"addendaCount", s.addendaCount},
        {u"creditCount", s.creditCount},
        {u"debitCount", s.debitCount},
        {u"prenotes", s.prenotes},
        {u"totalCreditCents", s.totalCreditCents},
        {u"totalDebitCents", s.totalDebitCents},
        {u"netCents", s.netCents},
    };
    // The status is already written, so each count can lead with its comma.
    for (const auto& [key, value] : counts) {
        out.push_back(u',');
        appendKey(out, key);
        appendDecimal(out, value);
    }
    out.push_back(u'}');
}

void appendEntry(std::u16string& out, const AnalysisResult& r, const ParsedEntry& e) {
    const ParsedRecord record = r.record(e);
    appendRecord(out, record);
    // Removes the closing brace so that the entry's own members join those of the record. This
    // depends on appendRecord ending with exactly that brace.
    out.pop_back();  // reopen the record's object
    out.append(u",\"addenda\":[");
    for (uint32_t k = 0; k < e.addendaCount; ++k) {
        if (k > 0) out.push_back(u',');
        appendRecord(out, r.addenda(e, k));
    }
    out.append(u"],\"txCode\":");
    // The code is written as it stands in the record, and only when e.tx() yields something;
    // otherwise it is null.
    if (e.tx()) appendString(out, record.raw(field<ENTRY_DETAIL, u"transactionCode">()));
    else out.append(u"null");
    out.append(u",\"routing\":");
    appendString(out, r.routing(e));
    out.append(u",\"amountCents\":");
    appendOptionalInt(out, e.amountCents());
    out.push_back(u'}');
}

void appendBatch(std::u16string& out, const AnalysisResult& r, const ParsedBatch& b) {
    out.append(u"{\"line\":");
    appendDecimal(out, b.line);
    out.append(u",\"header\":");
    // The header goes without its line, as the batch object already gives one.
    appendRecord(out, r.header(b), false);
    out.append(u",\"control\":");
    appendOptionalRecord(out, r.control(b));
    out.append(u",\"effectiveDate\":");
    if (const auto date = r.effectiveDate(b)) appendString(out, isoDate(*date));
    else out.append(u"null");
    out.append(u",\"computed\":");
    if (const BatchTotals* t = r.totals(b)) appendBatchTotals(out, *t);
    else out.append(u"null");
    out.append(u",\"entryCount\":");
    appendDecimal(out, static_cast<int64_t>(b.entryCount));
    out.push_back(u'}');
}

// Gives only the number of batches and issues, not the lists; appendBatch and issues() write
// those.
std::u16string head(const AnalysisResult& r) {
    std::u16string out;
    out.append(u"{\"lineEnding\":");
    appendString(out, lineEndingName(r.lineEnding));
    out.append(u",\"lineCount\":");
    appendDecimal(out, r.lineCount);
    out.append(u",\"fileHeader\":");
    appendOptionalRecord(out, r.fileHeader);
    out.append(u",\"fileControl\":");
    appendOptionalRecord(out, r.fileControl);
    out.append(u",\"paddingLines\":");
    appendDecimal(out, r.paddingLines);
    out.append(u",\"computed\":");
    if (r.computed) appendFileTotals(out, *r.computed);
    else out.append(u"null");
    out.append(u",\"summary\":");
    appendSummary(out, r.summary);
    out.append(u",\"batchCount\":");
    appendDecimal(out, static_cast<int64_t>(r.batches.size()));
    out.append(u",\"issueCount\":");
    appendDecimal(out, static_cast<int64_t>(r.issues.size()));
    out.push_back(u'}');
    return out;
}

std::u16string issues(const AnalysisResult& r) {
    std::u16string out;
    // Room for about 160 units an issue plus the two brackets, so 10 issues reserve 1602. It is
    // only an estimate, and longer text makes the string grow.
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
